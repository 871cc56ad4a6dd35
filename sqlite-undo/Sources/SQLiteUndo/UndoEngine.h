// The undo engine of one database: the client through which writes open,
// end and cancel named barriers. Building one over a database empties its
// undo log, registers the SQL functions and installs the capture triggers of
// the tracked tables; ending a barrier hands it to the window's undo stack
// (`defaultUndoStack` as the ending code sees it) with an undo and a redo
// action, each replaying the barrier in one write and announcing an
// UndoEvent through that stack.
//
// The engine also files its trigger installation as a writer set-up of the
// database, so that whoever re-attaches the tracked tables' schema brings the
// triggers back with `Database::runWriterSetUps()`.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/UUID.h"
#include "Concurrency/Task.h"
#include "Database/Database.h"
#include "Dependencies/Dependencies.h"
#include "SQLiteUndo/RefusedSteps.h"

namespace pelora {

struct UndoEngine {
  std::function<UUID(const std::string&)> beginBarrier;
  std::function<void(const UUID&)> endBarrier;
  std::function<void(const UUID&)> cancelBarrier;
  // The same steps on a task of their own.
  std::function<Task<void>(const UUID&)> endBarrierAsync;
  std::function<Task<void>(const UUID&)> cancelBarrierAsync;

  // One step in one turn of the writer: `body` runs in a write transaction
  // of the engine's database with a new barrier's id bound, and the barrier
  // is closed (reconcile, count, checks) in the same transaction, so the
  // edit and its undo record never wait twice in the writer's queue. After
  // the commit a non-empty step registers with the window's stack (the
  // caller's `defaultUndoStack`). When `body` or the closing throws, the
  // transaction rolls back with its log rows, the barrier is forgotten and
  // the error passes on. `write` waits for the step; `queue` returns at
  // once, the step already on the window's stack under its name (so an
  // undo asked for before the write has run undoes this step, once it is
  // stored), and calls `completion` on the writer's thread after the
  // commit, with nullptr or the error; a queued step that stored nothing or
  // failed leaves the stack again. Queued steps run in the order they were
  // queued, before any write queued after them. A queued step the database
  // refuses for the moment (a full disk, another program's lock) is kept
  // (SQLiteUndo/RefusedSteps.h): it stays on the stack and among the queued
  // steps, the steps queued after it wait behind it, and it is tried again
  // until it is written; its completion runs once it is.
  std::function<void(const std::string&, const std::function<void(Connection&)>&)> write;
  std::function<void(const std::string&, std::function<void(Connection&)>, std::function<void(std::exception_ptr)>)>
      queue;
  // The queued steps not yet stored, by name in the order queued; the
  // queued replays of a window's undo and redo among them as "Undo <name>"
  // and "Redo <name>". A step leaves the list once its write ran, stored or
  // failed.
  std::function<std::vector<std::string>()> queuedSteps;
  // The queued steps that wait after a refusal, and why; none while none
  // waits. `observeWaitingSteps` hears of each change (one observer, on any
  // thread); `retryWaitingSteps` tries the first again now.
  std::function<std::optional<WaitingSteps>()> waitingSteps;
  std::function<void(std::function<void(const std::optional<WaitingSteps>&)>)> observeWaitingSteps;
  std::function<void()> retryWaitingSteps;
  // No more tries of the steps that wait (a quit leaves them).
  std::function<void()> stopTryingWaitingSteps;

  // Throws the first database error of the set-up.
  // `pauses`: between the tries of a refused step.
  UndoEngine(const Database& database, const std::vector<std::string>& tables,
             const std::vector<std::string>& untracked = {}, RefusedSteps::Pauses pauses = {});

  // Over the tables of the given records (each names its `tableName`).
  template <class... Records>
  static std::vector<std::string> tableNames() {
    return {std::string(Records::tableName)...};
  }

  // Each operation reports "Unimplemented: 'UndoEngine.<operation>'"; then
  // beginBarrier answers a fresh id and the others throw (`queue` without
  // running the body or the completion); queuedSteps and waitingSteps
  // answer none.
  static UndoEngine unimplemented();

  static constexpr std::string_view dependencyName = "defaultUndoEngine";
  static UndoEngine liveValue();
  static UndoEngine testValue() { return unimplemented(); }

 private:
  UndoEngine() = default;
};

}  // namespace pelora
