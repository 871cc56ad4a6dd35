#include "SQLiteUndo/UndoEngine.h"

#include <memory>
#include <set>

#include "Concurrency/Cancellation.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SQLiteUndo/UndoCoordinator.h"
#include "SQLiteUndo/UndoHistory.h"
#include "SQLiteUndo/UndoLog.h"
#include "SQLiteUndo/UndoStack.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

namespace {

// The name under which the engine files its triggers as a writer set-up.
constexpr const char* writerSetUpName = "SQLiteUndo";

const Logger& engineLog() {
  static const Logger logger("UndoEngine", "SQLiteUndo");
  return logger;
}

// The replay queued on the writer, behind every write queued before it (the
// step it undoes among them, when that step is still on its way). The step
// of the other side is filed already: a replay that fails takes it off.
void queueUndoStep(const std::shared_ptr<UndoCoordinator>& coordinator, UndoEvent::Kind kind,
                   const UndoBarrier& barrier, const UndoStack& stack) {
  auto affected = std::make_shared<std::optional<AffectedItems>>();
  const UUID key = UUID::random();
  coordinator->noteQueued(key, (kind == UndoEvent::Kind::undo ? "Undo " : "Redo ") + barrier.name);
  std::weak_ptr<UndoCoordinator> noted = coordinator;
  const auto refused = coordinator->refusedSteps();
  std::weak_ptr<RefusedSteps> keeper = refused;
  // A replay waits behind the steps refused for the moment (it may undo
  // one of them) and, refused itself, waits as they do.
  auto post = [database = coordinator->database(), kind, barrier, stack, affected, noted, key, keeper] {
    database.asyncWriteAdmitted(
      [keeper, key] {
        if (const auto steps = keeper.lock()) steps->admit(key);
      },
      [barrier, affected](Connection& connection) {
        *affected = replayBarrier(connection, barrierIDText(barrier.id));
      },
      [kind, barrier, stack, affected, noted, key, keeper](std::exception_ptr error) {
        if (const auto steps = keeper.lock(); steps && !steps->finished(key, error)) return;
        if (auto coordinator = noted.lock()) coordinator->noteRun(key);
        if (error) {
          engineLog().error("%s of \"%s\" failed: %s", kind == UndoEvent::Kind::undo ? "Undo" : "Redo",
                            barrier.name.c_str(), describeError(error).c_str());
          stack.forgetBarrier(barrier);
          return;
        }
        if (*affected) stack.emit(UndoEvent{kind, barrier.name, std::move(**affected)});
      });
  };
  // Left unwritten by a quit: it is no longer among the queued steps.
  auto abandon = [kind, barrier, stack, noted, key](std::exception_ptr error) {
    if (auto coordinator = noted.lock()) coordinator->noteRun(key);
    engineLog().error("%s of \"%s\" failed: %s", kind == UndoEvent::Kind::undo ? "Undo" : "Redo",
                      barrier.name.c_str(), describeError(error).c_str());
    stack.forgetBarrier(barrier);
  };
  if (refused)
    refused->queue(key, (kind == UndoEvent::Kind::undo ? "Undo " : "Redo ") + barrier.name, std::move(post),
                   std::move(abandon));
  else
    post();
}

void performUndoStep(const std::shared_ptr<UndoCoordinator>& coordinator, UndoEvent::Kind kind,
                     const UndoBarrier& barrier, const UndoStack& stack) {
  if (stack.queuesReplays) return queueUndoStep(coordinator, kind, barrier, stack);
  auto affected = coordinator->database().write(
      [&](Connection& connection) { return replayBarrier(connection, barrierIDText(barrier.id)); });
  if (!affected) return;
  stack.emit(UndoEvent{kind, barrier.name, std::move(*affected)});
}

bool registerWithUndoStack(const std::shared_ptr<UndoCoordinator>& coordinator, const UndoBarrier& barrier,
                           const UndoStack& stack) {
  return stack.registerBarrier(
      barrier, [coordinator, barrier, stack] { performUndoStep(coordinator, UndoEvent::Kind::undo, barrier, stack); },
      [coordinator, barrier, stack] { performUndoStep(coordinator, UndoEvent::Kind::redo, barrier, stack); });
}

// Inside the step's transaction: the body under the step's barrier (begun
// by the caller), then the barrier's closing. The barrier leaves the open
// ones either way; on a failure its log rows go with the rollback.
std::optional<UndoBarrier> runStep(UndoCoordinator& coordinator, Connection& connection, const UUID& id,
                                   const std::string& name, const std::function<void(Connection&)>& body) {
  try {
    currentBarrierID.withValue(barrierIDText(id), [&] { body(connection); });
  } catch (...) {
    coordinator.takeOpenBarrier(id);
    throw;
  }
  coordinator.takeOpenBarrier(id);
  return coordinator.closeBarrier(connection, id, name);
}

}  // namespace

