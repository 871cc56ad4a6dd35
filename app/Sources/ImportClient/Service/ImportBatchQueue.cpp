#include "ImportClient/Service/ImportBatchQueue.h"

#include <exception>
#include <string>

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

// Runs `body`; a cancellation is ignored, any other error reported.
template <class F>
void queueReportingIssues(F&& body) {
  try {
    body();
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
                                   std::shared_ptr<RunningBatches> running)
    : projectId_(projectId),
      maxAdding_(maxAdding),
      report_(std::move(report)),
      adder_(std::move(adder)),
      running_(running ? std::move(running) : std::make_shared<RunningBatches>()),
      clock_(dependency<ContinuousClockKey>()),
      database_(dependency<DefaultDatabaseKey>()) {}

void ImportBatchQueue::run() {
  queueReportingIssues([&] { database_.write([&](Connection& c) { ImportBatch::resetImporting(c, projectId_); }); });
  TaskGroup<void> loops;
  loops.addTask([this] { completionLoop(); });
  loops.addTask([this] { addingLoop(); });
  loops.addTask([this] { watchLoop(); });
  try {
    loops.waitForAll();
  } catch (...) {
  }
}

void ImportBatchQueue::completionLoop() {
  try {
    auto changes = observedStream<int>(database_, [](Connection& c) {
      // Reads both tables, so that every commit changing either re-fetches.
      c.fetchOne<std::int64_t>(R"(SELECT EXISTS (SELECT 1 FROM "imports") + EXISTS (SELECT 1 FROM "importItems"))");
      return 0;
    });
    while (changes.next()) {
      recordUnrecordedFailures();
      queueReportingIssues([&] {
        auto ready = database_.read([&](Connection& c) { return ImportBatch::readyToComplete(c, projectId_); });
        if (ready.empty()) return;
        database_.write([&](Connection& c) {
          for (auto id : ready) ImportBatch::end(c, id, ImportBatchEnd::completed());
        });
      });
      try {
        clock_->sleep(completionPause);
      } catch (...) {
      }
      if (isCancelled()) return;
    }
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(queueErrorText(std::current_exception()));
  }
}

void ImportBatchQueue::addingLoop() {
  auto [signals, relay] = AsyncStream<ImportSignal>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  Task<void> observing([database = database_, projectId = projectId_, relay] {
    try {
      auto waiting = observedStream<std::int64_t>(database, [projectId](Connection& c) {
        return c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "imports" WHERE "projectId" = ? AND )"
                                        R"("status" IN ('notStarted', 'inProgress'))",
                                        projectId)
            .value_or(0);
      });
      while (waiting.next()) relay.yield(ImportSignal{});
    } catch (const CancellationError&) {
    } catch (...) {
      reportIssue(queueErrorText(std::current_exception()));
    }
  });
  relay.onTermination([observing](AsyncStreamTermination) { observing.cancel(); });
  processItems(std::move(signals), [this] { return maxAdding_; }, *this);
  observing.cancel();
}

std::vector<std::int64_t> ImportBatchQueue::take(std::int64_t count) {
  recordUnrecordedFailures();
  try {
    return database_.write([&](Connection& c) { return ImportBatch::claimPending(c, projectId_, count); });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(queueErrorText(std::current_exception()));
  }
  return {};
}

std::optional<std::pair<std::int64_t, ImportBatchOutcome>> ImportBatchQueue::process(std::int64_t importBatchId) {
  Task<ImportBatchOutcome> adding([adder = adder_, importBatchId] { return adder.add(importBatchId); });
  running_->insert(importBatchId, adding);
  withTaskCancellationHandler([&] { adding.wait(); }, [&] { adding.cancel(); });
  running_->remove(importBatchId);
  try {
    return std::pair{importBatchId, adding.value()};
  } catch (const CancellationError&) {
    return std::pair{importBatchId, ImportBatchOutcome::cancelled()};
  } catch (const ImportBatchNotFoundError&) {
    return std::pair{importBatchId, ImportBatchOutcome::cancelled()};
  } catch (...) {
    if (adding.isCancelled()) return std::pair{importBatchId, ImportBatchOutcome::cancelled()};
    return std::pair{importBatchId, recordFailure(importBatchId, std::current_exception())};
  }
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
    reportIssue(queueErrorText(std::current_exception()));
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
  std::map<std::int64_t, std::string> pending;
  {
    std::lock_guard guard(unrecorded_->lock);
    pending = unrecorded_->messages;
  }
  for (const auto& [importBatchId, message] : pending) {
    try {
      writeFailedEnd(database_, projectId_, importBatchId, message);
    } catch (...) {
      return;  // still refused; tried again with the next write
    }
    std::lock_guard guard(unrecorded_->lock);
    unrecorded_->messages.erase(importBatchId);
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
