// A snapshot of the regular files under one destination root, grouped by
// size, for finding where an earlier copy lies now that it is no longer at
// its expected path: a source file's candidates are the files of its size,
// those named like it first. Staging files of unfinished copies are never
// indexed. A matched file is removed so that no file matches twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Concurrency/Task.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/SourceFile.h"
#include "URL/URL.h"

namespace pelora {

// A plain value, owned and changed by one task.
struct DestinationIndex {
  RootURL root;
  // Every indexed file by its size in bytes; each list in path order, and no
  // size with an empty list.
  std::map<std::int64_t, std::vector<URL>> files;
  // Names compare without regard to letter case (the volume folds case, or
  // cannot say).
  bool foldsCase = true;

  DestinationIndex() = default;
  // Walks the tree under `root` (blocking). Never fails: an unreadable root
  // gives an empty index, an item that cannot be examined is left out.
  explicit DestinationIndex(RootURL root);
  // The same walk on the task pool.
  static Task<DestinationIndex> build(RootURL root);

  // The regular files of known size under `folder`, hidden items and
  // staging files left out (hidden folders are not entered; packages are),
  // grouped by size in path order.
  static std::map<std::int64_t, std::vector<URL>> scan(const URL& folder);

  // The files of the source file's size, those whose name equals its name
  // (case-folded without a locale when `foldsCase`) first, each group in
  // path order. Empty when no file has that size.
  std::vector<URL> candidates(const SourceFile& file) const;
  // Takes `url` out of the list of `byteCount`; nothing changes when it is
  // not there.
  void remove(const URL& url, std::int64_t byteCount);
  // The number of indexed files.
  std::size_t count() const;
};

}  // namespace pelora
