/*
 * Runs a project's photo import and hands it out as clients made of closures. Each call to run
 * builds a fresh set of queues around one event stream and starts a task that waits for the task
 * of the run before it. Cancelling, retrying and failing batches reach the latest run through
 * shared, locked state, and the first and last also write to the project database. Re-imports need
 * no run and share only the metadata record with it. The imports observer is wrapped in the same
 * way, started and stopped around a wait for cancellation.
 */
#include "ImportClient/ImportClient.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskGroup.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ImportClient/Internal/BatchedWriter.h"
#include "ImportClient/Observer/ImportsObserver.h"
#include "ImportClient/Service/BatchWaits.h"
#include "ImportClient/Service/FolderWatches.h"
#include "ImportClient/Service/ImageProcessing.h"
#include "ImportClient/Service/ImportBatchAdder.h"
#include "ImportClient/Service/ImportBatchQueue.h"
#include "ImportClient/Service/TurnedHEIFItems.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/ImportBatch.h"

namespace pelora {

namespace {

// Waits until the calling task is cancelled.
void waitForCancellation() {
  // The continuation stays in scope and neither yields nor finishes, so the loop below ends only
  // through cancellation.
  auto [stream, continuation] = AsyncStream<int>::makeStream();
  while (stream.next()) {
  }
}

// Must be owned by a shared_ptr, as `forProject` does: `run` takes a weak pointer to it, and with
// an empty one a finished run would stay in `currentRun`.
struct LiveImportClient : std::enable_shared_from_this<LiveImportClient> {
  // What callers outside the engine's task need to reach a run; `id` tells it from a later run
  // that has taken its place.
  struct Run {
    UUID id;
    std::shared_ptr<RunningBatches> running;
    std::shared_ptr<RefusedBatches> refused;
  };

  Database database;
  std::int64_t projectId;
  ImportConcurrency concurrency;
  // Set as soon as a run is requested, even while it still waits for its predecessor, and emptied
  // when that run's stream terminates.
  LockIsolated<std::optional<Run>> currentRun;
  // Kept after its run ends, so the next run always has a task to wait for.
  LockIsolated<std::optional<Task<void>>> lastRunTask;
  // The versions of the files whose metadata the runs' scans and the
  // re-imports stored, for as long as the project is open.
  std::shared_ptr<MetadataReads> metadataReads = std::make_shared<MetadataReads>();

  LiveImportClient(Database database, std::int64_t projectId, ImportConcurrency concurrency)
      : database(std::move(database)), projectId(projectId), concurrency(concurrency) {}

  template <class F>
  decltype(auto) withProjectDatabase(F&& body) const {
    // Services such as `BatchedWriter` look the database up in the registry when constructed, so
    // they must be built inside `body`.
    return withDependencies([&](DependencyValues& values) { values.set<DefaultDatabaseKey>(database); },
                            std::forward<F>(body));
  }

  AsyncStream<ImportEvent> run() {
    return withProjectDatabase([&] {
      auto [stream, continuation] = AsyncStream<ImportEvent>::makeStream();
      auto arrivalFolders = std::make_shared<ArrivalFolders>();
      // Pieces arriving 0, 200 and 450 ms after the first share one transaction and at most one
      // event. Results 7, none and 3 are reported as images 3 and 7.
      auto writes = BatchedWriter<std::optional<WatchedFolderImage>>::make(
          std::chrono::milliseconds(500), [continuation](std::vector<std::optional<WatchedFolderImage>> values) {
            std::vector<WatchedFolderImage> images;
            for (auto& value : values)
              if (value) images.push_back(std::move(*value));
            std::sort(images.begin(), images.end(),
                      [](const auto& a, const auto& b) { return a.projectImageId < b.projectImageId; });
            // Pieces without a watched image leave nothing to report, and an arrivals event must
            // never be empty.
            if (!images.empty()) continuation.yield(ImportEvent::watchedArrivals(std::move(images)));
          });
      const auto waits = std::make_shared<BatchWaits>(continuation, database, projectId);
      ImageProcessingQueue processing{projectId,    concurrency.processingSlotsAboveDecodes,
                                      arrivalFolders, continuation,
                                      writes,       metadataReads,
                                      waits};
      const ItemReImporter reImporter{.metadataReads = metadataReads};
      // Shared by the queue and `currentRun`, which is how `cancel` finds the batches being added.
      auto running = std::make_shared<RunningBatches>();
      ImportBatchAdder adder(arrivalFolders, continuation);
      adder.noteMetadataReads(metadataReads);
      auto queue = std::make_shared<ImportBatchQueue>(projectId, concurrency.maxAddingBatches, continuation,
                                                      std::move(adder), running, waits);
      const UUID runId = UUIDGenerator::liveValue()();
      currentRun.setValue(Run{runId, running, queue->refused()});
      // Read before `lastRunTask` is replaced below; otherwise the task would have no predecessor
      // to wait for.
      auto previous = lastRunTask.value();
      Task<void> task([previous, queue, processing, reImporter, continuation] {
        if (previous) previous->wait();
        // A run cancelled while it waited starts no work and only finishes its stream.
        if (!isCancelled()) {
          TaskGroup<void> group;
          group.addTask([queue] { queue->run(); });
          group.addTask([processing] { processing.run(); });
          group.addTask([reImporter] { readTurnedHEIFItemsAgain(reImporter); });
          // An error leaving the group is dropped here, so that the stream is still finished
          // below.
          try {
            group.waitForAll();
          } catch (...) {
          }
        }
        continuation.finish();
      });
      lastRunTask.setValue(task);
      // Ending the stream cancels the task. The id check covers overlapping runs: if run B has
      // replaced run A, A's termination finds B's id and leaves B in place.
      continuation.onTermination([task, weak = weak_from_this(), runId](AsyncStreamTermination) {
        task.cancel();
        if (auto self = weak.lock()) {
          self->currentRun.withValue([&](std::optional<Run>& current) {
            if (current && current->id == runId) current.reset();
          });
        }
      });
      // A structured binding is not moved implicitly on return, hence the explicit move.
      return std::move(stream);
    });
  }

