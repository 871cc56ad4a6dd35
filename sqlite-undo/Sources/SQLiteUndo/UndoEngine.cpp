#include "SQLiteUndo/UndoEngine.h"

#include <memory>
#include <set>

#include "IssueReporting/IssueReporting.h"
#include "SQLiteUndo/UndoCoordinator.h"
#include "SQLiteUndo/UndoHistory.h"
#include "SQLiteUndo/UndoLog.h"
#include "SQLiteUndo/UndoStack.h"

namespace pelora {

namespace {

// The name under which the engine files its triggers as a writer set-up.
constexpr const char* writerSetUpName = "SQLiteUndo";

void performUndoStep(const std::shared_ptr<UndoCoordinator>& coordinator, UndoEvent::Kind kind,
                     const UndoBarrier& barrier, const UndoStack& stack) {
  auto affected = coordinator->database().write(
      [&](Connection& connection) { return replayBarrier(connection, barrierIDText(barrier.id)); });
  if (!affected) return;
  stack.emit(UndoEvent{kind, barrier.name, std::move(*affected)});
}

bool registerWithUndoStack(const std::shared_ptr<UndoCoordinator>& coordinator, const UndoBarrier& barrier) {
  UndoStack stack = dependency<UndoStack>();
  return stack.registerBarrier(
      barrier, [coordinator, barrier, stack] { performUndoStep(coordinator, UndoEvent::Kind::undo, barrier, stack); },
      [coordinator, barrier, stack] { performUndoStep(coordinator, UndoEvent::Kind::redo, barrier, stack); });
}

}  // namespace

UndoEngine::UndoEngine(const Database& database, const std::vector<std::string>& tables,
                       const std::vector<std::string>& untracked) {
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
    coordinator->endBarrier(id, [&](const UndoBarrier& barrier) { return registerWithUndoStack(coordinator, barrier); });
  };
  cancelBarrier = [coordinator](const UUID& id) { coordinator->cancelBarrier(id); };
  endBarrierAsync = [endBarrier = endBarrier](const UUID& id) { return Task<void>([endBarrier, id] { endBarrier(id); }); };
  cancelBarrierAsync = [coordinator](const UUID& id) {
    return Task<void>([coordinator, id] { coordinator->cancelBarrier(id); });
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

}  // namespace pelora
