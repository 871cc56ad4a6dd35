/*
 * Covers Connection against real SQLite databases, in memory where that is enough and in temporary
 * files where a second connection, an attached schema or another process is involved. The tests go
 * from preparing and binding statements, through errors, SQL functions, savepoints and change
 * tracking, to attaching, backup and opening files that others hold. The connection caches
 * statements by their SQL text, so several tests repeat a text to reach a reused statement. The
 * last tests fork child processes, so that a blocked open is bounded in time or a second program
 * can hold the file.
 */
#include "Database/Connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <stdexcept>

#include "TestSupport/FileModes.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using ::testing::HasSubstr;

std::unique_ptr<Connection> connectionsInMemory() { return Connection::open(":memory:"); }

TEST(Connection, PrepareTakesExactlyOneStatement) {
  struct Case {
    const char* sql;
    bool accepted;
  };
  // Only whitespace, comments and stray semicolons may follow the first statement. SQLite takes
  // the end of the input as the end of an open block comment, so the unterminated one is accepted
  // too.
  const Case cases[] = {
      {"SELECT 1", true},
      {"SELECT 1;", true},
      {"SELECT 1; -- trailing comment\n /* and another */ ;\n", true},
      {"SELECT 1 /* unterminated comment", true},
      {"SELECT 1; SELECT 2", false},
      {"SELECT 1; garbage", false},
      {"", false},
      {"  -- only a comment", false},
  };
  auto connection = connectionsInMemory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    if (c.accepted) {
      EXPECT_NO_THROW(connection->prepare(c.sql));
    } else {
      try {
        connection->prepare(c.sql);
        ADD_FAILURE() << "accepted";
      } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_MISUSE);
        EXPECT_EQ(error.sql(), c.sql);
      }
    }
  }
}

TEST(Connection, BindsEveryStorageClassByIndex) {
  auto connection = connectionsInMemory();
  connection->execute("CREATE TABLE t (v)");
  const Blob bytes{0, 1, 255};
  connection->execute("INSERT INTO t VALUES (?)", std::int64_t{1} << 40);
  connection->execute("INSERT INTO t VALUES (?)", 2.5);
  connection->execute("INSERT INTO t VALUES (?)", std::string("tëxt"));
  connection->execute("INSERT INTO t VALUES (?)", bytes);
  connection->execute("INSERT INTO t VALUES (?)", Blob{});
  connection->execute("INSERT INTO t VALUES (?)", nullptr);
  connection->execute("INSERT INTO t VALUES (?)", std::optional<int>());
  connection->execute("INSERT INTO t VALUES (?)", true);

  // Ordering by rowid gives the rows in the order of the inserts above, so rows[i] belongs to
  // insert number i, counted from 0.
  auto rows = connection->fetchAll<std::tuple<std::string, DatabaseValue>>(
      "SELECT typeof(v), v FROM t ORDER BY rowid");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], std::make_tuple("integer", DatabaseValue(std::int64_t{1} << 40)));
  EXPECT_EQ(rows[1], std::make_tuple("real", DatabaseValue(2.5)));
  EXPECT_EQ(rows[2], std::make_tuple("text", DatabaseValue("tëxt")));
  EXPECT_EQ(rows[3], std::make_tuple("blob", DatabaseValue(bytes)));
  // An empty buffer is a zero-length BLOB, never NULL.
  EXPECT_EQ(rows[4], std::make_tuple("blob", DatabaseValue(Blob{})));
  EXPECT_EQ(rows[5], std::make_tuple("null", DatabaseValue()));
  EXPECT_EQ(rows[6], std::make_tuple("null", DatabaseValue()));
  EXPECT_EQ(rows[7], std::make_tuple("integer", DatabaseValue(1)));
}

TEST(Connection, RejectsWrongArgumentsAndIndexes) {
  auto connection = connectionsInMemory();
  connection->execute("CREATE TABLE t (a, b)");
  try {
    connection->execute("INSERT INTO t VALUES (?, ?)", 1);
    ADD_FAILURE() << "accepted one argument for two parameters";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.resultCode(), SQLITE_MISUSE);
    EXPECT_THAT(error.message(), HasSubstr("expected 2, got 1"));
  }
  auto statement = connection->prepare("INSERT INTO t VALUES (?, ?)");
  try {
    // Parameter indexes start at 1, so 3 is the first one past the two question marks.
    statement.bind(3, 1);
    ADD_FAILURE() << "bound index 3";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.resultCode(), SQLITE_RANGE);
  }
  // 2^63 is one more than the largest signed 64-bit integer, the widest that SQLite stores.
  EXPECT_THROW(statement.bind(1, std::uint64_t{1} << 63), DatabaseError);
  EXPECT_EQ(connection->fetchOne<int>("SELECT count(*) FROM t"), 0);
}

