// A replay runs sets of rows as one statement each: every kind of value
// comes back byte for byte, inserts, deletes and updates of one step undo
// and redo together, a row changed twice keeps both changes in their order,
// and a constraint that only the log's order keeps sends the set back to one
// row at a time.
#include <gtest/gtest.h>

#include <algorithm>

#include "Database/Observation.h"
#include "Logging/Logger.h"
#include "SQLiteUndo/UndoEngine.h"
#include "SQLiteUndo/UndoStack.h"
#include "SQLiteUndo/Undoable.h"
#include "TestSupport/ManualQueue.h"
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

class SetReplay : public ::testing::Test {
 protected:
  // Observed queries re-fetch on `background` and deliver on `main`, both
  // run by hand.
  Database makeDatabase() {
    DatabaseConfiguration configuration;
    configuration.observationExecutor = background.poster();
    auto database = Database::inMemory(configuration);
    database.write([](Connection& c) {
      c.execute("CREATE TABLE kinds (i INTEGER, r REAL, t TEXT, b BLOB, n NUMERIC, u)");
      c.execute("CREATE TABLE looks (name TEXT, shortcut INTEGER UNIQUE)");
    });
    return database;
  }

  void write(const std::string& sql) {
    database.write([&](Connection& c) { c.executeScript(sql); });
  }
  void undoable(const std::string& name, const std::string& sql) {
    withDependencies(
        [&](DependencyValues& values) {
          values.set<UndoEngine>(engine);
          values.set<UndoStack>(stack);
        },
        [&] { pelora::undoable(name, [&] { write(sql); }); });
  }
  // Every row with every value quoted and its storage class.
  static std::string dumpRows(Connection& c, const std::string& table) {
    std::string select = "SELECT rowid";
    for (const auto& column : tableColumns(c, table)) {
      select += " || '|' || quote(\"" + column + "\") || typeof(\"" + column + "\")";
    }
    std::string out;
    for (const auto& row : c.fetchAll<std::string>(select + " FROM \"" + table + "\" ORDER BY rowid")) {
      out += row + "\n";
    }
    return out;
  }
  std::string dump(const std::string& table) {
    return database.read([&](Connection& c) { return dumpRows(c, table); });
  }
  // How many statements the replays so far ran that begin with `prefix`.
  long statements(const std::string& prefix) {
    auto lines = capture.messages("SQLiteUndo", "UndoHistory");
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.starts_with("Executing SQL: " + prefix); });
  }

  void settle() {
    while (background.runAll() + main.runAll() > 0) {
    }
  }

  LogCapture capture;
  testing::ManualQueue background;
  testing::ManualQueue main;
  Database database = makeDatabase();
  UndoEngine engine{database, {"kinds", "looks"}};
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  UndoStack stack = UndoStack::live(manager);
};

constexpr const char* seedKinds =
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1200) "
    "INSERT INTO kinds SELECT CASE WHEN x % 7 = 0 THEN NULL ELSE x * 1000003 END, x / 7.0, "
    "'Photo ''' || x || char(9) || 'tab', CAST(printf('%04x', x) AS BLOB), "
    "CASE x % 3 WHEN 0 THEN '0' || x WHEN 1 THEN x + 0.5 ELSE NULL END, "
    "CASE x % 4 WHEN 0 THEN x WHEN 1 THEN 'text' WHEN 2 THEN X'00FF' ELSE 1e999 END FROM n";

// Two statements over all 1,200 rows: each row changes twice, with the other
// rows' changes between, and which columns change depends on its values.
TEST_F(SetReplay, EveryKindOfValueComesBackThroughAStatementPerColumnList) {
  write(seedKinds);
  auto before = dump("kinds");
  undoable("Edit All",
           "UPDATE kinds SET i = i + 1, t = t || '!', u = NULL;"
           "UPDATE kinds SET r = -r, b = NULL, n = -1, i = i * 2");
  auto after = dump("kinds");
  ASSERT_NE(after, before);

  manager->undo();
  EXPECT_EQ(dump("kinds"), before);
  manager->redo();
  EXPECT_EQ(dump("kinds"), after);
  manager->undo();
  EXPECT_EQ(dump("kinds"), before);
  // 2,400 entries a replay, yet one statement for each list of changed
  // columns of each UPDATE: {i, r, b, n} and, where i is NULL, {r, b, n};
  // {i, t, u} and {t, u}.
  EXPECT_EQ(statements("UPDATE \"kinds\""), 3 * 4);
}