UndoEngine::UndoEngine(const Database& database, const std::vector<std::string>& tables,
                       const std::vector<std::string>& untracked, RefusedSteps::Pauses pauses) {
  database.write([](Connection& connection) { recreateUndoLog(connection); });
  auto installAll = [tables](Connection& connection) {
    for (const auto& table : tables) installUndoTriggers(connection, table);
  };
  database.write(installAll);
  database.setWriterSetUp(writerSetUpName, installAll);  // replaces an earlier engine's

  auto coordinator = std::make_shared<UndoCoordinator>(database, std::set<std::string>(tables.begin(), tables.end()),
                                                       std::set<std::string>(untracked.begin(), untracked.end()));
  beginBarrier = [coordinator](const std::string& name) { return coordinator->beginBarrier(name); };
  endBarrier = [coordinator](const UUID& id) {
    coordinator->endBarrier(
        id, [&](const UndoBarrier& barrier) { return registerWithUndoStack(coordinator, barrier, dependency<UndoStack>()); });
  };
  cancelBarrier = [coordinator](const UUID& id) { coordinator->cancelBarrier(id); };
  endBarrierAsync = [endBarrier = endBarrier](const UUID& id) { return Task<void>([endBarrier, id] { endBarrier(id); }); };
  cancelBarrierAsync = [coordinator](const UUID& id) {
    return Task<void>([coordinator, id] { coordinator->cancelBarrier(id); });
  };
  write = [coordinator](const std::string& name, const std::function<void(Connection&)>& body) {
    auto barrier = coordinator->database().write([&](Connection& connection) {
      return runStep(*coordinator, connection, coordinator->beginBarrier(name), name, body);
    });
    if (barrier && !registerWithUndoStack(coordinator, *barrier, dependency<UndoStack>()))
      coordinator->discardBarrier(*barrier);
  };
  queuedSteps = [coordinator] { return coordinator->queuedNames(); };
  auto refused = std::make_shared<RefusedSteps>(database.isPool() ? database.path() : std::string(), pauses);
  coordinator->setRefusedSteps(refused);
  waitingSteps = [refused] { return refused->waiting(); };
  observeWaitingSteps = [refused](std::function<void(const std::optional<WaitingSteps>&)> changed) {
    refused->observe(std::move(changed));
  };
  retryWaitingSteps = [refused] { refused->retryNow(); };
  stopTryingWaitingSteps = [refused] { refused->stopTrying(); };
  queue = [coordinator, refused](const std::string& name, std::function<void(Connection&)> body,
                                 std::function<void(std::exception_ptr)> completion) {
    // The step is on the window's stack before its write runs: an undo asked
    // for meanwhile is this step's, and its replay, a write queued behind the
    // step, finds the step stored. Registering here, on the caller's thread,
    // also keeps the writer from ever waiting for the undo manager, which an
    // undo in progress holds while it waits for the writer.
    UndoStack stack = dependency<UndoStack>();
    const UndoBarrier pending{coordinator->beginBarrier(name), name, 0};
    const bool registered = registerWithUndoStack(coordinator, pending, stack);
    auto stored = std::make_shared<bool>(false);
    coordinator->noteQueued(pending.id, name);
    // The step's end: it leaves the queued ones, and the stack when nothing
    // was stored.
    auto done = [coordinator, pending, registered, stored, stack,
                 completion = std::move(completion)](std::exception_ptr error) {
      coordinator->noteRun(pending.id);
      if (registered && (error || !*stored)) stack.forgetBarrier(pending);
      if (completion) completion(error);
    };
    // Each try of the step; the kept steps hold it, so it holds them weakly.
    std::weak_ptr<RefusedSteps> keeper = refused;
    auto post = [coordinator, keeper, pending, registered, stored, body = std::move(body), done] {
      try {
        coordinator->database().asyncWriteAdmitted(
            [keeper, key = pending.id] {
              if (const auto steps = keeper.lock()) steps->admit(key);
            },
            [coordinator, pending, registered, stored, body](Connection& connection) {
              auto barrier = runStep(*coordinator, connection, pending.id, pending.name, body);
              if (barrier && !registered) coordinator->discardBarrier(connection, *barrier);
              *stored = barrier && registered;
            },
            [keeper, pending, done](std::exception_ptr error) {
              // Refused for the moment: it waits, and is tried again.
              if (error && !isStepHeldBack(error))
                engineLog().notice("\"%s\" could not be written: %s", pending.name.c_str(),
                                   describeError(error).c_str());
              if (const auto steps = keeper.lock(); steps && !steps->finished(pending.id, error)) return;
              done(error);
            });
      } catch (...) {
        const auto error = std::current_exception();
        if (const auto steps = keeper.lock()) steps->finished(pending.id, nullptr);
        coordinator->takeOpenBarrier(pending.id);
        done(error);
      }
    };
    refused->queue(pending.id, name, std::move(post), done);
  };
}