TEST(Connection, ErrorsCarryTheExtendedCodeTheMessageAndTheSQL) {
  auto connection = connectionsInMemory();
  connection->execute("CREATE TABLE t (a UNIQUE)");
  connection->execute("INSERT INTO t VALUES (1)");
  try {
    connection->execute("INSERT INTO t VALUES (?)", 1);
    FAIL() << "duplicate accepted";
  } catch (const DatabaseError& error) {
    // The extended code holds the primary one in its low byte: 2067 & 0xff is 19,
    // SQLITE_CONSTRAINT.
    EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
    EXPECT_EQ(error.message(), "UNIQUE constraint failed: t.a");
    EXPECT_EQ(error.sql(), "INSERT INTO t VALUES (?)");
    EXPECT_THAT(error.what(), HasSubstr("UNIQUE constraint failed: t.a"));
  }
  try {
    connection->prepare("SELECT * FROM missing");
    FAIL() << "prepared";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.resultCode(), SQLITE_ERROR);
    EXPECT_EQ(error.message(), "no such table: missing");
  }
  // The failed statement was reset: its cached copy runs again.
  EXPECT_NO_THROW(connection->execute("INSERT INTO t VALUES (?)", 2));
}

TEST(Connection, ReturningGivesTheWrittenRow) {
  auto connection = connectionsInMemory();
  connection->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
  // An INSERT with RETURNING steps like a query, so fetchOne can run it. SQLite makes all the
  // changes before it hands out the first row.
  auto row = connection->fetchOne<std::tuple<std::int64_t, std::string>>(
      "INSERT INTO t (name) VALUES (?) RETURNING id, upper(name)", "a");
  EXPECT_EQ(row, std::make_tuple(std::int64_t{1}, std::string("A")));
  EXPECT_EQ(connection->fetchOne<int>("SELECT count(*) FROM t"), 1);
}

TEST(Connection, SQLFunctionsReceiveArgumentsAndUserData) {
  auto connection = connectionsInMemory();
  int calls = 0;
  // An argument count of -1 registers the function for any number of arguments, which the single
  // call below uses with five.
  connection->createFunction("describe", -1, {.deterministic = true},
                             [&calls](const FunctionArguments& arguments) -> DatabaseValue {
                               ++calls;
                               std::string text;
                               for (int i = 0; i < arguments.count(); ++i) {
                                 text += storageClassName(arguments.storageClass(i));
                                 text += ' ';
                               }
                               return text;
                             });
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT describe(1, 2.0, 'x', x'00', NULL)"),
            "INTEGER REAL TEXT BLOB NULL ");
  EXPECT_EQ(calls, 1);
  connection->createFunction("twice", 1, {.deterministic = true, .innocuous = true},
                             [](const FunctionArguments& arguments) -> DatabaseValue {
                               if (arguments.isNull(0)) return nullptr;
                               return arguments.integer(0) * 2;
                             });
  EXPECT_EQ(connection->fetchOne<int>("SELECT twice(21)"), 42);
  EXPECT_EQ(connection->fetchOne<DatabaseValue>("SELECT twice(NULL)"), DatabaseValue());
}

TEST(Connection, FunctionFlagsReachSQLite) {
  auto connection = connectionsInMemory();
  // One body serves under three sets of flags, so a difference in what SQLite allows can come only
  // from the flags.
  auto identity = [](const FunctionArguments& arguments) { return arguments.value(0); };
  connection->createFunction("stable", 1, {.deterministic = true}, identity);
  connection->createFunction("volatile", 1, {}, identity);
  connection->createFunction("direct", 1, {.deterministic = true, .directOnly = true}, identity);
  connection->execute("CREATE TABLE t (a)");
  // Only deterministic functions may index expressions.
  EXPECT_NO_THROW(connection->execute("CREATE INDEX good ON t (stable(a))"));
  EXPECT_THROW(connection->execute("CREATE INDEX bad ON t (volatile(a))"), DatabaseError);
  // A direct-only function cannot run from the schema.
  connection->execute("CREATE VIEW v AS SELECT direct(a) FROM t");
  // Creating the view succeeds; SQLite refuses the function when a query uses the view.
  EXPECT_THROW(connection->fetchAll<DatabaseValue>("SELECT * FROM v"), DatabaseError);
  EXPECT_EQ(connection->fetchOne<int>("SELECT direct(7)"), 7);
}

