// The processing side of an engine run: the queue that reads the image
// information of new import items and writes their first edits, and the
// re-importer of chosen items. Their work is not built yet: the queue waits
// for its run to be cancelled and the re-importer reads nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/LockIsolated.h"
#include "ImportClient/ImportClient.h"
#include "ImportClient/Internal/BatchedWriter.h"
#include "ImportClient/Internal/PhotoWriter.h"

namespace pelora {

struct ImageProcessingQueue {
  std::int64_t projectId = 0;
  std::int64_t slotsAboveDecodes = 0;
  std::shared_ptr<ArrivalFolders> arrivalFolders;
  std::optional<AsyncStream<ImportEvent>::Continuation> report;
  std::shared_ptr<BatchedWriter<std::optional<WatchedFolderImage>>> writes;
  std::shared_ptr<LockIsolated<std::int64_t>> limit = std::make_shared<LockIsolated<std::int64_t>>(0);

  // Returns when the calling task is cancelled.
  void run() const;
};

struct ItemReImporter {
  // Reads the given import items again; answers what it found.
  ReImportOutcome reImport(const std::set<std::int64_t>& importItemIds) const;
};

}  // namespace pelora
