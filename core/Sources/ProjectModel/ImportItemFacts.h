// The facts of each import item that the browsing filters count and match
// (`importItemFacts`): capture day, content type, camera and lens. The
// database writes this table itself, from each item's columns; the program
// only reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "BaseModel/ContentType.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/FacetValues.h"
#include "ProjectModel/StoredValues.h"

namespace pelora {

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
  friend bool operator==(const ImportItemFactsRow&, const ImportItemFactsRow&) = default;
};
using ImportItemFacts = ImportItemFactsRow<RowKey>;

}  // namespace pelora