UndoEngine UndoEngine::unimplemented() {
  UndoEngine engine;
  engine.beginBarrier = [](const std::string&) {
    reportUnimplemented("UndoEngine.beginBarrier");
    return UUID::random();
  };
  engine.endBarrier = unimplementedThrowing<void(const UUID&)>("UndoEngine.endBarrier");
  engine.cancelBarrier = unimplementedThrowing<void(const UUID&)>("UndoEngine.cancelBarrier");
  engine.endBarrierAsync = unimplementedThrowing<Task<void>(const UUID&)>("UndoEngine.endBarrierAsync");
  engine.cancelBarrierAsync = unimplementedThrowing<Task<void>(const UUID&)>("UndoEngine.cancelBarrierAsync");
  engine.write = unimplementedThrowing<void(const std::string&, const std::function<void(Connection&)>&)>(
      "UndoEngine.write");
  engine.queue = unimplementedThrowing<void(const std::string&, std::function<void(Connection&)>,
                                            std::function<void(std::exception_ptr)>)>("UndoEngine.queue");
  engine.queuedSteps = [] { return std::vector<std::string>{}; };
  engine.waitingSteps = [] { return std::optional<WaitingSteps>(); };
  engine.observeWaitingSteps = [](std::function<void(const std::optional<WaitingSteps>&)>) {};
  engine.retryWaitingSteps = [] {};
  engine.stopTryingWaitingSteps = [] {};
  return engine;
}

UndoEngine UndoEngine::liveValue() {
  reportIssue(
      "UndoEngine requires explicit setup. Configure it in the process's dependency preparation:\n"
      "\n"
      "  values.set<DefaultDatabaseKey>(database);\n"
      "  values.set<UndoEngine>(UndoEngine(database, UndoEngine::tableNames<Project, ProjectItem>()));");
  return unimplemented();
}

bool reportedStepFailure(const std::exception_ptr& error, const std::string& what) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
    return false;
  } catch (...) {
    reportIssue(what + ": " + describeError(std::current_exception()));
  }
  return true;
}

}  // namespace pelora