// The same column of every row changed twice: the two changes of a row
// never share a statement, the later one is undone first.
TEST_F(SetReplay, ARowChangedTwiceKeepsBothChangesInTheirOrder) {
  write(seedKinds);
  auto before = dump("kinds");
  undoable("Append Twice", "UPDATE kinds SET t = t || '!'; UPDATE kinds SET t = t || '?'");
  auto after = dump("kinds");
  manager->undo();
  EXPECT_EQ(dump("kinds"), before);
  manager->redo();
  EXPECT_EQ(dump("kinds"), after);
  EXPECT_EQ(statements("UPDATE \"kinds\""), 2 * 2);
}

TEST_F(SetReplay, InsertsDeletesAndUpdatesOfOneStepUndoAndRedoTogether) {
  write(seedKinds);
  auto before = dump("kinds");
  undoable("Replace",
           "DELETE FROM kinds WHERE rowid <= 600;"
           "INSERT INTO kinds (rowid, i, t) VALUES (5, -5, 'reused rowid');"
           "WITH RECURSIVE n(x) AS (SELECT 1301 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
           "INSERT INTO kinds (rowid, i, r, t) SELECT x, x, x / 3.0, 'new ' || x FROM n;"
           "UPDATE kinds SET t = 'changed ' || rowid, b = X'' WHERE rowid > 1100");
  auto after = dump("kinds");

  manager->undo();
  EXPECT_EQ(dump("kinds"), before);
  // The 100 updated old rows in one statement, the 701 inserted and the 600
  // deleted rows in statements of up to 500.
  EXPECT_EQ(statements("UPDATE \"kinds\""), 1);
  EXPECT_EQ(statements("DELETE FROM \"kinds\""), 2);
  EXPECT_EQ(statements("INSERT INTO \"kinds\""), 2);
  manager->redo();
  EXPECT_EQ(dump("kinds"), after);
  manager->undo();
  EXPECT_EQ(dump("kinds"), before);
}

// Y gives up shortcut 1 that Z takes back; grouped by their columns, Z would
// go before Y. The statement breaks the UNIQUE constraint and the set runs
// again one row at a time, in the log's order.
TEST_F(SetReplay, AConstraintOnlyTheLogsOrderKeepsReplaysRowByRow) {
  write("INSERT INTO looks VALUES ('X', 7), ('Y', 2), ('Z', 1)");
  auto before = dump("looks");
  undoable("Shuffle",
           "UPDATE looks SET shortcut = 3 WHERE name = 'Z';"
           "UPDATE looks SET shortcut = 1, name = 'Y2' WHERE name = 'Y';"
           "UPDATE looks SET shortcut = 8 WHERE name = 'X'");
  auto after = dump("looks");

  manager->undo();
  EXPECT_EQ(dump("looks"), before);
  auto lines = capture.messages("SQLiteUndo", "UndoHistory");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Replaying 3 entries one by one: ");
  }));
  manager->redo();
  EXPECT_EQ(dump("looks"), after);
  manager->undo();
  EXPECT_EQ(dump("looks"), before);
  EXPECT_EQ(stack.currentState(), (UndoStackState{{}, {"Shuffle"}}));
}

// A replay is one write, whatever it runs: a query that reads the table
// fetches once after an undo and once after a redo, also when a set had to
// run again row by row.
TEST_F(SetReplay, ObserversSeeOneChangePerUndoAndRedo) {
  write(seedKinds);
  write("INSERT INTO looks VALUES ('X', 7), ('Y', 2), ('Z', 1)");
  struct Case {
    const char* table;
    const char* step;
  };
  const Case cases[] = {
      {"kinds", "UPDATE kinds SET i = i + 1, t = t || '!', u = NULL; UPDATE kinds SET r = -r, i = i * 2"},
      {"looks",
       "UPDATE looks SET shortcut = 3 WHERE name = 'Z'; UPDATE looks SET shortcut = 1, name = 'Y2' WHERE name = 'Y';"
       "UPDATE looks SET shortcut = 8 WHERE name = 'X'"},
  };
  for (const auto& [table, step] : cases) {
    SCOPED_TRACE(table);
    int fetches = 0;
    std::vector<std::string> seen;
    auto token = ValueObservation<std::string>([&, table = std::string(table)](Connection& c) {
                   ++fetches;
                   return dumpRows(c, table);
                 }).start(database, main.poster(), [&](const std::string& rows) { seen.push_back(rows); });
    settle();
    const auto before = dump(table);
    undoable(std::string("Step of ") + table, step);
    settle();
    const auto after = dump(table);
    ASSERT_EQ(fetches, 2);

    manager->undo();
    settle();
    EXPECT_EQ(fetches, 3);
    manager->redo();
    settle();
    EXPECT_EQ(fetches, 4);
    EXPECT_EQ(seen, (std::vector<std::string>{before, after, before, after}));
  }
  auto lines = capture.messages("SQLiteUndo", "UndoHistory");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Replaying 3 entries one by one: ");
  }));
}

}  // namespace
}  // namespace pelora