  std::shared_ptr<RunningBatches> runningBatches() const {
    auto run = currentRun.value();
    return run ? run->running : nullptr;
  }

  // Works without a run too; then only the database part happens. The copied `Run` keeps its
  // shared parts alive even if the run ends meanwhile.
  void cancel(std::int64_t importBatchId) {
    const auto run = currentRun.value();
    // Comes before the write, so that the batch is no longer being added when its rows are ended.
    if (run) run->running->cancelAndWait(importBatchId);
    database.write([&](Connection& c) {
      FolderWatches::pauseWatch(c, projectId, importBatchId);
      auto ended = ImportBatch::cancel(c, importBatchId);
      // If ending the batch deleted its group, the group's navigation entry goes in the same
      // write.
      if (auto group = ended.deletedGroupId()) NavConfig::removeGroup(c, *group);
    });
    if (run) run->refused->forget(importBatchId);
  }

  void retry(std::int64_t importBatchId) {
    if (const auto run = currentRun.value()) run->refused->release(importBatchId);
  }

  // `runId` names a transfer copy run, not the engine's `Run::id`. The batches are looked up
  // first, stopped one by one, then ended together in one write.
  void failTransferCopy(const UUID& runId, const std::string& message) {
    auto ids = database.read([&](Connection& c) { return ImportBatch::unfinishedTransferCopyBatchIds(c, runId); });
    for (auto id : ids) {
      // Asks for the current run again for each batch, since a run may end or begin during the
      // waits.
      if (auto running = runningBatches()) running->cancelAndWait(id);
    }
    database.write([&](Connection& c) {
      for (const auto& ended : ImportBatch::endTransferCopyRun(c, runId, ImportBatchEnd::failed(message)))
        if (auto group = ended.deletedGroupId()) NavConfig::removeGroup(c, *group);
    });
  }

  ReImportOutcome reImport(const std::set<std::int64_t>& importItemIds) const {
    return withProjectDatabase(
        [&] { return ItemReImporter{.metadataReads = metadataReads}.reImport(importItemIds); });
  }
};

}  // namespace

// The closures share one live client, which lives as long as any of them. With `maxBatches` 2 and
// `maxProcessing` 4, up to 2 batches are added at once and there are 4 processing slots above the
// decode limit.
ImportClient ImportClient::forProject(const Database& writer, std::int64_t projectId, std::int64_t maxBatches,
                                      std::int64_t maxProcessing) {
  auto live = std::make_shared<LiveImportClient>(writer, projectId, ImportConcurrency{maxBatches, maxProcessing});
  return ImportClient{
      .run = [live] { return live->run(); },
      .cancel = [live](std::int64_t id) { live->cancel(id); },
      .failTransferCopy = [live](const UUID& runId, const std::string& message) { live->failTransferCopy(runId, message); },
      .retry = [live](std::int64_t id) { live->retry(id); },
      .reImport = [live](const std::set<std::int64_t>& ids) { return live->reImport(ids); },
  };
}

// The observer is made once, here, so `run` and `refresh` act on the same one.
ImportsObserverProviderClient ImportsObserverProviderClient::forDatabase(const Database& writer) {
  auto observer = ImportsObserver::make(writer);
  return ImportsObserverProviderClient{.run =
                                           [observer] {
                                             observer->start();
                                             waitForCancellation();
                                             observer->stop();
                                           },
                                       .refresh = [observer] { observer->refreshAvailability(); }};
}

// The provider is looked up at each call, not here, so the one installed where the call is made
// answers.
ImportsObserverClient ImportsObserverClient::liveValue() {
  return ImportsObserverClient{.run = [] { dependency<ImportsObserverProviderClient>().run(); },
                               .refresh = [] { dependency<ImportsObserverProviderClient>().refresh(); }};
}

}  // namespace pelora
