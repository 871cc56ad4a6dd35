// The undo log: for every tracked table three temporary triggers write, for
// each row an INSERT, UPDATE or DELETE touches while a barrier id is bound,
// the inverse statement into `undolog` as a short tab-separated text:
//
//   D <TAB> table <TAB> rowid                              delete the row again
//   I <TAB> table <TAB> rowid (<TAB> column <TAB> value)*  insert it again
//   U <TAB> table <TAB> rowid (<TAB> column <TAB> value)*  set columns back
//
// Values are SQL literals from `sqliteundo_quote`, which writes what SQLite's
// quote() writes, except that an infinity is `1e999` or `-1e999`, a TAB
// inside a text is `'||char(9)||'` and a NUL `'||char(0)||'`, so that a value
// never holds a TAB and always reads back as itself, byte for byte.
//
// Tracked tables are ordinary rowid tables, never written with REPLACE
// conflict resolution (its implicit delete fires no trigger): use UPSERT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Concurrency/TaskLocal.h"

namespace pelora {

class Connection;
class RowReader;

// The three values that steer capture, read by the SQL functions below on
// whatever thread the write runs (the database writer carries them).
inline TaskLocal<std::optional<std::string>> currentBarrierID;
inline TaskLocal<bool> isUndoActive{true};
inline TaskLocal<bool> isUndoReplaying{false};

// Runs of like entries merge into statements of at most this many rows.
inline constexpr std::size_t undoMergeLimit = 500;

// One logged inverse, parsed. Rowids and values are SQL literal texts.
struct UndoSQL {
  struct DeleteSQL {
    std::string table;
    std::vector<std::string> rowids;
    bool operator==(const DeleteSQL&) const = default;
  };
  struct InsertSQL {
    struct Row {
      std::string rowid;
      std::vector<std::string> values;
      bool operator==(const Row&) const = default;
    };
    std::string table;
    std::vector<std::string> columns;
    std::vector<Row> rows;
    bool operator==(const InsertSQL&) const = default;
  };
  struct UpdateSQL {
    struct Assignment {
      std::string column;
      std::string value;
      bool operator==(const Assignment&) const = default;
    };
    std::string table;
    std::vector<Assignment> assignments;
    std::vector<std::string> rowids;
    bool operator==(const UpdateSQL&) const = default;
  };

  std::variant<DeleteSQL, InsertSQL, UpdateSQL> value;

  // The text form into a value, or none (fewer than three fields, or a kind
  // letter other than D, I, U).
  static std::optional<UndoSQL> parse(std::string_view text);
  // The text form of the first rowid or row.
  std::string logText() const;
  // One executable statement.
  std::string executableSQL() const;

  char kind() const;  // 'D', 'I' or 'U'
  const std::string& table() const;
  std::size_t rowCount() const;

  bool operator==(const UndoSQL&) const = default;
};

// A row of `undolog`. Decoding needs all five columns and a `sql` that parses.
struct UndoLogEntry {
  std::int64_t seq = 0;
  std::string barrierID;
  std::string tableName;
  std::int64_t trackedRowid = 0;
  UndoSQL sql;

  static UndoLogEntry decode(RowReader& row);
  bool operator==(const UndoLogEntry&) const = default;
};

// Entries in execution order into statements, neighbouring like entries
// merged (same kind and table; for updates the same assignments) up to
// undoMergeLimit rows each.
std::vector<std::string> mergedUndoStatements(std::span<const UndoLogEntry> entries);

// Inside the caller's write: drops `undolog` (and the obsolete `undoState`),
// creates it empty with its index, and registers the four SQL functions
// (sqliteundo_isActive, sqliteundo_isReplaying, sqliteundo_barrierID,
// sqliteundo_quote) on the connection.
void recreateUndoLog(Connection& connection);

// The three trigger texts of a table with these columns (declaration order):
// insert, update, delete.
//
// The log must list a statement's row changes in the order they happened,
// since undo replays it backwards. A BEFORE UPDATE trigger of the schema that
// writes another row (demoting the old current edit, clearing the old
// primary) runs before the row changes, and SQLite fires triggers of one
// timing in no order we control: an update captured BEFORE could be logged
// ahead of the change its own trigger made, and its undo would then restore
// the old row while the new one still holds the unique value. So updates are
// captured AFTER the change (OLD still holds the values before it), after
// every BEFORE trigger's writes.
std::vector<std::string> undoTriggerStatements(std::string_view table, const std::vector<std::string>& columns);

// The table's columns in declaration order, as the connection sees them.
// Throws a DatabaseError when there is no such table.
std::vector<std::string> tableColumns(Connection& connection, std::string_view table);

// Installs the table's triggers with its current columns; each trigger is
// dropped first, so a trigger left bound to a detached table is replaced.
// The first failure stops and is thrown.
void installUndoTriggers(Connection& connection, std::string_view table);

// The name of the trigger of `table` for "insert", "update" or "delete".
std::string undoTriggerName(std::string_view table, std::string_view operation);

// Whether the connection captures changes of `table` (its delete trigger is
// installed).
bool hasUndoTriggers(Connection& connection, std::string_view table);

// Runs `operation` inside the caller's write with the changes of `tables`
// captured like those of tracked tables: the triggers of each table that has
// none are installed for the operation's duration and dropped after it. A
// step uses it for a table the engine leaves untracked whose rows the step's
// tracked rows cannot do without (rows it deletes that tracked rows refer
// to), so that the step's undo brings them back; the replay of a barrier
// captures the tables of its entries the same way, so redo removes them
// again. Outside a barrier nothing is logged, as for tracked tables.
void withCapturedTables(Connection& connection, const std::vector<std::string>& tables,
                        const std::function<void()>& operation);

// Inside the caller's write: deletes every row of `table`, logged as its
// delete trigger logs them (the same entries in the same order) but by one
// statement that logs them all and one that deletes them with the per-row
// capture off: a trigger's program run for each row made a clear of 100,000
// rows take over a second. Where a foreign key refers to the table or a
// trigger of the schema fires on it, whose writes need the per-row capture,
// and where nothing is captured, it is a plain DELETE.
void deleteAllRows(Connection& connection, std::string_view table);

}  // namespace pelora
