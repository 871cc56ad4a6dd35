// The capture triggers and the text form of logged inverses.
#include <gtest/gtest.h>

#include "Database/Database.h"
#include "SQLiteUndo/UndoHistory.h"
#include "SQLiteUndo/UndoLog.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {
namespace {

TEST(UndoTriggers, TextsOfATableWithTwoColumns) {
  auto statements = undoTriggerStatements("t", {"a", "b"});
  // Stops the test here on a wrong count, since the indexing below would otherwise read past the
  // end.
  ASSERT_EQ(statements.size(), 3u);
  // Undoing an insert needs only the rowid, so no column value is logged.
  EXPECT_EQ(statements[0],
            "CREATE TEMPORARY TRIGGER IF NOT EXISTS _undo_t_insert\n"
            "AFTER INSERT ON \"t\"\n"
            "WHEN \"sqliteundo_isActive\"() AND \"sqliteundo_barrierID\"() IS NOT NULL\n"
            "BEGIN\n"
            "  INSERT INTO undolog(barrierID, tableName, trackedRowid, sql)\n"
            "  VALUES(\"sqliteundo_barrierID\"(), 't', NEW.rowid, 'D'||char(9)||'t'||char(9)||NEW.rowid);\n"
            "END");
  // IS NOT treats NULL as an ordinary value. With <> a change from NULL to 5 would compare as
  // NULL, and the column would be missing from the log. The same test appears twice: in the WHEN
  // clause to skip updates that change nothing, and per column to log only what changed.
  EXPECT_EQ(statements[1],
            "CREATE TEMPORARY TRIGGER IF NOT EXISTS _undo_t_update\n"
            "AFTER UPDATE ON \"t\"\n"
            "WHEN \"sqliteundo_isActive\"() AND \"sqliteundo_barrierID\"() IS NOT NULL\n"
            "  AND (OLD.\"a\" IS NOT NEW.\"a\" OR OLD.\"b\" IS NOT NEW.\"b\")\n"
            "BEGIN\n"
            "  INSERT INTO undolog(barrierID, tableName, trackedRowid, sql)\n"
            "  VALUES(\"sqliteundo_barrierID\"(), 't', OLD.rowid,\n"
            "    'U'||char(9)||'t'||char(9)||OLD.rowid\n"
            "    || CASE WHEN OLD.\"a\" IS NOT NEW.\"a\" THEN char(9)||'a'||char(9)||"
            "CASE typeof(OLD.\"a\") WHEN 'integer' THEN CAST(OLD.\"a\" AS TEXT) WHEN 'null' THEN 'NULL' "
            "ELSE sqliteundo_quote(OLD.\"a\") END ELSE '' END\n"
            "      || CASE WHEN OLD.\"b\" IS NOT NEW.\"b\" THEN char(9)||'b'||char(9)||"
            "CASE typeof(OLD.\"b\") WHEN 'integer' THEN CAST(OLD.\"b\" AS TEXT) WHEN 'null' THEN 'NULL' "
            "ELSE sqliteundo_quote(OLD.\"b\") END ELSE '' END\n"
            "  );\n"
            "END");
  // Every column is logged without a condition, because undo has to rebuild the whole row. The
  // trigger runs BEFORE the delete, while the other two run AFTER their change.
  EXPECT_EQ(statements[2],
            "CREATE TEMPORARY TRIGGER IF NOT EXISTS _undo_t_delete\n"
            "BEFORE DELETE ON \"t\"\n"
            "WHEN \"sqliteundo_isActive\"() AND \"sqliteundo_barrierID\"() IS NOT NULL\n"
            "BEGIN\n"
            "  INSERT INTO undolog(barrierID, tableName, trackedRowid, sql)\n"
            "  VALUES(\"sqliteundo_barrierID\"(), 't', OLD.rowid,\n"
            "    'I'||char(9)||'t'||char(9)||OLD.rowid\n"
            "    || char(9)||'a'||char(9)||"
            "CASE typeof(OLD.\"a\") WHEN 'integer' THEN CAST(OLD.\"a\" AS TEXT) WHEN 'null' THEN 'NULL' "
            "ELSE sqliteundo_quote(OLD.\"a\") END\n"
            "      || char(9)||'b'||char(9)||"
            "CASE typeof(OLD.\"b\") WHEN 'integer' THEN CAST(OLD.\"b\" AS TEXT) WHEN 'null' THEN 'NULL' "
            "ELSE sqliteundo_quote(OLD.\"b\") END\n"
            "  );\n"
            "END");
}

TEST(UndoSQL, ParsesAndRendersTheTextForm) {
  struct Case {
    const char* text;
    std::optional<std::string> statement;  // none: the text does not parse
  };
  // The first three texts are refused: one lacks a rowid, one has an unknown kind, and one has the
  // right letter in lower case. In the fourth, the column c has no value field and is left out of
  // the statement. In the last, b has an empty value field, which counts as a value and is
  // rendered as it stands.
  const Case cases[] = {
      {"D\tt", std::nullopt},
      {"X\tt\t1", std::nullopt},
      {"d\tt\t1", std::nullopt},
      {"I\tt\t5\tc", "INSERT INTO \"t\"(rowid) VALUES(5)"},
      {"I\tt\t5\ta\t1\tb\tNULL", "INSERT INTO \"t\"(rowid,\"a\",\"b\") VALUES(5,1,NULL)"},
      {"D\tt\t7", "DELETE FROM \"t\" WHERE rowid=7"},
      {"U\tt\t7\ta\t'x'\tb\t", "UPDATE \"t\" SET \"a\"='x',\"b\"= WHERE rowid=7"},
  };
  for (const auto& c : cases) {
    auto parsed = UndoSQL::parse(c.text);
    // Once this holds and the text has parsed, the expected statement is known to be present, so
    // dereferencing it below is valid.
    ASSERT_EQ(parsed.has_value(), c.statement.has_value()) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(parsed->executableSQL(), *c.statement) << c.text;
    // The valueless column c is absent from the parsed statement, so this text is exempt from the
    // round trip. The other texts that parse must come back byte for byte. The std::string makes
    // this compare characters, not pointers.
    if (std::string(c.text) != "I\tt\t5\tc") {
      EXPECT_EQ(parsed->logText(), c.text);
    }
  }
}

// Each text must parse, as the optional is dereferenced unchecked. The field before the statement
// is 1 for all entries, so the differing rowids in the merged statements come from the texts.
std::vector<UndoLogEntry> entriesOf(const std::vector<std::string>& texts) {
  std::vector<UndoLogEntry> entries;
  for (const auto& text : texts) entries.push_back({0, "B", "t", 1, *UndoSQL::parse(text)});
  return entries;
}

TEST(UndoSQL, MergesNeighboursUpToFiveHundredRows) {
  std::vector<std::string> deletes;
  // One row more than a statement may take: 1 to 500 share the first statement and 501 is left for
  // a second, which uses = in place of IN.
  for (int i = 1; i <= 501; ++i) deletes.push_back("D\tt\t" + std::to_string(i));
  auto statements = mergedUndoStatements(entriesOf(deletes));
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_TRUE(statements[0].starts_with("DELETE FROM \"t\" WHERE rowid IN (1,2,"));
  EXPECT_TRUE(statements[0].ends_with(",500)"));
  EXPECT_EQ(statements[1], "DELETE FROM \"t\" WHERE rowid=501");

  // Only neighbours merge. Row 6 has the same columns as rows 1 and 2 but stays apart, because
  // joining them would move it ahead of the updates between. Row 5 stays apart from 3 and 4
  // because it sets a to 2, not 1.
  EXPECT_EQ(mergedUndoStatements(entriesOf({"I\tt\t1\ta\t1", "I\tt\t2\ta\t2", "U\tt\t3\ta\t1", "U\tt\t4\ta\t1",
                                            "U\tt\t5\ta\t2", "I\tt\t6\ta\t3"})),
            (std::vector<std::string>{"INSERT INTO \"t\"(rowid,\"a\") VALUES(1,1),(2,2)",
                                      "UPDATE \"t\" SET \"a\"=1 WHERE rowid IN (3,4)",
                                      "UPDATE \"t\" SET \"a\"=2 WHERE rowid=5",
                                      "INSERT INTO \"t\"(rowid,\"a\") VALUES(6,3)"}));
}

// A database with the log and the triggers of t(a, b, c, d, e).
class Capture : public ::testing::Test {
 protected:
  // The table comes first, as SQLite refuses a trigger on a missing table. Its columns have no
  // declared type, so values keep the storage class they were inserted with and 1.0 is not turned
  // into 1.
  Capture() {
    database.write([](Connection& c) {
      c.execute("CREATE TABLE t (a, b, c, d, e)");
      recreateUndoLog(c);
      installUndoTriggers(c, "t");
    });
  }
  std::vector<std::string> log() {
    return database.read(
        [](Connection& c) { return c.fetchAll<std::string>("SELECT sql FROM undolog ORDER BY seq"); });
  }
  // Binds the barrier around the write, so that the triggers' barrier condition holds while the
  // statement runs. Every call uses the same barrier, so one replay covers them all.
  void inBarrier(const std::string& sql) {
    currentBarrierID.withValue(std::string(barrier), [&] { database.write([&](Connection& c) { c.execute(sql); }); });
  }
  // Renders each row with value and type, for example a row 1 starting with integer 9 as
  // "1:9integer,". quote() also turns NULL into text; without it the concatenation would itself be
  // NULL. An empty table gives an empty string.
  std::string rows() {
    return database.read([](Connection& c) {
      std::string out;
      c.forEachRow("SELECT rowid, quote(a) || typeof(a), quote(b) || typeof(b), quote(c) || typeof(c), "
                   "quote(d) || typeof(d), quote(e) || typeof(e) FROM t ORDER BY rowid",
                   [&](RowReader& row) {
                     auto [id, a, b, cc, d, e] =
                         row.read<std::int64_t, std::string, std::string, std::string, std::string, std::string>();
                     out += std::to_string(id) + ":" + a + "," + b + "," + cc + "," + d + "," + e + ";";
                   });
      return out;
    });
  }
  // Undo and redo are the same call: replaying a barrier leaves the inverse of what it did in the
  // log, so a second replay reverses the first.
  void replay() {
    database.write([&](Connection& c) { replayBarrier(c, barrier); });
  }