TEST(Connection, AFunctionsExceptionBecomesTheStatementsError) {
  auto connection = connectionsInMemory();
  connection->createFunction("fails", 0, {}, [](const FunctionArguments&) -> DatabaseValue {
    throw std::runtime_error("The barrier is not open");
  });
  // A DatabaseError thrown inside a function keeps its own result code, while the runtime_error
  // above is checked for its message alone.
  connection->createFunction("misuses", 0, {}, [](const FunctionArguments&) -> DatabaseValue {
    throw DatabaseError(SQLITE_CONSTRAINT_CHECK, "Not allowed here");
  });
  try {
    connection->fetchOne<int>("SELECT fails()");
    FAIL() << "no error";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.message(), "The barrier is not open");
    EXPECT_EQ(error.sql(), "SELECT fails()");
  }
  try {
    connection->fetchOne<int>("SELECT misuses()");
    FAIL() << "no error";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.message(), "Not allowed here");
    EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_CHECK);
  }
}

TEST(Connection, UUIDFunctionGivesLowerCaseVersion4Text) {
  auto connection = connectionsInMemory();
  // With ON CONFLICT REPLACE, a NULL given to a NOT NULL column is replaced by the column's
  // default, so the explicit NULL ids below call uuid() once per row.
  connection->execute(
      "CREATE TABLE t (id TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()), n)");
  for (int i = 0; i < 50; ++i) connection->execute("INSERT INTO t (id, n) VALUES (NULL, ?)", i);
  auto ids = connection->fetchAll<std::string>("SELECT id FROM t");
  // The 4 opening the third group is the version, and the 8, 9, a or b opening the fourth is the
  // variant, whose top two bits are 10.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const auto& id : ids) EXPECT_TRUE(std::regex_match(id, form)) << id;
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 50u);
}

TEST(Connection, SavepointsRollBackOnlyTheirOwnWorkAndRethrowTheSameError) {
  auto connection = connectionsInMemory();
  connection->execute("CREATE TABLE t (a)");
  const std::runtime_error failure("inner failed");
  // Row 1 is written directly, row 2 is undone with the savepoint that throws, and row 3 passes
  // through two nested savepoints. The exception is caught inside the transaction's body, so the
  // transaction itself commits and leaves 1 and 3.
  connection->inTransaction(TransactionKind::immediate, [&](Connection& c) {
    c.execute("INSERT INTO t VALUES (1)");
    try {
      c.inSavepoint([&](Connection& inner) {
        inner.execute("INSERT INTO t VALUES (2)");
        throw failure;
      });
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "inner failed");
    }
    // The inner savepoint ends while the outer one is still open, so finishing one must not
    // release or undo the other.
    c.inSavepoint([](Connection& inner) {
      inner.inSavepoint([](Connection& innermost) { innermost.execute("INSERT INTO t VALUES (3)"); });
    });
  });
  EXPECT_EQ(connection->fetchAll<int>("SELECT a FROM t ORDER BY a"), (std::vector<int>{1, 3}));
  EXPECT_FALSE(connection->isInsideTransaction());
}

TEST(Connection, CachedStatementsServeNestedUseOfTheSameSQL) {
  auto connection = connectionsInMemory();
  connection->executeScript("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2), (3);");
  std::vector<int> sums;
  connection->forEachRow("SELECT a FROM t ORDER BY a", [&](RowReader& row) {
    auto [a] = row.read<int>();
    // The same SQL while the outer statement is still stepping.
    auto all = connection->fetchAll<int>("SELECT a FROM t ORDER BY a");
    // The inner query sees all three rows on each turn, so the sums are 1 + 3, 2 + 3 and 3 + 3.
    // Sharing one statement would lose the outer loop's position.
    sums.push_back(a + static_cast<int>(all.size()));
  });
  EXPECT_EQ(sums, (std::vector<int>{4, 5, 6}));
}

