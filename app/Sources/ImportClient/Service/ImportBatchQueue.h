// The batch queue of an engine run: puts batches an earlier run left half
// added back to waiting, adds waiting batches in id order (at most
// `maxAdding` at once) through the batch adder, records and logs a batch
// whose adding failed, reports the end of every batch it took up as
// `finished`, completes batches whose items are all processed, and keeps the
// batches of watched folders in step with the folder watch plan. A write the
// database refused (a full disk) is tried again `WriteRetry::pause` later,
// whether or not anything else commits meanwhile. A batch whose adding the
// system refused what it needed (a helper program, a thread), or the disk
// holding the project room for what it wrote, is neither failed nor
// reported finished: it waits, with the refusal's reason as its error (told
// through BatchWaits.h), and is taken up again after a pause
// (RefusedBatches.h), as soon as the disk takes a write again, or when asked
// (`retry`); photos it wrote stay, and the next add finds them stored.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Actor.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Task.h"
#include "Database/Database.h"
#include "ImportClient/ImportClient.h"
#include "ImportClient/Service/BatchWaits.h"
#include "ImportClient/Service/FolderWatches.h"
#include "ImportClient/Service/ImportBatchAdder.h"
#include "ImportClient/Service/RefusedBatches.h"
#include "ImportClient/Service/WriteRetry.h"

namespace pelora {

// The tasks of the batches being added, by batch id.
class RunningBatches {
 public:
  void insert(std::int64_t importBatchId, Task<ImportBatchOutcome> task);
  void remove(std::int64_t importBatchId);
  std::optional<Task<ImportBatchOutcome>> task(std::int64_t importBatchId);
  // Cancels the batch's adding task, if it runs, and waits for it to end.
  void cancelAndWait(std::int64_t importBatchId);
  std::size_t count();

 private:
  Actor actor_;
  std::map<std::int64_t, Task<ImportBatchOutcome>> tasks_;  // isolated to `actor_`
};

class ImportBatchQueue {
 public:
  // The clock and the project database writer come from the registry.
  // Without `waits`, the queue tells its waiting batches through waits of
  // its own.
  ImportBatchQueue(std::int64_t projectId, std::int64_t maxAdding, AsyncStream<ImportEvent>::Continuation report,
                   ImportBatchAdder adder, std::shared_ptr<RunningBatches> running,
                   std::shared_ptr<BatchWaits> waits = nullptr);

  // Runs the completion, adding and watch loops until the calling task is
  // cancelled. Never throws.
  void run();

  const std::shared_ptr<RunningBatches>& running() const { return running_; }
  // The batches waiting after a refusal; `release` takes one up at once.
  const std::shared_ptr<RefusedBatches>& refused() const { return refused_; }

  // For the processing driver.
  std::vector<std::int64_t> take(std::int64_t count);
  std::optional<std::pair<std::int64_t, ImportBatchOutcome>> process(std::int64_t importBatchId);
  void handOver(std::pair<std::int64_t, ImportBatchOutcome> result);

  // How long the completion loop waits between checks, and the watch loop
  // before it observes again after an error.
  static constexpr Clock::Duration completionPause = std::chrono::milliseconds(500);
  static constexpr Clock::Duration watchRetry = std::chrono::seconds(1);

 private:
  void completionLoop(AsyncStream<ImportSignal> checks, AsyncStream<ImportSignal>::Continuation check);
  void addingLoop(AsyncStream<ImportSignal> signals, AsyncStream<ImportSignal>::Continuation relay);
  void watchLoop();
  ImportBatchOutcome recordFailure(std::int64_t importBatchId, std::exception_ptr error);
  // Puts the batch back to waiting with `reason`, held until the pause ends
  // (or, `forRoom`, until the disk takes a write again), and tells it
  // `refused`. A postponement the database refuses to store is stored with
  // the next take.
  void postpone(std::int64_t importBatchId, const std::string& reason, const std::exception_ptr& error,
                bool forRoom);
  // A write of the queue failed: a full disk is told to the waits, any other
  // error reported as a runtime issue; either way it is tried again later.
  void writeRefused(const std::exception_ptr& error);
  // Ends the batches whose failure could not be recorded, now that the
  // database may take writes again; those it still refuses wait for the
  // next try.
  void recordUnrecordedFailures();

  std::int64_t projectId_;
  std::int64_t maxAdding_;
  AsyncStream<ImportEvent>::Continuation report_;
  ImportBatchAdder adder_;
  std::shared_ptr<RunningBatches> running_;
  std::shared_ptr<RefusedBatches> refused_;
  std::shared_ptr<Clock> clock_;
  Database database_;
  // Failures whose end the database refused (a full disk), by batch, with
  // their message: the batch would otherwise stay `importing` for the rest
  // of the session.
  struct UnrecordedFailures {
    std::mutex lock;
    std::map<std::int64_t, std::string> messages;
  };
  std::shared_ptr<UnrecordedFailures> unrecorded_ = std::make_shared<UnrecordedFailures>();
  std::shared_ptr<BatchWaits> waits_;
  // The batches held for room, let go as soon as the disk takes a write
  // again; and the postponements whose write the database refused, by
  // batch, with their reason (the batch is left `importing` until then).
  struct Postponed {
    std::mutex lock;
    std::set<std::int64_t> forRoom;
    std::map<std::int64_t, std::string> unwritten;
  };
  std::shared_ptr<Postponed> postponed_ = std::make_shared<Postponed>();
  // Whether the start's reset of interrupted batches was refused: the first
  // take the database allows does it first.
  std::atomic<bool> resetLeft_{false};
  WriteRetry retry_;
};

}  // namespace pelora
