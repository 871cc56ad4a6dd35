// The open barriers of one engine, and the database work of ending,
// cancelling and discarding them. Any thread may call every operation; the
// open-barrier map is only touched inside its lock, never across a database
// write, a log call or the registration function.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Coding/UUID.h"
#include "Concurrency/LockIsolated.h"
#include "Database/Database.h"
#include "SQLiteUndo/RefusedSteps.h"
#include "SQLiteUndo/UndoBarrier.h"

namespace pelora {

class UndoCoordinator {
 public:
  UndoCoordinator(Database database, std::set<std::string> registeredTables, std::set<std::string> untrackedTables)
      : database_(std::move(database)),
        registeredTables_(std::move(registeredTables)),
        untrackedTables_(std::move(untrackedTables)) {}

  const Database& database() const { return database_; }

  // Opens a barrier and answers its new id. Writes nothing.
  UUID beginBarrier(const std::string& name);
  // Closes the barrier in one write (reconcile, count, checks) and hands a
  // non-empty one to `registration`; a refused one is discarded. An id that
  // is not open is logged and ignored.
  void endBarrier(const UUID& id, const std::function<bool(const UndoBarrier&)>& registration);
  // Forgets the barrier and deletes its rows (also of an id never opened).
  void cancelBarrier(const UUID& id);

  // Inside a write: the closing steps; none for an empty barrier.
  std::optional<UndoBarrier> closeBarrier(Connection& connection, const UUID& id, const std::string& name);
  std::optional<std::string> takeOpenBarrier(const UUID& id);
  void discardBarrier(const UndoBarrier& barrier);
  // The same inside a write of the caller's.
  void discardBarrier(Connection& connection, const UndoBarrier& barrier);

  // The writes queued on the writer and not yet run (queued steps and
  // replays), under a key of the caller's, by the name a person knows them
  // by: what a closing window waits for, and names when it cannot.
  void noteQueued(const UUID& key, std::string name);
  void noteRun(const UUID& key);
  std::vector<std::string> queuedNames() const;

  // The engine's steps refused for the moment, which the queued replays of
  // undo and redo wait behind (held weakly: the engine owns them).
  void setRefusedSteps(std::weak_ptr<RefusedSteps> steps) { refused_ = std::move(steps); }
  std::shared_ptr<RefusedSteps> refusedSteps() const { return refused_.lock(); }

  // The text of the issue about changes to tables the engine does not know.
  static std::string unregisteredTablesMessage(const std::string& name, const std::set<std::string>& tables);

 private:
  Database database_;
  std::set<std::string> registeredTables_;
  std::set<std::string> untrackedTables_;
  LockIsolated<std::map<UUID, std::string>> openBarriers_;
  LockIsolated<std::vector<std::pair<UUID, std::string>>> queued_;  // in the order queued
  std::weak_ptr<RefusedSteps> refused_;  // set once, before any step
};

}  // namespace pelora
