#include "SQLiteUndo/UndoHistory.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Database/Connection.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& historyLog() {
  static const Logger logger("UndoHistory", "SQLiteUndo");
  return logger;
}

constexpr std::string_view selectEntries = "SELECT seq, barrierID, tableName, trackedRowid, sql FROM undolog ";

// What reconcile does with one history (consecutive entries of one row).
void collapse(std::vector<UndoLogEntry*>& history, std::vector<std::int64_t>& marked,
              std::vector<const UndoLogEntry*>& rewritten) {
  if (history.size() < 2) return;
  UndoLogEntry& first = *history.front();
  switch (first.sql.kind()) {
    case 'D':
      if (history.back()->sql.kind() == 'I') {
        for (auto* entry : history) marked.push_back(entry->seq);
      } else {
        for (std::size_t i = 1; i < history.size(); ++i) marked.push_back(history[i]->seq);
      }
      break;
    case 'I':
      for (std::size_t i = 1; i < history.size(); ++i) {
        if (history[i]->sql.kind() == 'U') marked.push_back(history[i]->seq);
      }
      break;
    case 'U': {
      auto& assignments = std::get<UndoSQL::UpdateSQL>(first.sql.value).assignments;
      const auto initialCount = assignments.size();
      for (std::size_t i = 1; i < history.size(); ++i) {
        const auto* later = std::get_if<UndoSQL::UpdateSQL>(&history[i]->sql.value);
        if (!later) continue;
        marked.push_back(history[i]->seq);
        for (const auto& assignment : later->assignments) {
          bool assigned = false;
          for (const auto& existing : assignments) assigned = assigned || existing.column == assignment.column;
          if (!assigned) assignments.push_back(assignment);
        }
      }
      if (assignments.size() > initialCount) rewritten.push_back(&first);
      break;
    }
  }
}

}  // namespace

std::optional<std::unordered_set<std::int64_t>> UndoEvent::affectedIDs(std::string_view table) const {
  std::unordered_set<std::int64_t> ids;
  for (const auto& item : affectedItems) {
    if (item.tableName == table) ids.insert(item.rowid);
  }
  if (ids.empty()) return std::nullopt;
  return ids;
}

std::string_view undoEventKindName(UndoEvent::Kind kind) { return kind == UndoEvent::Kind::undo ? "Undo" : "Redo"; }

std::vector<UndoLogEntry> fetchUndoLogEntries(Connection& connection, std::string_view sql,
                                              std::string_view barrierID) {
  std::vector<UndoLogEntry> entries;
  connection.forEachRow(
      sql, [&](RowReader& row) { entries.push_back(UndoLogEntry::decode(row)); }, std::string(barrierID));
  return entries;
}

void reconcile(Connection& connection, std::string_view barrierID) {
  const std::string id(barrierID);
  bool hasRepeatedRow = connection
                            .fetchOne<std::int64_t>(
                                "SELECT 1 FROM undolog\nWHERE barrierID = ? AND trackedRowid != 0\n"
                                "GROUP BY tableName, trackedRowid\nHAVING COUNT(*) > 1\nLIMIT 1",
                                id)
                            .has_value();
  if (!hasRepeatedRow) return;

  auto entries = fetchUndoLogEntries(connection, std::string(selectEntries) + "WHERE barrierID = ? ORDER BY seq ASC", id);
  std::vector<std::int64_t> marked;
  std::vector<const UndoLogEntry*> rewritten;
  std::vector<UndoLogEntry*> history;
  for (auto& entry : entries) {
    bool continues = !history.empty() && entry.trackedRowid != 0 &&
                     history.back()->trackedRowid == entry.trackedRowid &&
                     history.back()->tableName == entry.tableName &&
                     // A rowid inserted again after a delete is a new row.
                     !(entry.sql.kind() == 'D' && history.back()->sql.kind() == 'I');
    if (!continues) {
      collapse(history, marked, rewritten);
      history.clear();
    }
    if (entry.trackedRowid != 0) history.push_back(&entry);
  }
  collapse(history, marked, rewritten);

  for (const auto* entry : rewritten) {
    connection.execute("UPDATE undolog SET sql = ? WHERE seq = ?", entry->sql.logText(), entry->seq);
  }
  if (marked.empty()) return;
  std::string sql = "DELETE FROM undolog WHERE seq IN (";
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (i > 0) sql += ',';
    sql += std::to_string(marked[i]);
  }
  sql += ')';
  connection.execute(sql);
  historyLog().debug("Reconciled: removed %ld duplicate undolog entries", static_cast<long>(marked.size()));
}

std::optional<AffectedItems> replayBarrier(Connection& connection, std::string_view barrierID) {
  const std::string id(barrierID);
  historyLog().debug("Performing undo/redo for barrier %s", id.c_str());
  auto entries = fetchUndoLogEntries(connection, std::string(selectEntries) + "WHERE barrierID = ? ORDER BY seq DESC", id);
  if (entries.empty()) {
    historyLog().debug("No entries found for barrier %s", id.c_str());
    return std::nullopt;
  }
  AffectedItems affected;
  std::vector<std::string> tables;
  for (const auto& entry : entries) {
    if (entry.trackedRowid != 0) affected.insert({entry.tableName, entry.trackedRowid});
    if (std::find(tables.begin(), tables.end(), entry.sql.table()) == tables.end()) tables.push_back(entry.sql.table());
  }
  connection.execute("DELETE FROM undolog WHERE barrierID = ?", id);
  auto context = isUndoReplaying.contextWith(true, currentBarrierID.contextWith(id));
  // A table the step captured for itself alone has no triggers now; they
  // come back for the replay, so that the opposite direction is logged too.
  context.run([&] { withCapturedTables(connection, tables, [&] { executeUndoEntries(connection, entries); }); });
  return affected;
}

void executeUndoEntries(Connection& connection, const std::vector<UndoLogEntry>& entries) {
  connection.execute("PRAGMA defer_foreign_keys = ON");
  for (const auto& statement : mergedUndoStatements(entries)) {
    historyLog().debug("Executing SQL: %s", statement.c_str());
    connection.executeScript(statement);
  }
}

}  // namespace pelora
