/*
 * Turns row changes into log text and that text back into SQL. Temporary triggers built here write
 * one TAB-separated entry per captured row, describing the opposite change: kind letter, table,
 * rowid, then pairs of column and SQL literal. UndoSQL::parse reads an entry, logText writes one
 * again after reconcile has changed it, and executableSQL and mergedUndoStatements produce the
 * statements a replay runs. The triggers call the sqliteundo_ functions, which look up
 * isUndoActive and currentBarrierID as they run, so recreateUndoLog has to register them on the
 * connection before a captured table is written to.
 */
#include "SQLiteUndo/UndoLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Database/Row.h"

namespace pelora {

namespace {

constexpr char tab = '\t';

// The TAB-separated fields of a text one by one, empty ones kept.
class FieldReader {
 public:
  // Only a view is kept, and the returned fields are views into the same text, so the text must
  // outlive the reader and its fields.
  explicit FieldReader(std::string_view text) : text_(text) {}
  // The next field, or none after the last.
  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    auto end = text_.find(tab, start_);
    // The rest of the text is the last field, even when it is empty: "a" followed by a TAB gives
    // "a", then an empty field, then none.
    if (end == std::string_view::npos) {
      done_ = true;
      return text_.substr(start_);
    }
    auto field = text_.substr(start_, end - start_);
    start_ = end + 1;
    return field;
  }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  bool done_ = false;
};

void appendJoined(std::string& out, const std::vector<std::string>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
}

// A real as an SQL literal that reads back as the same real.
std::string realLiteral(double value) {
  // SQL has no word for infinity; 1e999 is beyond the range of a double, so SQLite reads it as
  // infinity.
  if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";
  char buffer[40];
  // Fifteen digits keep common values short (0.1 stays 0.1). A value they do not reproduce, such
  // as 0.1 + 0.2, gets seventeen, which identify every double: 0.30000000000000004.
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  if (std::strtod(buffer, nullptr) != value) std::snprintf(buffer, sizeof buffer, "%.17g", value);
  std::string text = buffer;
  // 3.0 prints as "3", which SQL would read as an integer, so it becomes "3.0". A text with an
  // exponent, such as 1e+20, is a real already.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// quote() of a text, with every TAB written outside the string literal (the
// log splits at TABs), and every NUL too: SQL text ends at a NUL, where
// quote() would cut the value short.
std::string textLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  // The result is an expression, not always a single literal: a, TAB, b becomes 'a'||char(9)||'b',
  // which works wherever a value is pasted into a statement.
  for (char c : text) {
    if (c == '\'') {
      out += "''";
    } else if (c == tab) {
      out += "'||char(9)||'";
    } else if (c == '\0') {
      out += "'||char(0)||'";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string blobLiteral(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "X'";
  // Two digits per byte, plus the X and the two quotes.
  out.reserve(bytes.size() * 2 + 3);
  for (auto byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  out += '\'';
  return out;
}

// The SQL function sqliteundo_quote: the literal is chosen by the value's storage class, so an
// integer 1, a real 1.0 and a text '1' stay distinct through undo and redo.
DatabaseValue quoteFunction(const FunctionArguments& arguments) {
  switch (arguments.storageClass(0)) {
    case StorageClass::null:
      return std::string("NULL");
    case StorageClass::integer:
      return std::to_string(arguments.integer(0));
    case StorageClass::real:
      return realLiteral(arguments.real(0));
    case StorageClass::text:
      return textLiteral(arguments.text(0));
    case StorageClass::blob:
      return blobLiteral(arguments.blob(0));
  }
  return std::string("NULL");
}

}  // namespace

// UndoSQL ---------------------------------------------------------------------

std::optional<UndoSQL> UndoSQL::parse(std::string_view text) {
  // Read once, field by field: a replay parses every entry of its step.
  FieldReader fields(text);
  // A reader that has ended keeps returning none, so testing the third field also proves that the
  // first two exist.
  auto kind = fields.next();
  auto tableField = fields.next();
  auto rowidField = fields.next();
  if (!rowidField) return std::nullopt;
  std::string table(*tableField);
  std::string rowid(*rowidField);
  // A delete needs nothing beyond the rowid; fields after it are not read.
  if (*kind == "D") return UndoSQL{DeleteSQL{std::move(table), {std::move(rowid)}}};
  if (*kind != "I" && *kind != "U") return std::nullopt;
  // Pairs of (column, value) while both members exist; a last unpaired
  // field is ignored.
  auto eachPair = [&](auto&& add) {
    // With the pairs a, 1 and then a lone b, only a=1 is added.
    while (auto column = fields.next()) {
      auto value = fields.next();
      if (!value) break;
      add(*column, *value);
    }
  };
  if (*kind == "I") {
    InsertSQL insert{std::move(table), {}, {InsertSQL::Row{std::move(rowid), {}}}};
    eachPair([&](std::string_view column, std::string_view value) {
      // Columns and values grow together, so the value at an index belongs to the column at that
      // index.
      insert.columns.emplace_back(column);
      insert.rows[0].values.emplace_back(value);
    });
    return UndoSQL{std::move(insert)};
  }
  UpdateSQL update{std::move(table), {}, {std::move(rowid)}};
  eachPair([&](std::string_view column, std::string_view value) {
    update.assignments.push_back({std::string(column), std::string(value)});
  });
  return UndoSQL{std::move(update)};
}

// The reverse of parse, for a statement of one row: only the first row or rowid is written, so a
// merged statement would lose its others, and the list must not be empty. The fields are written
// as they stand; a raw TAB in one would shift all that follow when the text is parsed again.
std::string UndoSQL::logText() const {
  std::string out(1, kind());
  out += tab;
  out += table();
  out += tab;
  if (const auto* del = std::get_if<DeleteSQL>(&value)) {
    out += del->rowids.front();
  } else if (const auto* insert = std::get_if<InsertSQL>(&value)) {
    const auto& row = insert->rows.front();
    out += row.rowid;
    for (std::size_t i = 0; i < row.values.size() && i < insert->columns.size(); ++i) {
      out += tab;
      out += insert->columns[i];
      out += tab;
      out += row.values[i];
    }
  } else {
    const auto& update = std::get<UpdateSQL>(value);
    out += update.rowids.front();
    for (const auto& assignment : update.assignments) {
      out += tab;
      out += assignment.column;
      out += tab;
      out += assignment.value;
    }
  }
  return out;
}

// Values are pasted unquoted because they are SQL literals already, and names are put in double
// quotes. The entry U, t, 5, a, 1 becomes UPDATE "t" SET "a"=1 WHERE rowid=5.
std::string UndoSQL::executableSQL() const {
  auto whereRowids = [](std::string& out, const std::vector<std::string>& rowids) {
    if (rowids.size() == 1) {
      out += " WHERE rowid=" + rowids.front();
    } else {
      out += " WHERE rowid IN (";
      appendJoined(out, rowids);
      out += ')';
    }
  };
  std::string out;
  if (const auto* del = std::get_if<DeleteSQL>(&value)) {
    out = "DELETE FROM \"" + del->table + "\"";
    whereRowids(out, del->rowids);
  } else if (const auto* insert = std::get_if<InsertSQL>(&value)) {
    // The rowid is given explicitly so that the row returns under its old one, which other log
    // entries may refer to.
    out = "INSERT INTO \"" + insert->table + "\"(rowid";
    for (const auto& column : insert->columns) out += ",\"" + column + "\"";
    out += ") VALUES";
    for (std::size_t i = 0; i < insert->rows.size(); ++i) {
      if (i > 0) out += ',';
      out += '(' + insert->rows[i].rowid;
      for (const auto& value : insert->rows[i].values) out += ',' + value;
      out += ')';
    }
  } else {
    const auto& update = std::get<UpdateSQL>(value);
    out = "UPDATE \"" + update.table + "\" SET ";
    for (std::size_t i = 0; i < update.assignments.size(); ++i) {
      if (i > 0) out += ',';
      out += '"' + update.assignments[i].column + "\"=" + update.assignments[i].value;
    }
    whereRowids(out, update.rowids);
  }
  return out;
}

// The letter is picked by the variant's index, so its alternatives must stay in the order delete,
// insert, update. Code that switches on the letter and then gets the matching alternative depends
// on this.
char UndoSQL::kind() const { return "DIU"[value.index()]; }

// The reference points into the statement itself and lasts only as long as its value is not
// replaced.
const std::string& UndoSQL::table() const {
  return std::visit([](const auto& sql) -> const std::string& { return sql.table; }, value);
}

std::size_t UndoSQL::rowCount() const {
  if (const auto* insert = std::get_if<InsertSQL>(&value)) return insert->rows.size();
  if (const auto* del = std::get_if<DeleteSQL>(&value)) return del->rowids.size();
  return std::get<UpdateSQL>(value).rowids.size();
}

// Lets a row be read straight into an UndoSQL. Text that does not parse throws while the entries
// are being fetched, which in replayBarrier is before any log row is deleted or any table changed.
template <>
struct ColumnDecoder<UndoSQL> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static UndoSQL decode(const ColumnValue& column) {
    auto parsed = UndoSQL::parse(column.text());
    if (!parsed) {
      throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                                "The undo log text \"" + std::string(column.text()) + "\" is no undo statement");
    }
    return std::move(*parsed);
  }
};

UndoLogEntry UndoLogEntry::decode(RowReader& row) {
  // Columns are taken by position, so a query has to select them in exactly this order.
  auto [seq, barrierID, tableName, trackedRowid, sql] =
      row.read<std::int64_t, std::string, std::string, std::int64_t, UndoSQL>();
  return {seq, std::move(barrierID), std::move(tableName), trackedRowid, std::move(sql)};
}

// Joins neighbours greedily and never reorders: deletes of rows 1 and 2, an update, then a delete
// of row 3 give three statements, the first with rowid IN (1,2). Inserts are joined without
// comparing their column lists, so neighbouring inserts into one table must share one; replayRuns
// forms its runs that way.
std::vector<std::string> mergedUndoStatements(std::span<const UndoLogEntry> entries) {
  std::vector<std::string> statements;
  std::optional<UndoSQL> run;
  auto joins = [](UndoSQL& run, const UndoSQL& next) {
    if (run.kind() != next.kind() || run.table() != next.table()) return false;
    // Tested before anything is appended, so a refused entry leaves the run as it was. An entry
    // that alone exceeds the limit still becomes a statement of its own.
    if (run.rowCount() + next.rowCount() > undoMergeLimit) return false;
    if (auto* del = std::get_if<UndoSQL::DeleteSQL>(&run.value)) {
      const auto& more = std::get<UndoSQL::DeleteSQL>(next.value).rowids;
      del->rowids.insert(del->rowids.end(), more.begin(), more.end());
    } else if (auto* insert = std::get_if<UndoSQL::InsertSQL>(&run.value)) {
      const auto& more = std::get<UndoSQL::InsertSQL>(next.value).rows;
      insert->rows.insert(insert->rows.end(), more.begin(), more.end());
    } else {
      auto& update = std::get<UndoSQL::UpdateSQL>(run.value);
      const auto& other = std::get<UndoSQL::UpdateSQL>(next.value);
      // One SET clause serves all rowids of the statement, so both the columns and the literals
      // must be equal.
      if (update.assignments != other.assignments) return false;
      update.rowids.insert(update.rowids.end(), other.rowids.begin(), other.rowids.end());
    }
    return true;
  };
  for (const auto& entry : entries) {
    if (run && joins(*run, entry.sql)) continue;
    if (run) statements.push_back(run->executableSQL());
    // The run is a copy that grows through joins; the caller's entries stay unchanged.
    run = entry.sql;
  }
  // The last run has no successor to push it out. Without entries there is no run and the result
  // is empty.
  if (run) statements.push_back(run->executableSQL());
  return statements;
}

// The log and its triggers -------------------------------------------------------

void recreateUndoLog(Connection& connection) {
  // Starts from an empty log: entries of an earlier one are lost. AUTOINCREMENT in the new table
  // keeps a seq from being used again after its row is deleted, so ordering by seq remains the
  // order of logging although replays delete entries.
  connection.execute("DROP TABLE IF EXISTS undolog");
  connection.execute("DROP TABLE IF EXISTS undoState");
  connection.execute(
      "CREATE TABLE undolog (\n"
      "  seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
      "  barrierID TEXT NOT NULL,\n"
      "  tableName TEXT NOT NULL,\n"
      "  trackedRowid INTEGER NOT NULL DEFAULT 0,\n"
      "  sql TEXT NOT NULL\n"
      ")");
  // Reconcile and replay both select entries by barrier.
  connection.execute("CREATE INDEX undolog_barrierID ON undolog(barrierID)");

  // The first three are asked again for every row (never deterministic).
  SQLFunctionOptions options;
  options.innocuous = true;
  // The flags are looked up at each call, so a scope such as the withValue in deleteAllRows takes
  // effect on installed triggers at once, without recreating them.
  connection.createFunction("sqliteundo_isActive", 0, options, [](const FunctionArguments&) {
    return DatabaseValue(std::int64_t{isUndoActive.get() ? 1 : 0});
  });
  connection.createFunction("sqliteundo_isReplaying", 0, options, [](const FunctionArguments&) {
    return DatabaseValue(std::int64_t{isUndoReplaying.get() ? 1 : 0});
  });
  // Outside a step this is NULL, which the triggers' WHEN clause tests for.
  connection.createFunction("sqliteundo_barrierID", 0, options, [](const FunctionArguments&) {
    const auto& id = currentBarrierID.get();
    return id ? DatabaseValue(*id) : DatabaseValue();
  });
  // The literal depends on the argument alone, so SQLite may reuse a result.
  SQLFunctionOptions deterministic = options;
  deterministic.deterministic = true;
  connection.createFunction("sqliteundo_quote", 1, deterministic, &quoteFunction);
}

// undoTriggerStatements spells these names out itself, so a change here must be made there too, or
// dropping and finding triggers would miss them.
std::string undoTriggerName(std::string_view table, std::string_view operation) {
  return "_undo_" + std::string(table) + "_" + std::string(operation);
}

namespace {

// The literal of `value` as sqliteundo_quote writes it. Integers and NULLs,
// most of what tables hold, are written by SQL itself, which prints them
// alike: the function is called only for the other kinds, so a statement
// that logs many rows of integers calls none.
std::string quotedValue(const std::string& value) {
  return "CASE typeof(" + value + ") WHEN 'integer' THEN CAST(" + value + " AS TEXT) WHEN 'null' THEN 'NULL' " +
         "ELSE sqliteundo_quote(" + value + ") END";
}

// Each column's name and quoted value of a row, as the reinsertion text
// holds them; `row` is "OLD." in a trigger, empty in a query of the table.
std::string rowValuePieces(std::string_view row, const std::vector<std::string>& columns) {
  std::string pieces;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& c = columns[i];
    if (i > 0) pieces += "\n      || ";
    // Every pair starts with its own TAB, so pieces can be chained directly: column a holding 7
    // adds TAB, a, TAB, 7.
    pieces += "char(9)||'" + c + "'||char(9)||" + quotedValue(std::string(row) + "\"" + c + "\"");
  }
  return pieces;
}

// The logged text that inserts a deleted row again.
std::string reinsertText(std::string_view row, const std::string& table, const std::vector<std::string>& columns) {
  // The delete trigger and deleteAllRows both build their text here, so parse sees one format
  // whichever of them logged the row.
  return "'I'||char(9)||'" + table + "'||char(9)||" + std::string(row) + "rowid\n    || " +
         rowValuePieces(row, columns);
}

}  // namespace

// Each trigger logs the inverse of what it sees: an insert logs "D", an update "U" with the old
// values, a delete "I" with the whole row. The statements are returned in the order insert,
// update, delete, which installUndoTriggers relies on.
std::vector<std::string> undoTriggerStatements(std::string_view tableName, const std::vector<std::string>& columns) {
  const std::string table(tableName);
  // The barrier test also protects the user's statement: a NULL id would break the NOT NULL column
  // of undolog and make that statement fail.
  const std::string when = "WHEN \"sqliteundo_isActive\"() AND \"sqliteundo_barrierID\"() IS NOT NULL\n";
  const std::string logInsert = "  INSERT INTO undolog(barrierID, tableName, trackedRowid, sql)\n";
  const std::string pieceSeparator = "\n      || ";

  // It fires after the insert because SQLite does not define NEW.rowid before it when the rowid is
  // assigned automatically.
  std::string insert = "CREATE TEMPORARY TRIGGER IF NOT EXISTS _undo_" + table + "_insert\n" +
                       "AFTER INSERT ON \"" + table + "\"\n" + when + "BEGIN\n" + logInsert +
                       "  VALUES(\"sqliteundo_barrierID\"(), '" + table + "', NEW.rowid, 'D'||char(9)||'" + table +
                       "'||char(9)||NEW.rowid);\n" + "END";

  std::string changeTest;
  std::string updatePieces;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& c = columns[i];
    if (i > 0) {
      changeTest += " OR ";
      updatePieces += pieceSeparator;
    }
    // IS NOT treats NULL as a value: NULL to 1 is a change and NULL to NULL is none, where <>
    // would yield NULL for both.
    changeTest += "OLD.\"" + c + "\" IS NOT NEW.\"" + c + "\"";
    // An unchanged column adds an empty string. Changing only rating from 2 to 4 in row 5 of
    // photos logs U, photos, 5, rating, 2.
    updatePieces += "CASE WHEN OLD.\"" + c + "\" IS NOT NEW.\"" + c + "\" THEN char(9)||'" + c +
                    "'||char(9)||" + quotedValue("OLD.\"" + c + "\"") + " ELSE '' END";
  }
  const std::string deletePieces = rowValuePieces("OLD.", columns);