TEST(Connection, ExecuteScriptRunsEveryStatementAndNamesTheFailingOne) {
  auto connection = connectionsInMemory();
  connection->executeScript(
      "CREATE TABLE t (a); -- comment\nINSERT INTO t VALUES (1);\n\nINSERT INTO t VALUES (2)");
  EXPECT_EQ(connection->fetchOne<int>("SELECT sum(a) FROM t"), 3);
  try {
    connection->executeScript("INSERT INTO t VALUES (3); INSERT INTO nowhere VALUES (4);");
    FAIL() << "no error";
  } catch (const DatabaseError& error) {
    // The text starts right after the semicolon of the statement before it, hence the leading
    // space.
    EXPECT_EQ(error.sql(), " INSERT INTO nowhere VALUES (4);");
  }
  // The script is not wrapped in a transaction: the 3 inserted before the failure stays, and 1 + 2
  // + 3 is 6.
  EXPECT_EQ(connection->fetchOne<int>("SELECT sum(a) FROM t"), 6);
}

TEST(Connection, TemporaryTablesAndTriggersBelongToTheConnection) {
  testing::TemporaryDirectory directory;
  auto path = (directory.path() / "db.sqlite").string();
  auto first = Connection::open(path);
  first->execute("CREATE TABLE t (a)");
  first->executeScript(
      "CREATE TEMPORARY TABLE log (a);"
      "CREATE TEMPORARY TRIGGER IF NOT EXISTS logInsert AFTER INSERT ON t "
      "BEGIN INSERT INTO log VALUES (NEW.a); END;");
  first->execute("INSERT INTO t VALUES (5)");
  EXPECT_EQ(first->fetchAll<int>("SELECT a FROM log"), (std::vector<int>{5}));
  auto second = Connection::open(path);
  second->execute("INSERT INTO t VALUES (6)");
  // The temporary trigger belongs to first, so a row that second inserts into the shared table t
  // is not logged.
  EXPECT_EQ(first->fetchAll<int>("SELECT a FROM log"), (std::vector<int>{5}));
  EXPECT_THROW(second->fetchAll<int>("SELECT a FROM log"), DatabaseError);
}

// DELETE without WHERE must go row by row (so that the update hook sees it),
// and DROP must still drop: the authorizer must tell them apart.
TEST(Connection, BareDeletesAreTrackedAndDropsStillDrop) {
  auto connection = connectionsInMemory();
  connection->startTrackingChanges();
  connection->executeScript(
      "CREATE TABLE t (a); CREATE TABLE u (a); CREATE VIEW v AS SELECT a FROM t;"
      "CREATE VIRTUAL TABLE f USING fts5(a); CREATE TEMP TABLE x (a);"
      "INSERT INTO t VALUES (1), (2);");
  // Empties the set, so that what the setup wrote is not counted with the DELETE.
  connection->takeCommittedChanges();
  connection->execute("DELETE FROM t");
  EXPECT_EQ(connection->changesCount(), 2);
  EXPECT_EQ(connection->takeCommittedChanges(), (TableSet{"t"}));

  // One of each kind: view, table, virtual table and temporary table. SQLite asks the authorizer
  // about a delete on the object during a DROP as well, which is why the two have to be told
  // apart.
  connection->executeScript("DROP VIEW v; DROP TABLE u; DROP TABLE f; DROP TABLE x;");
  for (int round = 0; round < 2; ++round) {
    // A cached DROP re-prepared after the schema changed.
    connection->execute("CREATE TABLE w (a)");
    connection->execute("INSERT INTO w VALUES (1)");
    connection->execute("DROP TABLE IF EXISTS w");
  }
  // Dropping f also removes the shadow tables that FTS5 keeps in the schema, so t is the sole name
  // left.
  EXPECT_EQ(connection->fetchAll<std::string>(
                "SELECT name FROM sqlite_master UNION ALL SELECT name FROM sqlite_temp_master"),
            (std::vector<std::string>{"t"}));
}

