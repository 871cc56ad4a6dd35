#include "ImportClient/Service/ImportBatchQueue.h"

#include <exception>
#include <string>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/TaskGroup.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "ImportClient/Service/ImportErrorText.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ImportClient/Service/FolderWatches.h"
#include "ImportClient/Service/ObservedStreams.h"
#include "ImportClient/Service/ProcessingQueue.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/ImportBatch.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

const Logger& queueLogger() {
  static const Logger instance("Importing");
  return instance;
}

std::string queueErrorText(const std::exception_ptr& error) {
  return describeError(error, "An unknown error occurred.");
}

// Reports a failure of a queue's observation; cancellation is no failure.
void reportObservationFailure(const std::exception_ptr& error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(queueErrorText(std::current_exception()));
  }
}

}  // namespace

void RunningBatches::insert(std::int64_t importBatchId, Task<ImportBatchOutcome> task) {
  actor_.run([&] { tasks_.insert_or_assign(importBatchId, std::move(task)); });
}

void RunningBatches::remove(std::int64_t importBatchId) {
  actor_.run([&] { tasks_.erase(importBatchId); });
}

std::optional<Task<ImportBatchOutcome>> RunningBatches::task(std::int64_t importBatchId) {
  return actor_.run([&]() -> std::optional<Task<ImportBatchOutcome>> {
    auto found = tasks_.find(importBatchId);
    if (found == tasks_.end()) return std::nullopt;
    return found->second;
  });
}

void RunningBatches::cancelAndWait(std::int64_t importBatchId) {
  if (auto running = task(importBatchId)) {
    running->cancel();
    running->wait();
  }
}

std::size_t RunningBatches::count() {
  return actor_.run([&] { return tasks_.size(); });
}

ImportBatchQueue::ImportBatchQueue(std::int64_t projectId, std::int64_t maxAdding,
                                   AsyncStream<ImportEvent>::Continuation report, ImportBatchAdder adder,
                                   std::shared_ptr<RunningBatches> running, std::shared_ptr<BatchWaits> waits)
    : projectId_(projectId),
      maxAdding_(maxAdding),
      report_(std::move(report)),
      adder_(std::move(adder)),
      running_(running ? std::move(running) : std::make_shared<RunningBatches>()),
      refused_(std::make_shared<RefusedBatches>()),
      clock_(dependency<ContinuousClockKey>()),
      database_(dependency<DefaultDatabaseKey>()),
      waits_(waits ? std::move(waits) : std::make_shared<BatchWaits>(report_, database_, projectId)) {
  // Photos written: a write that needed room went through, so the batches
  // that waited for room may go on, and the batch goes on.
  adder_.reportCommits([waits = waits_](std::int64_t importBatchId) {
    waits->wrote();
    waits->resumed(importBatchId);
  });
  // Room again: the batches held for it are taken up now, not after their
  // pause.
  waits_->onRoom([postponed = postponed_, refused = refused_] {
    std::set<std::int64_t> held;
    {
      std::lock_guard guard(postponed->lock);
      held = std::exchange(postponed->forRoom, {});
    }
    for (const auto id : held) refused->release(id);
  });
}

void ImportBatchQueue::writeRefused(const std::exception_ptr& error) {
  retry_.refused();
  if (isDiskFullError(error)) {
    waits_->diskFull();
    return;
  }
  reportIssue(queueErrorText(error));
}

void ImportBatchQueue::run() {
  try {
    database_.write([&](Connection& c) { ImportBatch::resetImporting(c, projectId_); });
  } catch (const CancellationError&) {
  } catch (...) {
    resetLeft_.store(true);
    writeRefused(std::current_exception());
  }
  const auto newest = AsyncStreamBuffering::bufferingNewest(1);
  auto [checks, check] = AsyncStream<ImportSignal>::makeStream(newest);
  auto [signals, relay] = AsyncStream<ImportSignal>::makeStream(newest);
  TaskGroup<void> loops;
  loops.addTask([this, checks, check] { completionLoop(checks, check); });
  loops.addTask([this, signals, relay] { addingLoop(signals, relay); });
  loops.addTask([this] { watchLoop(); });
  // A refused write is tried again by the loop that made it. The retry holds
  // no thread while it waits for a refusal; like the loops, it ends when the
  // run is cancelled.
  const Task<void> retrying = retry_.follow([check, relay] {
    check.yield(ImportSignal{});
    relay.yield(ImportSignal{});
  });
  // Batches held after a refusal are taken up once their pause ends.
  const Task<void> resuming = refused_->follow([relay] { relay.yield(ImportSignal{}); });
  withTaskCancellationHandler(
      [&] {
        try {
          loops.waitForAll();
        } catch (...) {
        }
        retrying.wait();
        resuming.wait();
      },
      [retrying, resuming] {
        retrying.cancel();
        resuming.cancel();
      });
}