  Database database = Database::inMemory();
  const char* barrier = "00000000-0000-0000-0000-000000000001";
};

TEST_F(Capture, OnlyWritesInsideABarrierWithUndoActiveAreLogged) {
  // Undo is active here but no barrier is set; the next line has a barrier but undo switched off.
  // Each fails one half of the trigger condition.
  database.write([](Connection& c) { c.execute("INSERT INTO t VALUES (1, 2, 3, 4, 5)"); });
  withoutUndo([&] { inBarrier("UPDATE t SET a = 9"); });
  EXPECT_TRUE(log().empty());
  // The row is 9, 2, 3, 4, 5 by now, so only a (9 to 1) and d (4 to 8) change, and only their old
  // values are logged. The second update changes nothing and adds no entry.
  inBarrier("UPDATE t SET a = 1, b = 2, c = 3, d = 8");
  inBarrier("UPDATE t SET a = 1, b = 2");
  EXPECT_EQ(log(), (std::vector<std::string>{"U\tt\t1\ta\t9\td\t4"}));
}

// Integers and NULLs, most of what a table holds, are written into the log
// by SQL itself, as the quote function writes them: a delete or an update
// of many such rows calls no function per value. Other kinds still go
// through it.
TEST_F(Capture, IntegersAndNullsAreLoggedWithoutCallingTheQuoteFunction) {
  // Shared, because the registered function keeps its own copy of the pointer after the write
  // closure has ended.
  auto calls = std::make_shared<int>(0);
  database.write([calls](Connection& c) {
    c.execute("INSERT INTO t VALUES (9223372036854775807, -9223372036854775808, NULL, 0, -1)");
    SQLFunctionOptions options;
    options.deterministic = true;
    // Takes the place of the function the triggers call by this name. The fixed result marks in
    // the log where a value went through it.
    c.createFunction("sqliteundo_quote", 1, options, [calls](const FunctionArguments&) {
      ++*calls;
      return DatabaseValue(std::string("'quoted'"));
    });
  });
  inBarrier("UPDATE t SET c = 5, d = NULL");
  // The same rule is checked for deleteAllRows, which must log integers and NULLs without the
  // function as well.
  currentBarrierID.withValue(std::string(barrier),
                             [&] { database.write([](Connection& c) { deleteAllRows(c, "t"); }); });
  database.write([](Connection& c) { c.execute("INSERT INTO t VALUES ('text', 2, 3, 4, 5)"); });
  inBarrier("DELETE FROM t");
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "U\tt\t1\tc\tNULL\td\t0",
                       "I\tt\t1\ta\t9223372036854775807\tb\t-9223372036854775808\tc\t5\td\tNULL\te\t-1",
                       "I\tt\t1\ta\t'quoted'\tb\t2\tc\t3\td\t4\te\t5",
                   }));
  // Of all the logged values only 'text' is neither an integer nor NULL.
  EXPECT_EQ(*calls, 1);
}

