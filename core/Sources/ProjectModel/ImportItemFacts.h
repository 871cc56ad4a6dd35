// The facts of each import item that the browsing filters count and match
// (`importItemFacts`): capture day, content type, camera and lens. The
// database writes this table itself, from each item's columns; the program
// only reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "BaseModel/ContentType.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/FacetValues.h"
#include "ProjectModel/StoredValues.h"

namespace pelora {

SQLFragment importItemFactsCameraCondition(const std::string& make, const std::optional<std::string>& model);
SQLFragment importItemFactsCapturePeriodCondition(const CaptureDatePeriod& period);
SQLFragment importItemFactsCamerasCondition(const std::set<ImportItemFactsCamera>& cameras);

// Keyed by `importItemId`. The camera and lens texts are stored trimmed of
// blanks, tabs, line feeds and carriage returns, NULL when nothing is left.
template <class Key>
struct ImportItemFactsRow {
  using Camera = ImportItemFactsCamera;
  using CaptureDay = ImportItemFactsCaptureDay;

  Key importItemId{};
  // The first ten characters of the item's capture date-time text.
  std::optional<std::string> captureDay;
  std::optional<ContentType> contentType;
  std::optional<std::string> cameraMake;
  std::optional<std::string> cameraModel;
  std::optional<std::string> lensModel;

  using Draft = ImportItemFactsRow<DraftKey>;
  static constexpr std::string_view tableName = "importItemFacts";
  static constexpr auto tableColumns() {
    using R = ImportItemFactsRow;
    return std::tuple{column("importItemId", &R::importItemId).primaryKey(),
                      column("captureDay", &R::captureDay),
                      column("contentType", &R::contentType),
                      column("cameraMake", &R::cameraMake),
                      column("cameraModel", &R::cameraModel),
                      column("lensModel", &R::lensModel)};
  }
  bool operator==(const ImportItemFactsRow&) const = default;

  static std::string fileTypeDisplayName(const ContentType& contentType) {
    return importItemFactsFileTypeDisplayName(contentType);
  }
  // The photos of a camera make (no model), or of one camera: the make
  // equal, and the model too when one is given.
  static SQLFragment cameraCondition(const std::string& make, const std::optional<std::string>& model) {
    return importItemFactsCameraCondition(make, model);
  }
  // The capture day GLOB the period's prefix text followed by "*".
  static SQLFragment capturePeriodCondition(const CaptureDatePeriod& period) {
    return importItemFactsCapturePeriodCondition(period);
  }
  // false, then OR (make = ? AND model IS ?) per camera: a camera without a
  // model matches only rows whose model is NULL.
  static SQLFragment camerasCondition(const std::set<Camera>& cameras) {
    return importItemFactsCamerasCondition(cameras);
  }
};
using ImportItemFacts = ImportItemFactsRow<RowKey>;

}  // namespace pelora