void ImportBatchQueue::completionLoop(AsyncStream<ImportSignal> checks, AsyncStream<ImportSignal>::Continuation check) {
  // Every commit changing either table asks for a check; so does the retry
  // after a refused write. A failed observation ends the loop.
  // Followed without a thread while nothing changes.
  Task<void> observing = forEachValue(
      AsyncStream<int>::deferred([database = database_] {
        return observedStream<int>(database, [](Connection& c) {
          // Reads the tables a batch's end depends on, so that every commit
          // changing one re-fetches: the batches, their items, and the
          // folders offline (whose deferred items hold their batch back).
          c.fetchOne<std::int64_t>(R"(SELECT EXISTS (SELECT 1 FROM "imports") + EXISTS (SELECT 1 FROM "importItems") + )"
                                   R"(EXISTS (SELECT 1 FROM "offlineImportFolders"))");
          return 0;
        });
      }),
      [check](int) { check.yield(ImportSignal{}); },
      [check](std::exception_ptr error) {
        reportObservationFailure(error);
        check.finish();
      });
  check.onTermination([observing](AsyncStreamTermination) { observing.cancel(); });
  try {
    while (checks.next()) {
      recordUnrecordedFailures();
      try {
        auto ready = database_.read([&](Connection& c) { return ImportBatch::readyToComplete(c, projectId_); });
        if (!ready.empty()) {
          database_.write([&](Connection& c) {
            for (auto id : ready) ImportBatch::end(c, id, ImportBatchEnd::completed());
          });
        }
      } catch (const CancellationError&) {
      } catch (...) {
        writeRefused(std::current_exception());
      }
      try {
        clock_->sleep(completionPause);
      } catch (...) {
      }
      if (isCancelled()) break;
    }
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(queueErrorText(std::current_exception()));
  }
  observing.cancel();
}

void ImportBatchQueue::addingLoop(AsyncStream<ImportSignal> signals, AsyncStream<ImportSignal>::Continuation relay) {
  // Followed without a thread while nothing changes.
  Task<void> observing = forEachValue(
      AsyncStream<std::int64_t>::deferred([database = database_, projectId = projectId_] {
        return observedStream<std::int64_t>(database, [projectId](Connection& c) {
          return c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "imports" WHERE "projectId" = ? AND )"
                                          R"("status" IN ('notStarted', 'inProgress'))",
                                          projectId)
              .value_or(0);
        });
      }),
      [relay](std::int64_t) { relay.yield(ImportSignal{}); }, &reportObservationFailure);
  relay.onTermination([observing](AsyncStreamTermination) { observing.cancel(); });
  processItems(std::move(signals), [this] { return maxAdding_; }, *this);
  observing.cancel();
}

std::vector<std::int64_t> ImportBatchQueue::take(std::int64_t count) {
  recordUnrecordedFailures();
  // No batch of this run is being added before its first take, so every
  // `importing` batch is an interrupted one then.
  const bool resetting = resetLeft_.load();
  std::map<std::int64_t, std::string> unwritten;
  {
    std::lock_guard guard(postponed_->lock);
    unwritten = postponed_->unwritten;
  }
  try {
    auto taken = database_.write([&](Connection& c) {
      if (resetting) ImportBatch::resetImporting(c, projectId_);
      for (const auto& [id, reason] : unwritten) ImportBatch::postpone(c, id, reason);
      return ImportBatch::claimPending(c, projectId_, count, refused_->held());
    });
    if (resetting) resetLeft_.store(false);
    if (!unwritten.empty()) {
      std::lock_guard guard(postponed_->lock);
      for (const auto& [id, reason] : unwritten) postponed_->unwritten.erase(id);
    }
    return taken;
  } catch (const CancellationError&) {
  } catch (...) {
    writeRefused(std::current_exception());
  }
  return {};
}

std::optional<std::pair<std::int64_t, ImportBatchOutcome>> ImportBatchQueue::process(std::int64_t importBatchId) {
  Task<ImportBatchOutcome> adding([adder = adder_, importBatchId] { return adder.add(importBatchId); });
  running_->insert(importBatchId, adding);
  withTaskCancellationHandler([&] { adding.wait(); }, [&] { adding.cancel(); });
  running_->remove(importBatchId);
  std::optional<ImportBatchOutcome> outcome;
  try {
    outcome = adding.value();
  } catch (const CancellationError&) {
    outcome = ImportBatchOutcome::cancelled();
  } catch (const ImportBatchNotFoundError&) {
    outcome = ImportBatchOutcome::cancelled();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (adding.isCancelled()) {
      outcome = ImportBatchOutcome::cancelled();
    } else if (auto reason = systemRefusalReason(error)) {
      // Not finished: the batch waits and is taken up again.
      postpone(importBatchId, *reason, error, /*forRoom*/ false);
      return std::nullopt;
    } else if (isDiskFullError(error)) {
      // A full disk is no fault of the batch's files either: it waits with
      // every other batch until there is room.
      waits_->diskFull();
      postpone(importBatchId, waits_->fullDiskReason(), error, /*forRoom*/ true);
      return std::nullopt;
    } else {
      outcome = recordFailure(importBatchId, error);
    }
  }
  refused_->forget(importBatchId);
  waits_->ended(importBatchId);
  {
    std::lock_guard guard(postponed_->lock);
    postponed_->forRoom.erase(importBatchId);
    postponed_->unwritten.erase(importBatchId);
  }
  return std::pair{importBatchId, std::move(*outcome)};
}

