// The write steps of a sync that turn stored files into browsable photos:
// the photo rebuild (regroup every file of a root into photos), the storage
// of metadata reads (with the capture day, capture time and rating columns
// derived from them) and the capture-time refresh of the photos they touch.
// Each runs inside its caller's write transaction and passes every database
// error on; none touches the file system.
#pragma once

#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "FolderCatalog/FolderCatalog.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "ImageMetadata/ImageMetadata.h"

namespace pelora {

class Connection;

namespace folderindex {

// "%04d-%02d-%02d" and "%04d-%02d-%02dT%02d:%02d:%02d" of the recorded wall
// clock, no zone applied; wider numbers are printed in full.
std::string captureDayText(const CaptureDateTime& dateTime);
std::string captureTimeText(const CaptureDateTime& dateTime);

// One finished metadata read: the file and what the read gave, or the error
// it threw; and, for an error, whether the file could not be read at all (a
// fault of the system, not of the file), which leaves it to be read again.
struct ReadOutcome {
  FolderCatalog::File file;
  std::variant<ImageMetadata, std::exception_ptr> result;
  bool readAgain = false;
};

// Deletes every photo of the root and groups its stored files anew with the
// image file pairer: one `photos` row per set, its images (index by set
// order), their sidecars and the set's sidecar in `photoFiles`, and the
// capture time of the first image that has one.
void rebuildPhotos(Connection& connection, const FolderCatalog::Root& root);

// Writes each outcome into its file's row (by root and plain path; a row
// removed meanwhile is skipped): the metadata or the error's text, the
// scanner version (none for an outcome to be read again, so that the next
// sync reads it) and the derived columns; then refreshes the capture times
// of the photos those files belong to.
void storeReadResults(Connection& connection, const std::vector<ReadOutcome>& outcomes,
                      const FolderCatalog::Root& root, std::int64_t scannerVersion);

// Sets each photo's capture time to that of its earliest-indexed image file
// that has one, or NULL; sidecars never lend theirs.
void refreshPhotoCaptureTimes(Connection& connection, const std::set<std::int64_t>& photoIds);

}  // namespace folderindex
}  // namespace pelora
