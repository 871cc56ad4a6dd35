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

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/UUID.h"
#include "Concurrency/Task.h"
#include "Database/Database.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

struct UndoEngine {
  std::function<UUID(const std::string&)> beginBarrier;
  std::function<void(const UUID&)> endBarrier;
  std::function<void(const UUID&)> cancelBarrier;
  // The same steps on a task of their own.
  std::function<Task<void>(const UUID&)> endBarrierAsync;
  std::function<Task<void>(const UUID&)> cancelBarrierAsync;

  // Throws the first database error of the set-up.
  UndoEngine(const Database& database, const std::vector<std::string>& tables,
             const std::vector<std::string>& untracked = {});

  // Over the tables of the given records (each names its `tableName`).
  template <class... Records>
  static std::vector<std::string> tableNames() {
    return {std::string(Records::tableName)...};
  }

  // Each operation reports "Unimplemented: 'UndoEngine.<operation>'"; then
  // beginBarrier answers a fresh id and the others throw.
  static UndoEngine unimplemented();

  static constexpr std::string_view dependencyName = "defaultUndoEngine";
  static UndoEngine liveValue();
  static UndoEngine testValue() { return unimplemented(); }

 private:
  UndoEngine() = default;
};

}  // namespace pelora