void ImportBatchQueue::postpone(std::int64_t importBatchId, const std::string& reason,
                                const std::exception_ptr& error, bool forRoom) {
  const bool isNew = refused_->hold(importBatchId);
  if (isNew)
    queueLogger().notice("ImportBatch %lld waits: %s; it is taken up again by itself",
                         static_cast<long long>(importBatchId), queueErrorText(error).c_str());
  {
    std::lock_guard guard(postponed_->lock);
    if (forRoom)
      postponed_->forRoom.insert(importBatchId);
    else
      postponed_->forRoom.erase(importBatchId);
  }
  try {
    database_.write([&](Connection& c) { ImportBatch::postpone(c, importBatchId, reason); });
  } catch (const CancellationError&) {
  } catch (...) {
    // Left `importing`: stored with the next take (or by the next run's
    // start), so that the batch is taken up again.
    {
      std::lock_guard guard(postponed_->lock);
      postponed_->unwritten[importBatchId] = reason;
    }
    writeRefused(std::current_exception());
  }
  waits_->refused(importBatchId, reason);
}

namespace {

// Writes the failed end of a batch (pausing its folder watch, removing the
// group it made when it is left empty).
void writeFailedEnd(Database& database, std::int64_t projectId, std::int64_t importBatchId, const std::string& message) {
  database.write([&](Connection& c) {
    FolderWatches::pauseWatch(c, projectId, importBatchId);
    auto ended = ImportBatch::end(c, importBatchId, ImportBatchEnd::failed(message));
    if (auto group = ended.deletedGroupId()) NavConfig::removeGroup(c, *group);
  });
}

}  // namespace

ImportBatchOutcome ImportBatchQueue::recordFailure(std::int64_t importBatchId, std::exception_ptr error) {
  const std::string message = importErrorText(error);
  queueLogger().error("ImportBatch %lld failed: %s", static_cast<long long>(importBatchId),
                      queueErrorText(error).c_str());
  try {
    writeFailedEnd(database_, projectId_, importBatchId, message);
  } catch (const CancellationError&) {
  } catch (...) {
    // Ended as soon as the database takes writes again.
    {
      std::lock_guard guard(unrecorded_->lock);
      unrecorded_->messages[importBatchId] = message;
    }
    writeRefused(std::current_exception());
  }
  try {
    std::rethrow_exception(error);
  } catch (const ImportBatchFoundNothingReadableError&) {
    return ImportBatchOutcome::nothingReadable();
  } catch (...) {
    return ImportBatchOutcome::failed(isDiskFullError(error));
  }
}

void ImportBatchQueue::recordUnrecordedFailures() {
  // Each end is taken out of the list while it is written, so that two
  // loops trying at once do not both write it; a refused one goes back.
  for (;;) {
    std::optional<std::pair<std::int64_t, std::string>> next;
    {
      std::lock_guard guard(unrecorded_->lock);
      if (auto first = unrecorded_->messages.begin(); first != unrecorded_->messages.end()) {
        next.emplace(*first);
        unrecorded_->messages.erase(first);
      }
    }
    if (!next) return;
    const auto& [importBatchId, message] = *next;
    try {
      writeFailedEnd(database_, projectId_, importBatchId, message);
    } catch (...) {
      {
        std::lock_guard guard(unrecorded_->lock);
        unrecorded_->messages.try_emplace(importBatchId, message);
      }
      if (!isCancelled()) retry_.refused();  // still refused: tried again later
      return;
    }
    queueLogger().notice("ImportBatch %lld failed earlier; its end is recorded now",
                         static_cast<long long>(importBatchId));
  }
}

void ImportBatchQueue::handOver(std::pair<std::int64_t, ImportBatchOutcome> result) {
  report_.yield(ImportEvent::finished(result.first, std::move(result.second)));
}

void ImportBatchQueue::watchLoop() {
  while (!isCancelled()) {
    try {
      auto plans = observedStream<FolderWatches::Plan>(
          database_, [projectId = projectId_](Connection& c) { return FolderWatches::plan(c, projectId); }, true);
      while (auto plan = plans.next()) {
        for (auto id : plan->ending) running_->cancelAndWait(id);
        if (!plan->isEmpty())
          database_.write([&](Connection& c) { FolderWatches::apply(c, projectId_, *plan); });
      }
      if (isCancelled()) return;
    } catch (const CancellationError&) {
      return;
    } catch (...) {
      reportIssue(queueErrorText(std::current_exception()));
    }
    try {
      clock_->sleep(watchRetry);
    } catch (...) {
    }
  }
}

}  // namespace pelora