TEST_F(Capture, AwkwardValuesComeBackExactlyAfterDeleteAndUndo) {
  database.write([](Connection& c) {
    // Tabs separate the fields of a log entry, so a tab or line break inside a value must not be
    // taken for the end of it. The empty blob here, the empty text in the next row and NULL must
    // also stay distinct.
    c.execute("INSERT INTO t VALUES (NULL, 'O''Brien', 'tab\there' || char(10) || 'line', X'00FF', X'')");
    // 1e999 is too large for a double and is stored as infinity, which has no plain numeric
    // literal to write back.
    c.execute("INSERT INTO t VALUES ('', 1e999, -1e999, 9223372036854775807, 0.1)");
    c.execute("INSERT INTO t VALUES (1.0, -0.0, 'a''\t''b', 2.5e-300, -9223372036854775808)");
  });
  auto before = rows();
  inBarrier("DELETE FROM t");
  EXPECT_EQ(rows(), "");
  replay();
  EXPECT_EQ(rows(), before);
  replay();  // the redo deletes them again
  EXPECT_EQ(rows(), "");
}

// Text is kept as its bytes: a name that is not UTF-8 and a text holding a
// NUL come back byte for byte (quote() would end the literal at the NUL).
TEST_F(Capture, TextBytesComeBackExactlyAfterDeleteAndUndo) {
  database.write([](Connection& c) {
    // X'43E9' ends in a lead byte with nothing after it, and X'610062' is a, NUL, b.
    c.execute("INSERT INTO t VALUES (CAST(X'43E9' AS TEXT), CAST(X'610062' AS TEXT), CAST(X'00' AS TEXT), 1, 2)");
  });
  // hex() shows every byte, whereas rows() relies on quote() and would miss whatever follows a
  // NUL.
  auto bytes = [&] {
    return database.read([](Connection& c) {
      return c.fetchAll<std::string>(
          "SELECT hex(a) || typeof(a) || ' ' || hex(b) || typeof(b) || ' ' || hex(c) || typeof(c) FROM t");
    });
  };
  auto before = bytes();
  inBarrier("DELETE FROM t");
  replay();
  EXPECT_EQ(bytes(), before);
}

