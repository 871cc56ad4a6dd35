// Keeps the watched-folder batches of a project in step with its watched
// import folders: a plan of the batches to end and the roots that need a
// batch, its application, and the pausing of a folder whose batch failed.
// Also the source of change notifications of a watched folder
// (`folderChanges`) and a relay of signal streams.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferWatching/FolderScanRecords.h"
#include "URL/URL.h"

namespace pelora {

class Connection;

// A wake-up that carries nothing.
using ImportSignal = std::monostate;

namespace FolderWatches {

struct Plan {
  std::vector<std::int64_t> ending;  // watched-folder batches to end, ascending ids
  std::vector<RootURL> starting;     // watched roots without a batch, by path
  bool isEmpty() const { return ending.empty() && starting.empty(); }
  bool operator==(const Plan&) const = default;
};

// Reads the project's active import folders (dropping those inside another
// one) and its running watched-folder batches (notStarted, importing,
// processing): the lowest batch of a watched root serves it; every other
// such batch ends; the watched roots left unserved start.
Plan plan(Connection& connection, std::int64_t projectId);
// Inside the caller's write: ends the plan's `ending` batches as completed,
// then inserts a new watched-folder batch for each root that a fresh plan
// starts.
void apply(Connection& connection, std::int64_t projectId, const Plan& plan);
// Inside the caller's write: when the batch is a watched-folder batch, its
// folder's watch becomes paused. A missing batch is no error.
void pauseWatch(Connection& connection, std::int64_t projectId, std::int64_t importBatchId);

}  // namespace FolderWatches

// The changes below a watched folder, as scopes to look at again. Live: the
// folder scanner's change stream (inotify; an event-queue overflow is one
// `subtree` scope). Test: a stream that never yields and never finishes.
struct FolderChangesKey {
  using Value = std::function<AsyncStream<FolderScanner::Scope>(const URL&)>;
  static constexpr std::string_view dependencyName = "folderChanges";
  static Value liveValue();
  static Value testValue();
};

}  // namespace pelora
