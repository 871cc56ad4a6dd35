// The view settings a project window restores when it opens, stored in six
// columns of the project's row; every enumeration as the text of its case.
#pragma once

#include <cstdint>
#include <optional>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"

namespace pelora {

enum class CanvasColor { black, darkGray, middleGray, white };
PELORA_ENUM_TEXTS(CanvasColor, {black, "black"}, {darkGray, "darkGray"}, {middleGray, "middleGray"},
                  {white, "white"})

struct ZoomSettings {
  enum class Inset { small, medium, large };
  enum class Pixels { pct25, pct50, actual, pct150, pct200, pct300, pct400 };
};
PELORA_ENUM_TEXTS(ZoomSettings::Inset, {small, "small"}, {medium, "medium"}, {large, "large"})
PELORA_ENUM_TEXTS(ZoomSettings::Pixels, {pct25, "pct25"}, {pct50, "pct50"}, {actual, "actual"}, {pct150, "pct150"},
                  {pct200, "pct200"}, {pct300, "pct300"}, {pct400, "pct400"})

enum class PhotoGridMode { extended, regular };
PELORA_ENUM_TEXTS(PhotoGridMode, {extended, "extended"}, {regular, "regular"})

enum class ProjectMode { crop, develop, grid, single };
PELORA_ENUM_TEXTS(ProjectMode, {crop, "crop"}, {develop, "develop"}, {grid, "grid"}, {single, "single"})

// A column group of `projects`; the default value has every field absent.
struct ViewSettings {
  std::optional<CanvasColor> canvasColor;
  std::optional<ZoomSettings::Inset> zoomInset;
  std::optional<ZoomSettings::Pixels> zoomPixels;
  std::optional<std::int64_t> gridColumnCount;
  std::optional<PhotoGridMode> gridMode;
  std::optional<ProjectMode> projectMode;

  static constexpr auto tableColumns() {
    using R = ViewSettings;
    return std::tuple{column("canvasColor", &R::canvasColor),       column("zoomInset", &R::zoomInset),
                      column("zoomPixels", &R::zoomPixels),         column("gridColumnCount", &R::gridColumnCount),
                      column("gridMode", &R::gridMode),             column("projectMode", &R::projectMode)};
  }
  static auto codingFields() { return codingFieldsFromColumns<ViewSettings>(); }
  friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::CanvasColor);
PELORA_TEXT_ENUM_COLUMN(pelora::ZoomSettings::Inset);
PELORA_TEXT_ENUM_COLUMN(pelora::ZoomSettings::Pixels);
PELORA_TEXT_ENUM_COLUMN(pelora::PhotoGridMode);
PELORA_TEXT_ENUM_COLUMN(pelora::ProjectMode);