// A whole-table delete by deleteAllRows logs what the delete trigger logs,
// entry for entry, so that undo and redo cannot tell the two apart.
TEST_F(Capture, DeletingAllRowsLogsWhatTheDeleteTriggerLogs) {
  // Leaves rowids 2 and 3, since the last insert takes the highest rowid plus one. The gap shows
  // whether real rowids are logged.
  auto fill = [](Connection& c) {
    c.execute("INSERT INTO t VALUES (NULL, 'O''Brien', 'tab\there', X'00FF', 1e999)");
    c.execute("INSERT INTO t VALUES (1.0, -0.0, CAST(X'610062' AS TEXT), 2.5e-300, -9223372036854775808)");
    c.execute("DELETE FROM t WHERE rowid = 1");
    c.execute("INSERT INTO t VALUES (3, 4, 5, 6, 7)");
  };
  auto entries = [&] {
    return database.read([](Connection& c) {
      return c.fetchAll<std::string>("SELECT barrierID || '|' || tableName || '|' || trackedRowid || '|' || sql "
                                     "FROM undolog ORDER BY seq");
    });
  };
  database.write(fill);
  inBarrier("DELETE FROM t");
  const auto byTrigger = entries();
  // Emptying t makes rowids start at 1 again, so the second fill produces the same rowids and the
  // two logs can be compared.
  database.write([](Connection& c) {
    c.execute("DELETE FROM undolog");
    c.execute("DELETE FROM t");
  });
  database.write(fill);
  const auto before = rows();
  currentBarrierID.withValue(std::string(barrier),
                             [&] { database.write([](Connection& c) { deleteAllRows(c, "t"); }); });
  // Without this, two empty logs would compare equal and prove nothing.
  ASSERT_EQ(byTrigger.size(), 2u);
  EXPECT_EQ(entries(), byTrigger);
  EXPECT_EQ(rows(), "");
  replay();
  EXPECT_EQ(rows(), before);
  replay();  // the redo deletes them again
  EXPECT_EQ(rows(), "");

  // Outside a barrier the rows go and nothing is logged.
  database.write([&](Connection& c) {
    // The replays left entries in the log; they are cleared so that the final check sees only what
    // this write adds.
    c.execute("DELETE FROM undolog");
    fill(c);
    deleteAllRows(c, "t");
  });
  EXPECT_EQ(rows(), "");
  EXPECT_TRUE(log().empty());
}