  // The change test in WHEN keeps an update that alters nothing from logging an entry without
  // assignments, which could not be turned into a valid UPDATE.
  std::string update = "CREATE TEMPORARY TRIGGER IF NOT EXISTS _undo_" + table + "_update\n" +
                       "AFTER UPDATE ON \"" + table + "\"\n" + when + "  AND (" + changeTest + ")\n" + "BEGIN\n" +
                       logInsert + "  VALUES(\"sqliteundo_barrierID\"(), '" + table + "', OLD.rowid,\n" +
                       "    'U'||char(9)||'" + table + "'||char(9)||OLD.rowid\n" + "    || " + updatePieces + "\n" +
                       "  );\n" + "END";

  // It fires before the delete, so the row's entry precedes those of rows that a cascade then
  // removes. A replay, newest first, inserts those rows before their parent, which the deferred
  // foreign keys in executeUndoEntries permit.
  std::string remove = "CREATE TEMPORARY TRIGGER IF NOT EXISTS _undo_" + table + "_delete\n" +
                       "BEFORE DELETE ON \"" + table + "\"\n" + when + "BEGIN\n" + logInsert +
                       "  VALUES(\"sqliteundo_barrierID\"(), '" + table + "', OLD.rowid,\n    " +
                       reinsertText("OLD.", table, columns) + "\n  );\n" + "END";