TEST(Connection, TracksTablesChangedByCommittedTransactionsOnly) {
  auto connection = connectionsInMemory();
  connection->startTrackingChanges();
  connection->executeScript(
      "PRAGMA foreign_keys = ON;"
      "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
      "CREATE TABLE child (parentId REFERENCES parent ON DELETE CASCADE);"
      "CREATE TABLE audit (n);"
      "CREATE TRIGGER parentAudit AFTER INSERT ON parent BEGIN INSERT INTO audit VALUES (1); END;");
  EXPECT_TRUE(connection->takeCommittedChanges().empty());

  connection->execute("INSERT INTO Parent VALUES (1)");  // trigger writes audit
  connection->execute("INSERT INTO child VALUES (1)");
  // The two inserts commit separately and add up in one set until it is taken.
  EXPECT_EQ(connection->takeCommittedChanges(), (TableSet{"parent", "audit", "child"}));

  connection->beginTransaction();
  connection->execute("INSERT INTO audit VALUES (2)");
  connection->rollback();
  EXPECT_TRUE(connection->takeCommittedChanges().empty());

  connection->execute("DELETE FROM parent");  // cascades to child
  // audit is not in the set, since parentAudit fires on inserts only.
  EXPECT_EQ(connection->takeCommittedChanges(), (TableSet{"parent", "child"}));
}

// An autocommit statement left before its end (RETURNING read for its first
// row) commits when it is reset, with no step after it.
TEST(Connection, TracksAChangeCommittedWhenAnUnfinishedStatementIsReset) {
  auto connection = connectionsInMemory();
  connection->startTrackingChanges();
  connection->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, a)");
  EXPECT_EQ(connection->fetchOne<std::int64_t>("INSERT INTO t (a) VALUES (1) RETURNING id"), 1);
  EXPECT_EQ(connection->takeCommittedChanges(), (TableSet{"t"}));
}

TEST(Connection, AttachQuotesTheSchemaNameAndBindsThePath) {
  testing::TemporaryDirectory directory;
  // Both kinds of quote are in the name: either could end an SQL string or identifier early if the
  // path were pasted into the ATTACH statement.
  auto path = (directory.path() / "it's \"odd\".sqlite").string();
  Connection::open(path)->execute("CREATE TABLE items (a)");
  auto connection = connectionsInMemory();
  connection->attach(path, "pro\"ject");
  connection->execute("INSERT INTO \"pro\"\"ject\".items VALUES (1)");
  // Without a schema name SQLite searches the attached databases too, so items is found here and
  // no longer after the detach.
  EXPECT_EQ(connection->fetchOne<int>("SELECT count(*) FROM items"), 1);
  connection->detach("pro\"ject");
  EXPECT_THROW(connection->fetchOne<int>("SELECT count(*) FROM items"), DatabaseError);
  EXPECT_EQ(Connection::open(path)->fetchOne<int>("SELECT count(*) FROM items"), 1);
}

// SQLite keeps a trigger's table name as the trigger's text spelled it, and
// names match whatever their letter case: a trigger on the detached schema's
// table goes however it spells it, and one on a main or temp table of the
// same name stays however that table is spelled.
TEST(Connection, DetachDropsTheTemporaryTriggersOfTheSchemasTablesWhateverTheirLetterCase) {
  testing::TemporaryDirectory directory;
  auto path = (directory.path() / "project.sqlite").string();
  Connection::open(path)->executeScript(
      "CREATE TABLE Items (name TEXT, stamped INTEGER); CREATE TABLE notes (a); CREATE TABLE scratch (a);");
  auto connection = connectionsInMemory();
  // These share their names, apart from letter case, with tables in the file to be attached, so a
  // detach that went by the table name alone would drop their triggers as well.
  connection->executeScript(
      "CREATE TABLE Notes (a, stamped INTEGER); CREATE TEMPORARY TABLE Scratch (a, stamped INTEGER);");
  // Runs once before the detach and again after the second attach. Because of IF NOT EXISTS, a
  // trigger left over from the first time would make the second run do nothing.
  const std::string onItems =
      "CREATE TEMPORARY TRIGGER IF NOT EXISTS onItems AFTER INSERT ON project.ITEMS "
      "BEGIN UPDATE items SET stamped = 1 WHERE rowid = NEW.rowid; END";
  connection->attach(path, "project");
  connection->executeScript(
      onItems + ";"
      "CREATE TEMPORARY TRIGGER onMainNotes AFTER INSERT ON main.notes "
      "BEGIN UPDATE notes SET stamped = 1 WHERE rowid = NEW.rowid; END;"
      "CREATE TEMPORARY TRIGGER onTempScratch AFTER INSERT ON temp.scratch "
      "BEGIN UPDATE scratch SET stamped = 1 WHERE rowid = NEW.rowid; END;");

  connection->detach("project");
  EXPECT_EQ(connection->fetchAll<std::string>(
                "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' ORDER BY name"),
            (std::vector<std::string>{"onMainNotes", "onTempScratch"}));
  connection->executeScript("INSERT INTO main.notes (a) VALUES (1); INSERT INTO temp.scratch (a) VALUES (1);");
  EXPECT_EQ(connection->fetchOne<int>("SELECT stamped FROM main.notes"), 1);
  EXPECT_EQ(connection->fetchOne<int>("SELECT stamped FROM temp.scratch"), 1);

  connection->attach(path, "project");
  connection->execute(onItems);
  connection->execute("INSERT INTO project.items (name) VALUES ('a')");
  EXPECT_EQ(connection->fetchOne<int>("SELECT stamped FROM project.items"), 1);
}