// A table that a foreign key refers to is deleted row by row, so that the
// rows its cascade deletes elsewhere are logged too and come back on undo.
TEST_F(Capture, DeletingAllRowsOfAReferencedTableLogsItsCascade) {
  database.write([](Connection& c) {
    c.execute("PRAGMA foreign_keys = ON");
    c.execute("CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT)");
    c.execute("CREATE TABLE child (parentId INTEGER REFERENCES parent(id) ON DELETE CASCADE, name TEXT)");
    // Both tables need triggers: the cascade's deletes on child are captured by child's own delete
    // trigger.
    installUndoTriggers(c, "parent");
    installUndoTriggers(c, "child");
    c.execute("INSERT INTO parent VALUES (1, 'one'), (2, 'two')");
    c.execute("INSERT INTO child VALUES (1, 'x'), (2, 'y')");
  });
  const auto contents = [&] {
    return database.read([](Connection& c) {
      return c.fetchAll<std::string>(
          "SELECT id || name FROM parent UNION ALL SELECT parentId || name FROM child ORDER BY 1");
    });
  };
  const auto before = contents();
  currentBarrierID.withValue(std::string(barrier),
                             [&] { database.write([](Connection& c) { deleteAllRows(c, "parent"); }); });
  // If foreign keys were not enforced, the child rows would simply stay, and the comparison after
  // replay would pass without any cascade.
  ASSERT_TRUE(contents().empty()) << "the cascade did not run";
  replay();
  EXPECT_EQ(contents(), before);
}

TEST_F(Capture, ReplayDoesNotLogOutsideItsBarrierAndFailsAsAWhole) {
  database.write([](Connection& c) {
    // The index provides the failure: undo re-inserts row 1 with a = 1, which row 2 holds after
    // the update below.
    c.execute("CREATE UNIQUE INDEX t_a ON t(a)");
    c.execute("INSERT INTO t (a) VALUES (1), (2)");
  });
  inBarrier("DELETE FROM t WHERE a = 1");
  database.write([](Connection& c) { c.execute("UPDATE t SET a = 1"); });  // outside: undo now collides
  auto before = rows();
  auto logBefore = log();
  EXPECT_THROW(replay(), DatabaseError);
  // A failed replay must leave both the rows and the log as they were, so nothing of the barrier
  // is lost.
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(log(), logBefore);
}

}  // namespace
}  // namespace pelora
