// What an export or a share takes from the project database: each photo's
// resolved form and the capture time the import extracted from its file,
// joined into the engine's `ExportItem`s in the order asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DatabaseTables/SQLFragment.h"
#include "ExportClient/ExportClient.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

class Connection;

// One row of `query`: a photo's project item and the metadata extracted at
// its import.
struct ExportItemMetadata {
  std::int64_t projectItemId = 0;
  // Absent when the column is NULL, and when the stored document does not
  // decode: a damaged document costs its photo the capture tokens, never
  // the whole export (it is logged).
  std::optional<ExtractedMetadata> extractedMetadata;

  // The project items `projectItems` selects (it reads the table
  // `projectItems` alone), joined to their primary image and its import
  // item (inner joins: an item without either gives no row): the item's id
  // and `importItems.extractedMetadata`. No ordering.
  static SQLFragment query(const SQLQuery& projectItems);
  // Runs `query` and decodes its rows as above.
  static std::vector<ExportItemMetadata> fetchAll(Connection& connection, const SQLQuery& projectItems);

  bool operator==(const ExportItemMetadata&) const = default;
};

using ExportItemMetadataMap = std::unordered_map<std::int64_t, ExportItemMetadata>;

struct ExportInputs {
  std::vector<ResolvedPhoto> photos;
  ExportItemMetadataMap metadata;
};

// The resolved photos and the metadata rows of `ids`, read on `connection`
// in one read transaction (the caller's). Throws what the database throws.
ExportInputs readExportInputs(Connection& connection, const std::vector<std::int64_t>& ids);

// One item per id, in the order of `ids`, for each id with a resolved photo
// that has a render configuration and an image source; the others are left
// out without a gap. The capture time is the metadata's, absent without it.
std::vector<ExportItem> makeExportItems(const std::vector<std::int64_t>& ids, const ExportItemMetadataMap& metadata,
                                        const std::vector<ResolvedPhoto>& photos);

}  // namespace pelora
