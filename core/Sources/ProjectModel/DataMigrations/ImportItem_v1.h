// An import item as it stood at data version 1, and its step to version 2:
// the lens-correction data of the photo file asked of the render service and
// stored inside the rendering metadata with the support derived from it, the
// item's preferred correction given to those of its edits whose stored
// correction names Lensfun. An item without a file location is only marked
// as version 2.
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

// The rendering metadata at version 1 (without lens corrections) is read by
// the step from its stored text, as the current metadata reads it.
struct ImportItem_v1 {
  std::int64_t id = 0;
  ImportItemDataVersion dataVersion = ImportItemDataVersion::v1;
  std::optional<std::int64_t> importFolderId;
  std::optional<std::string> relativeUrl;
  std::optional<std::string> pipelineImageMetadata;

  static constexpr std::string_view tableName = "importItems";
  static constexpr std::string_view defaultScope = "\"dataVersion\" = 1";
  static constexpr auto tableColumns() {
    using R = ImportItem_v1;
    return std::tuple{column("id", &R::id).primaryKey(), column("dataVersion", &R::dataVersion),
                      column("importFolderId", &R::importFolderId), column("relativeUrl", &R::relativeUrl),
                      column("pipelineImageMetadata", &R::pipelineImageMetadata)};
  }

  struct WithRoot;
  // The next rows at version 1 after `afterId`, by ascending id.
  static std::vector<WithRoot> fetchSlice(Connection& connection, std::int64_t afterId);

  // The row step, as ImportItem_v0's; a damaged row answers 1 as well (its
  // only step left).
  std::int64_t migrate(const Database& database, const std::optional<std::string>& rootUrl) const;
};

struct ImportItem_v1::WithRoot {
  ImportItem_v1 item;
  std::optional<std::string> rootUrl;
  static constexpr auto tableColumns() {
    return std::tuple{columnGroup("item", &WithRoot::item), column("rootUrl", &WithRoot::rootUrl)};
  }
};

}  // namespace pelora
