// Leftovers of interrupted copies under a destination root: staging files
// (the final name, ".partial-" and eight hexadecimal digits) that were never
// promoted. Found anywhere under the root and removed on request; nothing
// else is touched.
#pragma once

#include <cstdint>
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

}  // namespace pelora