// A schema still read (here by a statement left before its end) cannot be
// detached; it stays attached with its triggers, which still fire.
TEST(Connection, ADetachThatFailsKeepsTheSchemasTemporaryTriggers) {
  testing::TemporaryDirectory directory;
  auto path = (directory.path() / "project.sqlite").string();
  Connection::open(path)->executeScript(
      "CREATE TABLE items (name TEXT, stamped INTEGER); INSERT INTO items (name) VALUES ('a'), ('b');");
  auto connection = connectionsInMemory();
  connection->attach(path, "project");
  connection->execute(
      "CREATE TEMPORARY TRIGGER onItems AFTER INSERT ON project.items "
      "BEGIN UPDATE items SET stamped = 1 WHERE rowid = NEW.rowid; END");
  {
    // Two rows match and one step reads the first, so the statement still holds its read on the
    // schema. Leaving the block destroys it, after which the detach below succeeds.
    Statement reading = connection->prepare("SELECT name FROM project.items");
    ASSERT_TRUE(reading.step());
    EXPECT_THROW(connection->detach("project"), DatabaseError);
  }
  // The failed detach must not have dropped the trigger on its way: the new row gets stamped.
  connection->execute("INSERT INTO project.items (name) VALUES ('c')");
  EXPECT_EQ(connection->fetchOne<int>("SELECT stamped FROM project.items WHERE name = 'c'"), 1);
  connection->detach("project");
  EXPECT_EQ(connection->fetchOne<int>("SELECT count(*) FROM temp.sqlite_master WHERE type = 'trigger'"), 0);
}

TEST(Connection, BackupCopiesTheWholeDatabase) {
  auto source = connectionsInMemory();
  source->executeScript("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2);");
  auto destination = connectionsInMemory();
  destination->executeScript("CREATE TABLE old (a);");
  Connection::backup(*source, *destination);
  EXPECT_EQ(destination->fetchAll<std::string>("SELECT name FROM sqlite_master"),
            (std::vector<std::string>{"t"}));
  EXPECT_EQ(destination->fetchOne<int>("SELECT sum(a) FROM t"), 3);
  EXPECT_THROW(Connection::backup(*source, *source), DatabaseError);
}


