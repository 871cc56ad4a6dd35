// Measuring and trimming the proxy folder: total allocated bytes, the
// volume's capacity, and removal of the oldest proxies down to a byte
// budget, then of the folders left empty. Every file-system failure is
// absorbed; nothing here keeps state or takes a lock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Coding/Date.h"
#include "URL/URL.h"

namespace pelora {

struct ProxyCacheUsage {
  std::int64_t bytesUsed = 0;
  std::int64_t fileCount = 0;
  std::optional<std::int64_t> volumeCapacityBytes;
  bool operator==(const ProxyCacheUsage&) const = default;
};

struct ProxyCacheCleanupPolicy {
  std::int64_t sizeBudget = 0;
  // 10 GiB.
  static ProxyCacheCleanupPolicy defaultPolicy() { return {std::int64_t{10} << 30}; }
  bool operator==(const ProxyCacheCleanupPolicy&) const = default;
};

struct ProxyCacheCleanupResult {
  std::int64_t filesRemoved = 0;
  std::int64_t bytesReclaimed = 0;
  bool operator==(const ProxyCacheCleanupResult&) const = default;
};

struct ProxyCacheCleanup {
  struct CachedFile {
    URL url;
    std::int64_t bytesOnDisk = 0;  // allocated size; 0 when unknown
    Date accessDate;               // modification date; the distant past when unknown
  };

  // The regular, non-hidden files below `directory`, in walk order; empty
  // when the folder is missing.
  static std::vector<CachedFile> listFiles(const URL& directory);
  // Removes files, oldest first (equal dates in walk order), while their
  // total is above the budget, then the empty folders. A file counts as
  // removed when its removal succeeded or it was already gone; a file that
  // could not be removed is not counted and the walk goes on.
  static ProxyCacheCleanupResult cleanup(const URL& directory, std::int64_t sizeBudget);
  // Removes the empty folders below `directory` (deepest first; hidden
  // entries count as contents), never `directory` itself.
  static void removeEmptyDirectories(const URL& directory);
  static ProxyCacheUsage usage(const URL& directory);
  // The total capacity of the volume holding `url`, or of its nearest
  // existing ancestor; absent when none can be read.
  static std::optional<std::int64_t> volumeCapacity(const URL& url);
};

}  // namespace pelora
