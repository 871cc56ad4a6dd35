// Leftovers of interrupted copies under a destination root: staging files
// (the final name, ".partial-" and eight hexadecimal digits) that were never
// promoted. Found anywhere under the root and removed on request; nothing
// else is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// A writer's claim on its staging file, held from the file's creation until
// the file is promoted or removed: an exclusive lock (flock) on an open
// description of the file, which the kernel drops when the claim is released
// or its process ends, however it ends (a crash, a kill). A sweep removes a
// staging file only when it can take that lock itself, so it never takes the
// file of a copy or an export still going, in this process or another, and
// takes every file whose writer is gone. The copy engine's and the export's
// staging files are claimed alike.
class StagingClaim {
 public:
  // Holds nothing.
  StagingClaim() = default;
  StagingClaim(StagingClaim&& other) noexcept;
  StagingClaim& operator=(StagingClaim&& other) noexcept;
  StagingClaim(const StagingClaim&) = delete;
  StagingClaim& operator=(const StagingClaim&) = delete;
  ~StagingClaim();

  // Claims the file its writer has just created at `path` and holds open
  // as `descriptor` (the claim keeps a duplicate of it, so the writer may
  // close its own before it promotes the file). Nothing when the file no
  // longer stands at `path`: a sweep took it between its creation and the
  // lock, and the writer must make another. On a file system that takes no
  // locks the claim holds none (`held()` false): no sweep can take such a
  // file either. Throws std::system_error when no descriptor is left for
  // the claim to keep.
  static std::optional<StagingClaim> take(int descriptor, const std::string& path);

  bool held() const { return locked_; }
  // Gives the lock up (after the file was promoted or removed).
  void release();

 private:
  int descriptor_ = -1;
  bool locked_ = false;
};

// Removes the staging file at `path` when its writer is gone: when the
// lock of its claim can be taken at once. A file a writer still holds, one
// that is not a regular file, one that cannot be opened or locked, or one
// that changed place meanwhile stays. Answers whether it was removed.
bool removeUnclaimedStagingFile(const std::string& path);

// Removes the staging leftovers under each root whose writers are gone
// (`removeUnclaimedStagingFile`): copies cut off by a crash or a kill, of
// this process or another, never one a copy still going may promote. A root
// that cannot be walked, or a file that cannot be removed, is logged and
// passed over; nothing is thrown. Answers how many files were removed.
std::size_t removeStagedLeftovers(const std::vector<RootURL>& roots);

}  // namespace pelora