// Runs `body` in a child copy of this process that is ended after 20 s, so
// that an open that waits for ever fails the test instead of holding it:
// the child's exit status, or 100 and more for the signal that ended it.
int inChildWithinItsBound(const std::function<int()>& body) {
  // An exit status keeps eight bits, and values from 100 up stand for signals, so body has to
  // return less than 100. A child ended by the alarm gives 100 + 14 = 114. The child leaves
  // through _exit, which skips the exit handlers and buffered output copied from the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// 0 when opening the database at `path` and reading its schema fails with
// a database error, 1 when it succeeds.
int openingFails(const std::string& path) {
  try {
    auto connection = Connection::open(path);
    // SQLite puts off reading the file until a statement needs it, so open alone may succeed; this
    // query makes it read the schema.
    connection->fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master");
    return 1;
  } catch (const DatabaseError&) {
    return 0;
  }
}

// A FIFO nobody writes to waits for its other end when opened, and its
// reads wait as well: in place of a database, of its -wal or of its -shm it
// fails the opening at once instead.
TEST(Connection, AFIFOInPlaceOfADatabaseOrItsLogOrItsIndexFailsTheOpeningAtOnce) {
  namespace fs = std::filesystem;
  for (const std::string side : {"", "-wal", "-shm"}) {
    SCOPED_TRACE("FIFO at the database" + side);
    testing::TemporaryDirectory folder;
    const std::string path = (folder.path() / "Photos.sqlite").string();
    // The log and index matter when the database is in WAL mode, so a real one is made first. The
    // connection closes at the end of the block, where SQLite removes -wal and -shm as the last
    // user leaves; mkfifo needs the name to be free.
    if (!side.empty()) {
      auto connection = Connection::open(path);
      connection->fetchOne<std::string>("PRAGMA journal_mode = WAL");
      connection->execute("CREATE TABLE photos (id INTEGER PRIMARY KEY)");
    }
    ASSERT_EQ(::mkfifo((path + side).c_str(), 0600), 0);
    EXPECT_EQ(inChildWithinItsBound([&] { return openingFails(path); }), 0);
    // The refused opening must also leave the FIFO in place rather than delete or replace it.
    EXPECT_TRUE(fs::is_fifo(path + side));
  }
}

// Refused its read-write open, SQLite opens the file again to read it only:
// another user's FIFO that this user may read waits there.
TEST(Connection, AnotherUsersFIFOThatMayOnlyBeReadFailsTheOpeningAtOnce) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  namespace fs = std::filesystem;
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "Project.sqlite";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Others may read but not write, so the read-write open is refused and the read-only one is
  // tried.
  testing::giveToAnotherUser(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
  EXPECT_EQ(inChildWithinItsBound([&] { return openingFails(path.string()); }), 0);
}

// Another program holding a lease on the database (a file server sharing
// it) is asked to let go by an open that would write, which waits for it
// within the system's bound: the connection then writes, rather than
// finding the file opened read-only because its open did not wait.
TEST(Connection, ADatabaseAnotherProgramHoldsALeaseOnOpensForWritingOnceItLetsGo) {
  testing::TemporaryDirectory folder;
  const std::string path = (folder.path() / "Photos.sqlite").string();
  Connection::open(path)->execute("CREATE TABLE photos (id INTEGER PRIMARY KEY)");
  // Carries one byte from the holder once it has tried for the lease, so that the parent opens the
  // database only after the lease is in force.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    // The holder lets go when told that its lease is wanted (SIGIO), or
    // after 20 s.
    sigset_t told;
    // SIGIO is blocked before the lease is taken. Unblocked, its default action would end the
    // holder; blocked, it stays pending until sigtimedwait collects it.
    sigemptyset(&told);
    sigaddset(&told, SIGIO);
    ::sigprocmask(SIG_BLOCK, &told, nullptr);
    // A read lease needs a descriptor opened for reading only, and is broken when someone else
    // opens the file for writing.
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    const char leased = ::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
    // Written in either case, so the parent learns of a refused lease as well.
    [[maybe_unused]] const auto written = ::write(ready[1], &leased, 1);
    if (leased != 'y') ::_exit(2);
    const timespec bound{20, 0};
    const bool asked = ::sigtimedwait(&told, nullptr, &bound) == SIGIO;
    ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
    ::_exit(asked ? 0 : 1);
  }
  ::close(ready[1]);
  char leased = 'n';
  // The parent has closed its own writing end, so if the holder dies without writing, read returns
  // 0 instead of waiting for ever.
  ASSERT_EQ(::read(ready[0], &leased, 1), 1);
  ::close(ready[0]);
  if (leased != 'y') {
    ::waitpid(holder, nullptr, 0);
    GTEST_SKIP() << "this file system takes no leases";
  }
  // The open waits for the holder to give the lease up, and the INSERT proves that the connection
  // came out writable.
  EXPECT_NO_THROW(Connection::open(path)->execute("INSERT INTO photos (id) VALUES (1)"));
  int status = 0;
  ::waitpid(holder, &status, 0);
  // Exit status 0 means that SIGIO arrived; 1 means that the time ran out without the open ever
  // contesting the lease.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder was never asked to let go";
}

}  // namespace
}  // namespace pelora