  return {std::move(insert), std::move(update), std::move(remove)};
}

std::vector<std::string> tableColumns(Connection& connection, std::string_view table) {
  // table_info leaves out generated columns, which an INSERT could not set anyway.
  auto columns = connection.fetchAll<std::string>("SELECT name FROM pragma_table_info(?)", std::string(table));
  // A table has at least one column, so an empty list means that it does not exist.
  if (columns.empty()) throw DatabaseError(1, "no such table: " + std::string(table));
  return columns;
}

void installUndoTriggers(Connection& connection, std::string_view table) {
  auto statements = undoTriggerStatements(table, tableColumns(connection, table));
  static constexpr const char* operations[] = {"insert", "update", "delete"};
  for (std::size_t i = 0; i < statements.size(); ++i) {
    // The create statements say IF NOT EXISTS, so an old trigger with an outdated column list
    // would stay in place if it were not dropped first. The columns are fixed at installation; a
    // changed table needs its triggers installed again.
    connection.execute("DROP TRIGGER IF EXISTS temp." + undoTriggerName(table, operations[i]));
    connection.execute(statements[i]);
  }
}

// The delete trigger is looked up for all three, since installUndoTriggers creates it last.
bool hasUndoTriggers(Connection& connection, std::string_view table) {
  return connection
      .fetchOne<std::int64_t>("SELECT 1 FROM temp.sqlite_master WHERE type = 'trigger' AND name = ?",
                              undoTriggerName(table, "delete"))
      .has_value();
}

