/*
 * Tracks barriers by id from opening to end: names sit in memory, while the captured changes sit
 * in `undolog` rows that carry the id's text. Closing reconciles those rows, counts them and
 * yields a barrier only if some are left; cancelling and discarding delete them. `endBarrier`
 * closes in a write of its own, whereas the engine's steps call `closeBarrier` inside the
 * transaction that ran their body. The list of queued names has its own lock and plays no part in
 * closing.
 */
#include "SQLiteUndo/UndoCoordinator.h"

#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SQLiteUndo/UndoHistory.h"
#include "SQLiteUndo/UndoLog.h"

namespace pelora {

namespace {

const Logger& coordinatorLog() {
  static const Logger logger("UndoCoordinator", "SQLiteUndo");
  return logger;
}

void deleteBarrierEntries(Connection& connection, const UUID& id) {
  connection.execute("DELETE FROM undolog WHERE barrierID = ?", barrierIDText(id));
}

}  // namespace

UUID UndoCoordinator::beginBarrier(const std::string& name) {
  auto id = UUID::random();
  openBarriers_.withValue([&](auto& open) { open.emplace(id, name); });
  coordinatorLog().debug("Begin barrier: %s (id: %s)", name.c_str(), barrierIDText(id).c_str());
  return id;
}

// Lookup and removal share one turn of the lock, so when two threads end the same id, just one
// gets the name and the other gets none.
std::optional<std::string> UndoCoordinator::takeOpenBarrier(const UUID& id) {
  return openBarriers_.withValue([&](auto& open) -> std::optional<std::string> {
    auto found = open.find(id);
    if (found == open.end()) return std::nullopt;
    auto name = std::move(found->second);
    open.erase(found);
    return name;
  });
}

void UndoCoordinator::endBarrier(const UUID& id, const std::function<bool(const UndoBarrier&)>& registration) {
  auto name = takeOpenBarrier(id);
  if (!name) {
    coordinatorLog().error("Attempted to end unknown barrier: %s", barrierIDText(id).c_str());
    return;
  }
  // The barrier has already left the open ones: if this write throws, the error reaches the
  // caller, and ending the id again only logs.
  auto barrier = database_.write([&](Connection& connection) { return closeBarrier(connection, id, *name); });
  if (!barrier) return;
  // Registration runs after the write has returned, so a refusal takes a second write to delete
  // the rows.
  if (!registration(*barrier)) discardBarrier(*barrier);
}

std::optional<UndoBarrier> UndoCoordinator::closeBarrier(Connection& connection, const UUID& id,
                                                         const std::string& name) {
  const auto idText = barrierIDText(id);
  // Must come before the count, which is of the rows that reconciling leaves.
  reconcile(connection, idText);
  auto count = connection.fetchOne<std::int64_t>("SELECT COUNT(*) FROM undolog WHERE barrierID = ?", idText).value_or(0);
  if (count < 1) {
    std::string tables;
    for (const auto& table : registeredTables_) {  // a std::set: ascending by code point
      if (!tables.empty()) tables += '\n';
      tables += "  " + table;
    }
    // Not an error: a step that changes nothing (a click on the photo
    // already selected, Select All with every photo selected) ends empty.
    // The hint is for whoever expected a change and finds none captured.
    coordinatorLog().debug(
        "End barrier (empty): %s — no database changes were captured.\n\nDid you forget to register a table "
        "with the UndoEngine?\n\nRegistered tables:\n%s",
        name.c_str(), tables.c_str());
    // No row carries this id any more, so there is nothing to delete.
    return std::nullopt;
  }
  UndoBarrier barrier{id, name, count};
  // With no registered tables the check is skipped altogether, whatever `untrackedTables_` holds.
  if (!registeredTables_.empty()) {
    std::set<std::string> unknown;
    for (auto& table :
         connection.fetchAll<std::string>("SELECT DISTINCT tableName FROM undolog WHERE barrierID = ?", idText)) {
      if (registeredTables_.contains(table) || untrackedTables_.contains(table)) continue;
      // Without triggers left, the table was captured by its step alone, on
      // purpose (withCapturedTables); its rows are undone with the step.
      if (!hasUndoTriggers(connection, table)) continue;
      unknown.insert(std::move(table));
    }
    // Reporting does not stop the closing: the barrier is still returned, its count covering every
    // table's rows.
    if (!unknown.empty()) reportIssue(unregisteredTablesMessage(name, unknown));
  }
  coordinatorLog().debug("End barrier: %s (%ld entries)", name.c_str(), static_cast<long>(count));
  return barrier;
}

void UndoCoordinator::cancelBarrier(const UUID& id) {
  // The name serves only the log line; without one the id's text stands in, and the delete runs
  // either way.
  auto name = takeOpenBarrier(id);
  database_.write([&](Connection& connection) { deleteBarrierEntries(connection, id); });
  coordinatorLog().debug("Cancel barrier: %s", name ? name->c_str() : barrierIDText(id).c_str());
}

void UndoCoordinator::discardBarrier(const UndoBarrier& barrier) {
  database_.write([&](Connection& connection) { deleteBarrierEntries(connection, barrier.id); });
  coordinatorLog().error("Discarded unregistered barrier %s — its changes are not undoable",
                         barrierIDText(barrier.id).c_str());
}

// The deletion commits or rolls back with the caller's transaction, as when a queued step could
// not be registered.
void UndoCoordinator::discardBarrier(Connection& connection, const UndoBarrier& barrier) {
  deleteBarrierEntries(connection, barrier.id);
  coordinatorLog().error("Discarded unregistered barrier %s — its changes are not undoable",
                         barrierIDText(barrier.id).c_str());
}

// Call this before posting the write: were `noteRun` to come first, it would find nothing and the
// entry would stay listed.
void UndoCoordinator::noteQueued(const UUID& key, std::string name) {
  queued_.withValue([&](auto& queued) { queued.emplace_back(key, std::move(name)); });
}

// Does nothing for a key that is not listed, so a repeated call is harmless.
void UndoCoordinator::noteRun(const UUID& key) {
  queued_.withValue([&](auto& queued) {
    std::erase_if(queued, [&](const auto& entry) { return entry.first == key; });
  });
}

std::vector<std::string> UndoCoordinator::queuedNames() const {
  return queued_.withValue([](const auto& queued) {
    std::vector<std::string> names;
    for (const auto& entry : queued) names.push_back(entry.second);
    return names;
  });
}

// The set gives a sorted list without duplicates: {"rating", "photo"} reads "photo, rating".
std::string UndoCoordinator::unregisteredTablesMessage(const std::string& name, const std::set<std::string>& tables) {
  std::string list;
  for (const auto& table : tables) {
    if (!list.empty()) list += ", ";
    list += table;
  }
  return "Barrier '" + name + "' modified tables not registered with UndoEngine: " + list +
         ". These changes won't be undone. Register the tables with UndoEngine, or add them to 'untracked:' if "
         "this is intentional.";
}

}  // namespace pelora
