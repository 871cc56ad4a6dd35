// An import item as it stood at data version 0, and its step to version 1:
// the photo's rendering information asked afresh of the render service and
// stored (rendering metadata, pipeline document, lens-correction support),
// the input type of its current pipeline given to every edit of the photo.
// An item without a file location is only marked as version 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Database/Database.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/ImportItem.h"

namespace pelora {

// Only the columns the step reads: the rendering documents it replaces are
// not read, so that an unreadable old text does not block its own refresh.
// The location texts are read as stored and parsed by the step.
struct ImportItem_v0 {
  std::int64_t id = 0;
  ImportItemDataVersion dataVersion = ImportItemDataVersion::v0;
  std::optional<std::int64_t> importFolderId;
  std::optional<std::string> relativeUrl;

  static constexpr std::string_view tableName = "importItems";
  static constexpr std::string_view defaultScope = "\"dataVersion\" = 0";
  static constexpr auto tableColumns() {
    using R = ImportItem_v0;
    return std::tuple{column("id", &R::id).primaryKey(), column("dataVersion", &R::dataVersion),
                      column("importFolderId", &R::importFolderId), column("relativeUrl", &R::relativeUrl)};
  }

  // A row with the root of its import folder (none when the folder id is
  // NULL or names no folder).
  struct WithRoot;
  // The next rows at version 0 after `afterId`, by ascending id.
  static std::vector<WithRoot> fetchSlice(Connection& connection, std::int64_t afterId);

  // The row step. A failing or empty lookup leaves the row as it is (a
  // failure reported as a runtime issue); so does a location that does not
  // read. Answers the row steps to report: 1, or 2 for a row that can never
  // be upgraded as it stands, so that a run does not come back to it.
  // Throws database errors and the cancellation error.
  std::int64_t migrate(const Database& database, const std::optional<std::string>& rootUrl) const;
};

struct ImportItem_v0::WithRoot {
  ImportItem_v0 item;
  std::optional<std::string> rootUrl;
  static constexpr auto tableColumns() {
    return std::tuple{columnGroup("item", &WithRoot::item), column("rootUrl", &WithRoot::rootUrl)};
  }
};

}  // namespace pelora
