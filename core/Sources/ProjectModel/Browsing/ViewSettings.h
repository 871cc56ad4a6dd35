// A project window's mode with the crop editor's way back (NavSession), how a
// single photo is fitted into the window (ZoomSettings), and the view
// settings a project remembers between openings: six nullable columns of the
// project's row, every enumeration stored as the text of its case.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "SettingsModel/BrowsingSettings.h"

namespace pelora {

template <class Key>
struct ProjectRow;

enum class ProjectMode { crop, develop, grid, single };
PELORA_ENUM_TEXTS(ProjectMode, {crop, "crop"}, {develop, "develop"}, {grid, "grid"}, {single, "single"})

// The three modes of the single-photo editor; never stored.
enum class PhotoEditorMode { crop, detail, quick };

// The project mode of an editor mode: crop is crop, detail is develop,
// quick is single.
ProjectMode projectMode(PhotoEditorMode mode);
// Every mode but the grid shows the photo editor.
bool isPhotoEditor(ProjectMode mode);

// The window's mode and, while crop is open, the mode that leaving it
// returns to: develop or single, never grid (crop entered from the grid, or
// set directly, returns to single).
class NavSession {
 public:
  explicit NavSession(ProjectMode mode = ProjectMode::grid) : mode_(mode) {}

  ProjectMode mode() const { return mode_; }
  // Every direct change of the mode forgets the remembered one.
  void setMode(ProjectMode mode) {
    mode_ = mode;
    previousModeForCrop_.reset();
  }
  std::optional<ProjectMode> previousModeForCrop() const { return previousModeForCrop_; }

  // In crop already: nothing changes. Otherwise remembers the mode (none
  // from the grid) and enters crop.
  void enterCrop();
  // Returns to the remembered mode, or single.
  void exitCrop();

  // The photos the window's commands act on: the selection in the grid,
  // the shown photo elsewhere.
  WorkingSetScope workingSetScope() const;
  // The develop editor stays in place while crop is open over it.
  bool isInDevelop() const;

  bool operator==(const NavSession&) const = default;

 private:
  ProjectMode mode_;
  std::optional<ProjectMode> previousModeForCrop_;
};

// How a single photo fits the window: with a margin (inset), at a fixed
// magnification (pixels), or filling it. The choice not in force is kept, so
// switching back restores it. Zoom steps walk the case lists in order; a
// smaller margin is a step in, and the two lists are never joined.
struct ZoomSettings {
  enum class Mode { inset, pixels, fill };
  enum class Inset { small, medium, large };
  enum class Pixels { pct25, pct50, actual, pct150, pct200, pct300, pct400 };

  Mode mode = Mode::inset;
  Inset inset = Inset::small;
  Pixels pixels = Pixels::actual;

  bool canZoomIn() const;
  bool canZoomOut() const;
  void zoomIn();
  void zoomOut();
  // Inset becomes pixels; pixels and fill become inset.
  void toggle();
  void zoomToFit() {
    mode = Mode::inset;
    inset = Inset::small;
  }
  void zoomToActualPixels() {
    mode = Mode::pixels;
    pixels = Pixels::actual;
  }
  void zoomToFill() { mode = Mode::fill; }

  bool operator==(const ZoomSettings&) const = default;
};
PELORA_ENUM_TEXTS(ZoomSettings::Mode, {inset, "inset"}, {pixels, "pixels"}, {fill, "fill"})
PELORA_ENUM_TEXTS(ZoomSettings::Inset, {small, "small"}, {medium, "medium"}, {large, "large"})
PELORA_ENUM_TEXTS(ZoomSettings::Pixels, {pct25, "pct25"}, {pct50, "pct50"}, {actual, "actual"}, {pct150, "pct150"},
                  {pct200, "pct200"}, {pct300, "pct300"}, {pct400, "pct400"})

// The titles of the pickers: "Fit to View", "Small Inset", "1:1 Pixels", ...
std::string_view title(ZoomSettings::Mode mode);
std::string_view title(ZoomSettings::Inset inset);
std::string_view title(ZoomSettings::Pixels pixels);

// A column group of `projects`; the default value has every field absent,
// and then the project opener uses its own defaults. JSON: the present
// fields only.
struct ViewSettings {
  std::optional<CanvasColor> canvasColor;
  std::optional<ZoomSettings::Inset> zoomInset;
  std::optional<ZoomSettings::Pixels> zoomPixels;
  std::optional<std::int64_t> gridColumnCount;
  std::optional<PhotoGridMode> gridMode;
  std::optional<ProjectMode> projectMode;

  // A template, so that only the units that read or write the group build
  // its descriptors.
  template <class R = ViewSettings>
  static constexpr auto tableColumns() {
    return std::tuple{column("canvasColor", &R::canvasColor),       column("zoomInset", &R::zoomInset),
                      column("zoomPixels", &R::zoomPixels),         column("gridColumnCount", &R::gridColumnCount),
                      column("gridMode", &R::gridMode),             column("projectMode", &R::projectMode)};
  }
  template <class Record = ViewSettings>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ViewSettings&) const = default;

  // The statement that reads the group from the project's row (id 1); no
  // row gives no value, and readers then use the default value. A template
  // only so that the project record, which holds this group, is complete
  // where it is called.
  template <class Row = ProjectRow<RowKey>>
  static auto projectQuery() {
    return Row::current().selecting(&Row::viewSettings);
  }
};

// Reading and binding the group: compiled once, in CompiledProjectRows.cpp.
extern template std::optional<ViewSettings> detail::readGroupValue<ViewSettings>(RowReader&);
extern template void detail::bindRecordColumns<ViewSettings>(Statement&, int&, const ViewSettings&);

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ZoomSettings::Inset);
PELORA_TEXT_ENUM_COLUMN(pelora::ZoomSettings::Pixels);
PELORA_TEXT_ENUM_COLUMN(pelora::ProjectMode);