// Tables that already have triggers are left alone and keep them afterwards; only those installed
// here are removed at the end.
void withCapturedTables(Connection& connection, const std::vector<std::string>& tables,
                        const std::function<void()>& operation) {
  std::vector<std::string> installed;
  for (const auto& table : tables) {
    if (hasUndoTriggers(connection, table)) continue;
    // A table listed twice has no triggers yet at this point, so the check above cannot catch the
    // repetition.
    if (std::find(installed.begin(), installed.end(), table) != installed.end()) continue;
    installed.push_back(table);
  }
  // Dropped again whatever happens, so a failed operation leaves no capture
  // behind in a transaction the caller goes on with.
  struct Uninstall {
    Connection& connection;
    const std::vector<std::string>& tables;
    // Errors are swallowed one statement at a time: an exception leaving a destructor would end
    // the program, and one failed drop should not keep the others from running.
    ~Uninstall() {
      for (const auto& table : tables) {
        for (const char* operation : {"insert", "update", "delete"}) {
          try {
            connection.execute("DROP TRIGGER IF EXISTS temp." + undoTriggerName(table, operation));
          } catch (...) {
          }
        }
      }
    }
  } uninstall{connection, installed};
  // The guard exists before the first installation, so a failure halfway removes what was
  // installed; IF EXISTS covers the tables not reached.
  for (const auto& table : installed) installUndoTriggers(connection, table);
  operation();
}

