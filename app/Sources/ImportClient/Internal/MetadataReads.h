// Which version of a file the metadata stored with its import item was read
// from, so that an item's record and its picture come from one version of
// the file: the processing reads the metadata again from a file that
// changed since.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "Concurrency/LockIsolated.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

// The file as its metadata was read, and the rating its photo took from
// that metadata when the photo's rating came from the file itself (not from
// a sidecar, a catalog, or a partner file): that rating follows the file's
// new metadata unless the photographer changed it meanwhile.
struct MetadataRead {
  std::optional<FileFootprint> footprint;  // none: no regular file was there
  std::optional<XMPRating> fileRating;
  bool operator==(const MetadataRead&) const = default;
};

// Import item id to the metadata read of its file; one box per import
// client, shared by its photo writers, re-importers and processing queue.
// In memory only: an item left by an earlier session has no entry.
using MetadataReads = LockIsolated<std::unordered_map<std::int64_t, MetadataRead>>;

}  // namespace pelora
