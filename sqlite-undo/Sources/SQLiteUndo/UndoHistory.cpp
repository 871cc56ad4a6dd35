#include "SQLiteUndo/UndoHistory.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "Database/Connection.h"
#include "Database/DatabaseError.h"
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


// Replay ------------------------------------------------------------------------

constexpr int sqliteConstraint = 19;  // SQLITE_CONSTRAINT, any of its kinds

void executeLogged(Connection& connection, const std::string& statement) {
  historyLog().debug("Executing SQL: %s", statement.c_str());
  connection.executeScript(statement);
}

// The one row an entry of the log changes, as its SQL text.
const std::string& firstRowid(const UndoSQL& sql) {
  if (const auto* insert = std::get_if<UndoSQL::InsertSQL>(&sql.value)) return insert->rows.front().rowid;
  if (const auto* del = std::get_if<UndoSQL::DeleteSQL>(&sql.value)) return del->rowids.front();
  return std::get<UndoSQL::UpdateSQL>(sql.value).rowids.front();
}

// Entries [begin, end) that replay together.
struct ReplayRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Neighbouring entries of one kind and one table, each of one row and no row
// twice (a row changed twice keeps its two changes in their order), inserts
// with one column list.
std::vector<ReplayRun> replayRuns(const std::vector<UndoLogEntry>& entries) {
  std::vector<ReplayRun> runs;
  std::unordered_set<std::string_view> rows;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const UndoSQL& sql = entries[i].sql;
    bool joins = false;
    if (!runs.empty() && sql.rowCount() == 1) {
      const UndoSQL& first = entries[runs.back().begin].sql;
      joins = first.rowCount() == 1 && first.kind() == sql.kind() && first.table() == sql.table() &&
              !rows.contains(firstRowid(sql));
      if (joins && sql.kind() == 'I') {
        joins = std::get<UndoSQL::InsertSQL>(first.value).columns == std::get<UndoSQL::InsertSQL>(sql.value).columns;
      }
    }
    if (!joins) {
      runs.push_back({i, i});
      rows.clear();
    }
    rows.insert(firstRowid(sql));
    runs.back().end = i + 1;
  }
  return runs;
}

// The rows of one set UPDATE, in the temporary table `_undoReplay` (ord,
// rid, v0 … vN-1): their order in the log, rowid and logged values, filled
// by statements of up to undoMergeLimit rows that paste the logged literals
// as the one-row statements would (a value takes the column's affinity when
// it is assigned, as a literal does). Dropped when it goes.
class ReplayTable {
 public:
  ReplayTable(Connection& connection, std::size_t valueCount) : connection_(connection) {
    std::string create = "CREATE TEMPORARY TABLE \"_undoReplay\" (ord INTEGER PRIMARY KEY, rid INTEGER NOT NULL";
    for (std::size_t i = 0; i < valueCount; ++i) create += ", v" + std::to_string(i);
    create += ')';
    connection_.execute("DROP TABLE IF EXISTS temp.\"_undoReplay\"");
    connection_.execute(create);
  }
  ReplayTable(const ReplayTable&) = delete;
  ReplayTable& operator=(const ReplayTable&) = delete;
  ~ReplayTable() {
    try {
      connection_.execute("DROP TABLE IF EXISTS temp.\"_undoReplay\"");
    } catch (...) {
      // The transaction failed already; its rollback takes the table along.
    }
  }

  template <class Values>
  void add(const std::string& rowid, const Values& values) {
    pending_ += pendingRows_ == 0 ? "INSERT INTO temp.\"_undoReplay\" VALUES(" : ",(";
    pending_ += std::to_string(count_++);
    pending_ += ',';
    pending_ += rowid;
    for (const auto& value : values) {
      pending_ += ',';
      pending_ += value;
    }
    pending_ += ')';
    if (++pendingRows_ == undoMergeLimit) flush();
  }

  void flush() {
    if (pendingRows_ == 0) return;
    connection_.executeScript(pending_);
    pending_.clear();
    pendingRows_ = 0;
  }

 private:
  Connection& connection_;
  std::string pending_;
  std::size_t pendingRows_ = 0;
  std::size_t count_ = 0;
};

// Updates of a run: one statement on the run's table per list of assigned
// columns, its rows taken from the replay table in log order.
void executeUpdateRun(Connection& connection, const std::vector<UndoLogEntry>& entries, const ReplayRun& run) {
  const std::string table = "\"" + entries[run.begin].sql.table() + "\"";
  std::vector<std::pair<std::vector<std::string>, std::vector<std::size_t>>> groups;
  for (auto i = run.begin; i < run.end; ++i) {
    const auto& assignments = std::get<UndoSQL::UpdateSQL>(entries[i].sql.value).assignments;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& candidate) {
      return std::equal(candidate.first.begin(), candidate.first.end(), assignments.begin(), assignments.end(),
                        [](const std::string& column, const auto& assignment) { return column == assignment.column; });
    });
    if (group == groups.end()) {
      std::vector<std::string> columns;
      for (const auto& assignment : assignments) columns.push_back(assignment.column);
      groups.emplace_back(std::move(columns), std::vector<std::size_t>{});
      group = groups.end() - 1;
    }
    group->second.push_back(i);
  }
  for (const auto& [columns, members] : groups) {
    ReplayTable rows(connection, columns.size());
    std::vector<std::string_view> values;
    for (auto i : members) {
      const auto& update = std::get<UndoSQL::UpdateSQL>(entries[i].sql.value);
      values.clear();
      for (const auto& assignment : update.assignments) values.push_back(assignment.value);
      rows.add(update.rowids.front(), values);
    }
    rows.flush();
    std::string update = "UPDATE " + table + " SET ";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) update += ',';
      update += "\"" + columns[c] + "\"=\"_undoReplay\".v" + std::to_string(c);
    }
    update += " FROM temp.\"_undoReplay\" WHERE " + table + ".rowid=\"_undoReplay\".rid";
    executeLogged(connection, update);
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
  affected.reserve(entries.size());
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
  for (const auto& run : replayRuns(entries)) {
    // Inserts and deletes merge into statements of many rows as they are, in
    // log order; so does a lone entry.
    if (run.end - run.begin == 1 || entries[run.begin].sql.kind() != 'U') {
      for (const auto& statement :
           mergedUndoStatements(std::span(entries).subspan(run.begin, run.end - run.begin))) {
        executeLogged(connection, statement);
      }
      continue;
    }
    try {
      connection.inSavepoint([&](Connection& c) { executeUpdateRun(c, entries, run); });
    } catch (const DatabaseError& error) {
      if (error.resultCode() != sqliteConstraint) throw;
      // The rows in the order the log gives, one statement each: the order
      // in which the step's own statements kept every constraint.
      historyLog().debug("Replaying %ld entries one by one: %s", static_cast<long>(run.end - run.begin),
                         error.what());
      for (auto i = run.begin; i < run.end; ++i) executeLogged(connection, entries[i].sql.executableSQL());
    }
  }
}

}  // namespace pelora