// Empties a table while keeping it undoable. Where possible, one INSERT … SELECT logs all rows and
// the delete then runs without capture, instead of the trigger logging row by row.
void deleteAllRows(Connection& connection, std::string_view tableName) {
  const std::string table(tableName);
  const std::string remove = "DELETE FROM \"" + table + "\"";
  const auto& barrierID = currentBarrierID.get();
  // Without a barrier, with capture inactive or without triggers there is nothing to log, and the
  // plain delete below is enough.
  const bool captures = barrierID && isUndoActive.get() && hasUndoTriggers(connection, table);
  // The per-row capture is switched off for the delete below, so nothing the
  // delete sets off in other tables may need it: no foreign key refers to
  // the table (a cascade would go unlogged) and no trigger of the schema
  // fires on it. Otherwise the rows go one trigger at a time, as always.
  const bool alone =
      captures &&
      !connection
           .fetchOne<std::int64_t>(
               "SELECT 1 FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
               "UNION ALL SELECT 1 FROM sqlite_schema s, pragma_foreign_key_list(s.name) f "
               "WHERE s.type = 'table' AND f.\"table\" = ?1 LIMIT 1",
               table)
           .has_value();
  // The plain delete also serves a captured table that is not alone: its triggers are still active
  // and log each row.
  if (!alone) {
    connection.execute(remove);
    return;
  }
  // The entries the delete trigger would write, in the order it would write
  // them (a whole-table delete visits rows by rowid).
  connection.execute("INSERT INTO undolog(barrierID, tableName, trackedRowid, sql)\n  SELECT ?, '" + table +
                         "', rowid,\n    " + reinsertText("", table, tableColumns(connection, table)) +
                         "\n  FROM \"" + table + "\" ORDER BY rowid",
                     *barrierID);
  // This must follow the insert above, which reads the rows. With the flag off, the delete
  // trigger's WHEN fails, so no row is logged twice; withValue limits that to this one statement.
  isUndoActive.withValue(false, [&] { connection.execute(remove); });
}

}  // namespace pelora
