// The reconciliation of a scan with the stored files of its root, inside the
// sync's write transaction: new files are inserted, changed ones reset,
// vanished ones deleted (unless an unreadable location hides them), the
// photos rebuilt when the files changed, and the files still to be read are
// handed back.
#pragma once

#include <cstdint>
#include <vector>

#include "FolderCatalog/FolderCatalog.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

class Connection;

namespace folderindex {

struct Reconciliation {
  // The scanned files whose metadata must be read, in scan order.
  std::vector<FolderCatalog::File> pending;
  // The rows deleted because their files are gone.
  std::int64_t removed = 0;
  bool operator==(const Reconciliation&) const = default;
};

// A file is known by its plain path (RelativeURL::path); a stored file whose
// size and modification time (as seconds since 2001, compared exactly) are
// unchanged and that was read by `scannerVersion` or later is neither read
// nor written again.
Reconciliation reconcile(Connection& connection, const FolderCatalog::Root& root,
                         const std::vector<FolderCatalog::File>& files, std::int64_t scannerVersion,
                         const std::vector<RelativeURL>& unreadable);

}  // namespace folderindex
}  // namespace pelora
