// Reconcile and replay of one barrier's log rows, inside a write transaction
// of the engine's writer (neither opens one).
//
// reconcile collapses the entries of one row that follow each other with no
// other entry between them: an insert followed by updates keeps the insert's
// "D"; an insert and a delete cancel out; an update followed by updates keeps
// one "U" with the oldest value of every column. A "D" that follows an "I" of
// the same rowid is a new row that reused the rowid and starts a history of
// its own. Entries of a row separated by other rows' entries stay apart, so
// that a replay restores each value in the order that keeps UNIQUE
// constraints satisfied (a swap of two unique values undoes in three steps).
//
// replayBarrier executes the barrier's inverse statements newest first, with
// the barrier bound and isUndoReplaying set, so the triggers log the opposite
// direction under the same id (the tables of its entries captured for the
// replay, also one that only its step captured).
//
// It replays sets of rows, not rows. Neighbouring updates of one table, no
// row among them twice, become one UPDATE on that table per list of changed
// columns, taking the old values from a temporary table filled with the
// logged literals in log order: a step that rated 100,000 photos, each from
// its own rating, undoes in one UPDATE as it was made, instead of 100,000
// statements that each compile the table's triggers. Should such an UPDATE
// break a constraint that the log's own order keeps (two rows trading a
// unique value), the set runs again one statement per row, in log order.
// Inserts and deletes merge into statements of up to undoMergeLimit rows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "SQLiteUndo/UndoLog.h"

namespace pelora {

class Connection;

struct AffectedItem {
  std::string tableName;
  std::int64_t rowid = 0;
  bool operator==(const AffectedItem&) const = default;
};

struct AffectedItemHash {
  std::size_t operator()(const AffectedItem& item) const noexcept {
    return std::hash<std::string>{}(item.tableName) ^ (std::hash<std::int64_t>{}(item.rowid) * 31);
  }
};

using AffectedItems = std::unordered_set<AffectedItem, AffectedItemHash>;

struct UndoEvent {
  enum class Kind { undo, redo };
  Kind kind = Kind::undo;
  std::string name;
  AffectedItems affectedItems;
  bool operator==(const UndoEvent&) const = default;

  // The rowids of the affected rows of `table`, or none when there are none.
  std::optional<std::unordered_set<std::int64_t>> affectedIDs(std::string_view table) const;
  template <class Record>
  std::optional<std::unordered_set<std::int64_t>> affectedIDs() const {
    return affectedIDs(Record::tableName);
  }
};

// "Undo" or "Redo".
std::string_view undoEventKindName(UndoEvent::Kind kind);

// All rows of `statement` (selecting the five columns of undolog), decoded.
std::vector<UndoLogEntry> fetchUndoLogEntries(Connection& connection, std::string_view sql,
                                              std::string_view barrierID);

void reconcile(Connection& connection, std::string_view barrierID);

// The affected rows, or none when the barrier has no log rows. Throws the
// first SQL error (the caller's transaction then rolls everything back).
std::optional<AffectedItems> replayBarrier(Connection& connection, std::string_view barrierID);

// "PRAGMA defer_foreign_keys = ON", then the entries (in execution order) as
// above.
void executeUndoEntries(Connection& connection, const std::vector<UndoLogEntry>& entries);

}  // namespace pelora
