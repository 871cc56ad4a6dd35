// Leftovers of interrupted copies under a destination root: staging files
// (the final name, ".partial-" and eight hexadecimal digits) that were never
// promoted. Found anywhere under the root and removed on request; nothing
// else is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora {

// Both operations block for the whole walk and keep no state.
struct StagedFileSweep {
  struct Found {
    URL url;
    // 0 when the file system reports no size.
    std::int64_t byteCount = 0;
    bool operator==(const Found&) const = default;
  };

  RootURL root;

  // The regular files under the root whose names are staging names, sorted
  // by path. Hidden files and hidden folders are left out; packages and
  // folders (even one with a staging name) are searched. A root that does
  // not exist holds none. Throws `FileError` when a staged file cannot be
  // examined.
  std::vector<Found> find() const;

  // Removes each entry in turn; answers those that could not be removed
  // (one already gone among them), in order.
  std::vector<Found> remove(const std::vector<Found>& found) const;
};

// The writers of this process that may be writing staging files (copy runs
// and export batches): each registers from its start until the token it
// gets goes.
struct StagingWriters {
  // Registers a writer that starts now.
  static std::shared_ptr<const void> begin();
  // The start of the earliest writer still going (as the file system dates
  // files, whole ticks of the kernel's coarse clock), or now when none is.
  static std::int64_t sweepThresholdNanoseconds();
};

// The copies and exports of this process that may be writing staging files
// register here, so that a sweep of either never takes a file one of them
// may still promote.

// Whether the staging file at `path` was last changed before `threshold`, a
// reading of `StagingWriters::sweepThresholdNanoseconds()`: the file of a
// writer that is gone (cut off, or of an earlier process), never one of a
// writer still going. A file that cannot be examined is not.
bool isLeftoverOfEndedWriter(const std::string& path, std::int64_t thresholdNanoseconds);

// Removes the staging leftovers under each root whose file was last changed
// before the threshold of `StagingWriters`: files of copies cut off by an
// earlier process, never one a copy still going may promote. A root that
// cannot be walked, or a file that cannot be removed, is logged and passed
// over; nothing is thrown. Answers how many files were removed.
std::size_t removeStagedLeftovers(const std::vector<RootURL>& roots);

}  // namespace pelora
