/*
 * Runs a SQLite wrapper against real files in a temporary folder and against in-memory databases,
 * and checks what its callers can observe. A test hands a lambda to a read or write call, the
 * lambda runs SQL on the Connection it is given, and its result comes back to the test. Latches,
 * promises and futures hold one such lambda open while another runs, so that the interleaving
 * under test happens each time and not by luck. Wrapped in a scope, a database can be closed on
 * purpose and its file opened again to see what was kept.
 */
#include "Database/Database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>

#include "Concurrency/ReleasableMemory.h"
#include "Concurrency/TaskLocal.h"
#include "Concurrency/Threads.h"
#include "Database/DefaultDatabase.h"
#include "Database/detail/DatabaseImpl.h"
#include "IssueReporting/IssueReporting.h"
#include "TemporaryFolders/TemporaryFolders.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using ::testing::ElementsAre;

// Derives from nothing, so a handler for std::exception on the way out would not catch it. The
// mark shows that the value thrown is the value that arrives.
struct MarkedError {
  int mark;
};

// GoogleTest builds a new fixture for each test, so tests can use the same file names without
// meeting each other's data.
class DatabaseTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return (directory_.path() / name).string(); }

  // May be called more than once in a test: each call opens the same file, and IF NOT EXISTS lets
  // a later call find the table, and any rows in it, already there.
  Database pool(DatabaseConfiguration configuration = {}) {
    auto database = Database::openPool(file("pool.sqlite"), std::move(configuration));
    database.write([](Connection& c) { c.execute("CREATE TABLE IF NOT EXISTS t (a)"); });
    return database;
  }

  // Goes through a read, so on a pool it counts committed rows even while a write is open. The
  // dereference is sound because count(*) yields one row even for an empty table.
  int count(const Database& database) {
    return database.read([](Connection& c) { return *c.fetchOne<int>("SELECT count(*) FROM t"); });
  }

  testing::TemporaryDirectory directory_;
};

TEST_F(DatabaseTest, AWriteThatThrowsLeavesNothingBehindAndRethrowsTheSameError) {
  // The same expectations are checked on a pool over a file and on an in-memory database.
  for (auto database : {pool(), Database::inMemory()}) {
    database.writeWithoutTransaction([](Connection& c) { c.execute("CREATE TABLE u (a UNIQUE)"); });
    auto rows = [&] {
      return database.read([](Connection& c) { return c.fetchAll<int>("SELECT a FROM u"); });
    };
    try {
      // The insert comes before the throw so that the rollback has a row to undo.
      database.write([](Connection& c) {
        c.execute("INSERT INTO u VALUES (1)");
        throw MarkedError{7};
      });
      FAIL() << "no error";
    } catch (const MarkedError& error) {
      EXPECT_EQ(error.mark, 7);
    }
    try {
      // The first insert succeeds and the second breaks the UNIQUE rule. Undoing just the failed
      // statement would leave a 2 behind; the empty result below shows that the whole transaction
      // went.
      database.write([](Connection& c) {
        c.execute("INSERT INTO u VALUES (2)");
        c.execute("INSERT INTO u VALUES (2)");
      });
      FAIL() << "no error";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_UNIQUE);
    }
    EXPECT_THAT(rows(), ElementsAre());
    // SQLite gives a new row the largest rowid plus one, so 1 shows that neither failed write left
    // a row behind.
    EXPECT_EQ(database.write([](Connection& c) {
      c.execute("INSERT INTO u VALUES (3)");
      return c.lastInsertedRowID();
    }),
              1);
    EXPECT_THAT(rows(), ElementsAre(3));
  }
}

TEST_F(DatabaseTest, ReadersDuringALongWriteSeeTheLastCommittedState) {
  auto database = pool();
  std::latch inserted(1);
  std::latch readersDone(1);
  std::thread writer([&] {
    database.write([&](Connection& c) {
      c.execute("INSERT INTO t VALUES (1)");
      inserted.count_down();
      readersDone.wait();
    });
  });
  // The reads must start after the insert has run and before it is committed; otherwise a count of
  // 0 would prove nothing.
  inserted.wait();
  // Each reader waits inside its read until the other has counted too. If reads ran one after the
  // other, the first would wait here for ever.
  std::latch bothReading(2);
  auto readCount = [&] {
    return database.read([&](Connection& c) {
      int n = *c.fetchOne<int>("SELECT count(*) FROM t");
      bothReading.arrive_and_wait();  // two readers at once
      return n;
    });
  };
  auto first = std::async(std::launch::async, readCount);
  auto second = std::async(std::launch::async, readCount);
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(second.get(), 0);
  // Lets the writer commit, after both counts are in. The count after the join then finds the row.
  readersDone.count_down();
  writer.join();
  EXPECT_EQ(count(database), 1);
}

TEST_F(DatabaseTest, AReadSeesOneSnapshotWhileWritesCommit) {
  auto database = pool();
  // The write commits between the two counts while this read is still open. The second count must
  // repeat the 0 of the first, and a new read afterwards finds the row.
  auto [before, after] = database.read([&](Connection& c) {
    int before = *c.fetchOne<int>("SELECT count(*) FROM t");
    database.write([](Connection& w) { w.execute("INSERT INTO t VALUES (1)"); });
    int after = *c.fetchOne<int>("SELECT count(*) FROM t");
    return std::make_pair(before, after);
  });
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(count(database), 1);
}

// At namespace scope so that the SQL function, whose lambda captures nothing, can reach it. While
// no value is set it holds an empty optional, which the function returns as SQL NULL.
TaskLocal<std::optional<std::string>> currentMark;

TEST_F(DatabaseTest, SQLFunctionsOnTheWriterReadTheCallersTaskLocals) {
  DatabaseConfiguration configuration;
  // SQLite keeps functions per connection, so the function is registered in the preparation and
  // not once on the database.
  configuration.prepareConnection = [](Connection& c) {
    c.createFunction("currentMark", 0, {}, [](const FunctionArguments&) -> DatabaseValue {
      if (const auto& mark = currentMark.get()) return *mark;
      return nullptr;
    });
  };
  for (auto database : {pool(configuration), Database::inMemory(configuration)}) {
    database.writeWithoutTransaction(
        [](Connection& c) { c.execute("CREATE TABLE IF NOT EXISTS marks (m)"); });
    // Noted inside the write to show that it runs on a thread other than the caller's. The value
    // "b1" therefore has to be carried across; a plain thread-local variable would be empty there.
    std::thread::id writerThread;
    currentMark.withValue("b1", [&] {
      database.write([&](Connection& c) {
        writerThread = std::this_thread::get_id();
        c.execute("INSERT INTO marks VALUES (currentMark())");
      });
    });
    EXPECT_NE(writerThread, std::this_thread::get_id());
    std::promise<void> done;
    // The scope of "b2" may end before the queued write runs, so the value must be taken when the
    // write is queued, not when it runs.
    currentMark.withValue("b2", [&] {
      database.asyncWrite([](Connection& c) { c.execute("INSERT INTO marks VALUES (currentMark())"); },
                          [&](std::exception_ptr) { done.set_value(); });
    });
    // The completion refers to the promise, which lives for one turn of the loop, so the turn has
    // to wait for it.
    done.get_future().wait();
    // Written with no value set: the NULL it stores shows that "b2" does not linger on the
    // writer's thread.
    database.write([](Connection& c) { c.execute("INSERT INTO marks VALUES (currentMark())"); });
    auto marks = database.read([](Connection& c) {
      return c.fetchAll<std::optional<std::string>>("SELECT m FROM marks ORDER BY rowid");
    });
    EXPECT_THAT(marks, ElementsAre("b1", "b2", std::nullopt));
  }
}

TEST_F(DatabaseTest, AsynchronousWritesQueueInOrder) {
  auto database = pool();
  // The completions fill this without a lock. It is read after the synchronous write below has
  // returned, which is what keeps the two apart.
  std::vector<std::exception_ptr> outcomes;
  for (int i = 1; i <= 3; ++i) {
    database.asyncWrite([i](Connection& c) { c.execute("INSERT INTO t VALUES (?)", i); },
                        [&outcomes](std::exception_ptr error) { outcomes.push_back(error); });
  }
  // This write inserts before it throws, so its row must be rolled back, and the error goes to its
  // completion because no caller is waiting. The values therefore stop at 3 while there are four
  // outcomes.
  database.asyncWrite([](Connection& c) {
    c.execute("INSERT INTO t VALUES (4)");
    throw std::runtime_error("no");
  },
                      [&outcomes](std::exception_ptr error) { outcomes.push_back(error); });
  // A synchronous write waits for the queued ones.
  auto values = database.write([](Connection& c) { return c.fetchAll<int>("SELECT a FROM t"); });
  EXPECT_THAT(values, ElementsAre(1, 2, 3));
  ASSERT_EQ(outcomes.size(), 4u);
  // A null exception_ptr means that the write succeeded.
  EXPECT_FALSE(outcomes[0] || outcomes[1] || outcomes[2]);
  EXPECT_THROW(std::rethrow_exception(outcomes[3]), std::runtime_error);
}

TEST_F(DatabaseTest, PragmasNeedAWriteWithoutTransaction) {
  auto database = pool();
  auto foreignKeys = [&] {
    return database.write([](Connection& c) { return *c.fetchOne<bool>("PRAGMA foreign_keys"); });
  };
  EXPECT_TRUE(foreignKeys());
  database.write([](Connection& c) { c.execute("PRAGMA foreign_keys = OFF"); });
  EXPECT_TRUE(foreignKeys());  // ignored inside a transaction
  database.writeWithoutTransaction([](Connection& c) { c.execute("PRAGMA foreign_keys = OFF"); });
  EXPECT_FALSE(foreignKeys());

  // The lambda returns with its own transaction still open. That is reported once as an issue, and
  // the row does not become visible to a read.
  ExpectedIssues issues("left a transaction open");
  database.writeWithoutTransaction([](Connection& c) {
    c.beginTransaction();
    c.execute("INSERT INTO t VALUES (1)");
  });
  EXPECT_EQ(issues.matched(), 1);
  EXPECT_EQ(count(database), 0);
}

TEST_F(DatabaseTest, ReadsCannotWrite) {
  for (auto database : {pool(), Database::inMemory()}) {
    database.writeWithoutTransaction(
        [](Connection& c) { c.execute("CREATE TABLE IF NOT EXISTS t (a)"); });
    // Both kinds of database must refuse with SQLITE_READONLY. The write that follows shows that
    // the refusal ends with the read.
    try {
      database.read([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); });
      FAIL() << "a read wrote";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.resultCode(), SQLITE_READONLY);
    }
    database.write([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); });
    EXPECT_EQ(count(database), 1);
  }
}

TEST_F(DatabaseTest, WritesAreNotReentrant) {
  for (auto database : {pool(), Database::inMemory()}) {
    ExpectedIssues issues("not reentrant");
    try {
      // The inner write would have to wait for the outer one, which is itself waiting for the
      // inner. It is reported and throws instead, and the error leaves through the outer write as
      // well.
      database.write([&](Connection&) { database.write([](Connection&) {}); });
      FAIL() << "no error";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.resultCode(), SQLITE_MISUSE);
    }
    EXPECT_EQ(issues.matched(), 1);
  }
  // A pool reads on a reader, also from inside a write.
  auto database = pool();
  // The reader sees the last committed state, so the row just inserted by the surrounding write is
  // not counted and the result is 0.
  EXPECT_EQ(database.write([&](Connection& c) {
    c.execute("INSERT INTO t VALUES (1)");
    return count(database);
  }),
            0);
}

TEST_F(DatabaseTest, AttachReachesTheWriterAndEveryReaderAndPreparesThemAgain) {
  auto project = file("Project.sqlite");
  Connection::open(project)->execute("CREATE TABLE items (name TEXT)");

  // The preparation runs for several connections and may do so on different threads, hence the
  // lock around the list.
  std::mutex mutex;
  std::vector<std::vector<std::string>> preparedSchemas;
  DatabaseConfiguration configuration;
  configuration.maximumReaderCount = 2;
  // Notes which schemas each connection has at the moment it is prepared, one entry per
  // preparation.
  configuration.prepareConnection = [&](Connection& c) {
    std::lock_guard lock(mutex);
    preparedSchemas.push_back(c.fetchAll<std::string>("SELECT name FROM pragma_database_list"));
  };
  auto database = pool(configuration);
  // Open both readers before attaching.
  std::latch bothReading(2);
  // Holds a reader until a second one is in use as well. Without the latch the second read could
  // be given the first one's connection, and just one reader would exist.
  auto holdReader = [&] { database.read([&](Connection&) { bothReading.arrive_and_wait(); }); };
  std::thread other(holdReader);
  holdReader();
  other.join();
  // One writer and two readers, each prepared once.
  ASSERT_EQ(preparedSchemas.size(), 3u);

  database.attach(project, "project");
  {
    std::lock_guard lock(mutex);
    // Attaching prepares the three connections again, which makes six entries. Entries 3 to 5 must
    // already list the new schema, so the preparation runs after the attach and can rely on it.
    ASSERT_EQ(preparedSchemas.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i) EXPECT_THAT(preparedSchemas[i], ElementsAre("main", "project"));
  }
  database.write([](Connection& c) { c.execute("INSERT INTO items VALUES ('a')"); });
  // A latch cannot be used twice, so this is a new one. With two reads held together, each of the
  // two readers has to answer from the attached file.
  std::latch again(2);
  auto readItems = [&] {
    return database.read([&](Connection& c) {
      again.arrive_and_wait();
      return c.fetchAll<std::string>("SELECT name FROM project.items");
    });
  };
  auto first = std::async(std::launch::async, readItems);
  EXPECT_THAT(readItems(), ElementsAre("a"));
  EXPECT_THAT(first.get(), ElementsAre("a"));

  database.detach("project");
  // The table has no namesake in the main database, so the bare name stops resolving once the
  // schema is gone. The file itself keeps its row, as the next check shows.
  EXPECT_THROW(database.read([](Connection& c) { c.fetchAll<std::string>("SELECT name FROM items"); }),
               DatabaseError);
  EXPECT_THAT(Connection::open(project)->fetchAll<std::string>("SELECT name FROM items"),
              ElementsAre("a"));
}

// A project renamed while open is detached and attached again at its new
// path; its temporary triggers, made again by the preparation, must fire.
TEST_F(DatabaseTest, TemporaryTriggersMadeAgainAfterAReattachFire) {
  auto project = file("Project.sqlite");
  Connection::open(project)->execute("CREATE TABLE items (name TEXT, stamped INTEGER)");
  DatabaseConfiguration configuration;
  configuration.maximumReaderCount = 2;
  configuration.prepareConnection = [](Connection& c) {
    // The preparation also runs on connections that have no such schema yet, where creating the
    // trigger would fail, so it leaves early.
    if (c.fetchOne<int>("SELECT count(*) FROM pragma_database_list WHERE name = 'project'") == 0) return;
    // A temporary trigger belongs to one connection, so each needs its own. SQLite accepts no
    // schema name on the table an UPDATE inside a trigger changes, which is why the body says
    // plain items.
    c.execute(
        "CREATE TEMPORARY TRIGGER IF NOT EXISTS stampItems AFTER INSERT ON project.items "
        "BEGIN UPDATE items SET stamped = 1 WHERE rowid = NEW.rowid; END");
  };
  auto database = pool(configuration);
  database.read([](Connection&) {});  // a reader exists through both moves
  database.attach(project, "project");
  database.write([](Connection& c) { c.execute("INSERT INTO project.items (name) VALUES ('a')"); });
  database.detach("project");
  database.attach(project, "project");
  database.write([](Connection& c) { c.execute("INSERT INTO project.items (name) VALUES ('b')"); });
  // Row "a" is stamped by the trigger of the first attach and "b" by that of the second. A trigger
  // still bound to the detached schema would leave "b" out.
  EXPECT_THAT(database.read([](Connection& c) {
    return c.fetchAll<std::string>("SELECT name FROM project.items WHERE stamped = 1 ORDER BY name");
  }), ElementsAre("a", "b"));
  // Counted on a reader, whose temporary schema is its own: preparing it again must leave one
  // trigger, not two.
  EXPECT_EQ(database.read([](Connection& c) {
    return c.fetchOne<int>("SELECT count(*) FROM temp.sqlite_master WHERE type = 'trigger'");
  }), 1);
}

// A reattach puts another file under the schema on the writer and every
// reader; one that is gone or holds no database is never made, and leaves
// the file attached as it was.
TEST_F(DatabaseTest, AReattachSwapsTheFileEverywhereAndKeepsItForAFileThatIsNoDatabase) {
  // Each file holds its own name as its one row, so a query tells which file is attached.
  for (const char* name : {"A", "B"}) {
    auto connection = Connection::open(file(std::string(name) + ".sqlite"));
    connection->execute("CREATE TABLE items (name TEXT)");
    connection->execute("INSERT INTO items VALUES (?)", std::string(name));
  }
  // The stream is a temporary, so the text is flushed and the file closed by the end of the
  // statement.
  std::ofstream(file("text.sqlite")) << "This is no database file, not even close to one.";
  DatabaseConfiguration configuration;
  configuration.maximumReaderCount = 2;
  auto database = pool(configuration);
  // Both readers at once, so that each connection answers.
  auto itemsOnBothReaders = [&] {
    std::latch both(2);
    auto readItems = [&] {
      return database.read([&](Connection& c) {
        both.arrive_and_wait();
        return c.fetchAll<std::string>("SELECT name FROM project.items");
      });
    };
    auto first = std::async(std::launch::async, readItems);
    auto second = readItems();
    return std::vector<std::vector<std::string>>{first.get(), second};
  };
  const std::vector<std::vector<std::string>> onA{{"A"}, {"A"}}, onB{{"B"}, {"B"}};
  database.reattach(file("A.sqlite"), "project");  // nothing attached yet
  EXPECT_EQ(itemsOnBothReaders(), onA);
  // One file exists but is not a database, the other does not exist. After each failure the two
  // readers and the writer are asked again, so a swap that reached just some of them would show.
  for (const std::string bad : {"text.sqlite", "missing.sqlite"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(database.reattach(file(bad), "project"), DatabaseError);
    EXPECT_EQ(itemsOnBothReaders(), onA);
    EXPECT_EQ(database.write([](Connection& c) { return *c.fetchOne<std::string>("SELECT name FROM project.items"); }),
              "A");
  }
  // SQLite by default creates a file that is missing when it opens it; a failed reattach must not
  // leave one.
  EXPECT_FALSE(std::filesystem::exists(file("missing.sqlite")));
  database.reattach(file("B.sqlite"), "project");
  EXPECT_EQ(itemsOnBothReaders(), onB);
  EXPECT_EQ(database.write([](Connection& c) { return *c.fetchOne<std::string>("SELECT name FROM project.items"); }),
            "B");
}

// A database file moved away under an open pool: the connections open
// already follow it, a reader opened afterwards fails, and nothing is made
// where the file was.
TEST_F(DatabaseTest, AReaderOpenedAfterItsFileWentFailsAndMakesNothingInItsPlace) {
  auto database = pool();
  database.write([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); });
  // The log and shared-memory files belong to the database and have to move with it. Either may be
  // absent, so errors are ignored.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::rename(file(std::string("pool.sqlite") + suffix), file(std::string("moved.sqlite") + suffix), ignored);
  }
  // No read has been made so far, so this count has to open a reader, at a path where there is no
  // longer a file.
  try {
    count(database);
    FAIL() << "a reader opened where the file was";
  } catch (const DatabaseError& error) {
    // The low byte of an extended SQLite code is its primary code, so the comparison accepts the
    // finer variants of SQLITE_CANTOPEN.
    EXPECT_EQ(error.resultCode() & 0xff, SQLITE_CANTOPEN) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(file("pool.sqlite")));
  // The writer still holds the moved file open, so this row joins the first one there and the
  // count is 2.
  database.write([](Connection& c) { c.execute("INSERT INTO t VALUES (2)"); });
  EXPECT_EQ(Connection::open(file("moved.sqlite"))->fetchOne<int>("SELECT count(*) FROM t"), 2);
}

TEST_F(DatabaseTest, BackupCopiesTheWholeDatabaseInOneStep) {
  auto source = pool();
  source.write([](Connection& c) {
    c.execute("INSERT INTO t VALUES (1)");
    c.execute("INSERT INTO t VALUES (2)");
  });
  auto copyPath = file("copy.sqlite");
  source.backup(copyPath);
  EXPECT_EQ(Connection::open(copyPath)->fetchOne<int>("SELECT sum(a) FROM t"), 3);

  // The destination already has a table of its own, so this copies over a database that is in use
  // and not an empty one.
  auto destination = Database::inMemory();
  destination.write([](Connection& c) { c.execute("CREATE TABLE other (a)"); });
  source.backup(destination);
  EXPECT_EQ(destination.read([](Connection& c) { return *c.fetchOne<int>("SELECT sum(a) FROM t"); }),
            3);
  EXPECT_THROW(source.backup(source), DatabaseError);
}

TEST_F(DatabaseTest, OpeningFailuresAreDatabaseErrors) {
  try {
    // SQLite can create a missing file but not the folders above it.
    Database::openPool(file("missing/folder/db.sqlite"));
    FAIL() << "opened";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.resultCode(), SQLITE_CANTOPEN);
  }
  // Each connection to ":memory:" gets a separate database, so the connections of a pool would not
  // share any data.
  EXPECT_THROW(Database::openPool(":memory:"), DatabaseError);
  DatabaseConfiguration failing;
  failing.prepareConnection = [](Connection& c) { c.execute("PRAGMA no_such_thing = bad(1)"); };
  EXPECT_THROW(Database::openPool(file("other.sqlite"), failing), DatabaseError);
}

// A database in a temporary folder of its own (one standing in for a file
// that cannot be used) leaves nothing behind when the process ends by a way
// out that runs no destructor.
TEST(TemporaryDatabase, ItsFolderGoesAtAWayOutOfTheProcessThatRunsNoDestructor) {
  Database database = openTemporaryDatabase();
  database.write([](Connection& c) { c.executeScript("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('a')"); });
  // The file is asked of the database itself, because openTemporaryDatabase() takes no path.
  const std::filesystem::path file = database.read(
      [](Connection& c) { return *c.fetchOne<std::string>("SELECT file FROM pragma_database_list WHERE name = 'main'"); });
  ASSERT_TRUE(std::filesystem::exists(file));
  // Called while the database is still alive, so the folder cannot have gone by its destructor.
  removeTemporaryFoldersNow();
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

// The system refuses a database's thread for a moment as it opens: the
// opening waits it out, reports the refusal once, and the database works.
TEST_F(DatabaseTest, ADatabaseWhoseThreadTheSystemRefusesForAMomentOpensOnceItCan) {
  ExpectedIssues refusal("refused to start another thread");
  // Outlives the block below, so that the database is also used after threads can be started
  // normally again.
  std::optional<Database> database;
  {
    RefusedThreadStarts refused(3);
    database.emplace(pool());
    // The three refusals were met while opening, yet the last check allows one report: retries do
    // not each report.
    EXPECT_EQ(refused.refused(), 3);
  }
  database->write([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); });
  EXPECT_EQ(count(*database), 1);
  EXPECT_EQ(refusal.matched(), 1);
}

// A pool commits without flushing the log to the device (1 is NORMAL);
// a single connection keeps SQLite's own setting.
TEST_F(DatabaseTest, APoolWritesAheadWithNormalSynchronisation) {
  auto database = pool();
  // These settings are kept per connection, so the writer and a reader are asked separately.
  auto synchronous = [](Connection& c) { return *c.fetchOne<int>("PRAGMA synchronous"); };
  EXPECT_EQ(database.write(synchronous), 1);
  EXPECT_EQ(database.read(synchronous), 1);
  EXPECT_EQ(database.read([](Connection& c) { return *c.fetchOne<std::string>("PRAGMA journal_mode"); }), "wal");
  // 2 is FULL, the value SQLite uses unless told otherwise.
  EXPECT_EQ(Database::inMemory().read(synchronous), 2);
}

TEST_F(DatabaseTest, QueuedWritesRunBeforeTheDatabaseCloses) {
  auto path = file("closing.sqlite");
  {
    auto database = Database::openPool(path);
    database.write([](Connection& c) { c.execute("CREATE TABLE t (a)"); });
    for (int i = 0; i < 20; ++i) {
      // Nothing waits for these writes and no completion is given, so it is the closing at the end
      // of the block that has to run what is still queued.
      database.asyncWrite([i](Connection& c) { c.execute("INSERT INTO t VALUES (?)", i); });
    }
  }
  EXPECT_EQ(Connection::open(path)->fetchOne<int>("SELECT count(*) FROM t"), 20);
}

// A queued write still held on the writer is waited for until its bound;
// once it has run (and also when it failed) the wait answers at once. The
// wait sees only what was asked before it was taken, and a database that
// has closed since ran everything.
TEST_F(DatabaseTest, TheQueuedWritesAreWaitedForWithinABound) {
  auto database = pool();
  std::promise<void> release;
  // Shared so that the write can keep its own copy; a plain future could not be copied into the
  // lambda.
  std::shared_future<void> released = release.get_future().share();
  database.asyncWrite([released](Connection& c) {
    released.wait();
    c.execute("INSERT INTO t VALUES (1)");
  });
  // A write that fails must count as done, or the longer wait below would run to its bound and
  // return false.
  database.asyncWrite([](Connection&) { throw std::runtime_error("refused"); });
  const QueuedWrites writes = database.queuedWrites();
  EXPECT_FALSE(writes.waitFor(std::chrono::milliseconds(50)));
  release.set_value();
  EXPECT_TRUE(writes.waitFor(std::chrono::seconds(30)));
  EXPECT_EQ(count(database), 1);
  // Taken before a later write: that one does not hold it.
  std::promise<void> later;
  std::shared_future<void> laterReleased = later.get_future().share();
  // Taken with nothing left in the queue, so even a bound of zero is enough, although a later
  // write is holding the writer by then.
  const QueuedWrites before = database.queuedWrites();
  database.asyncWrite([laterReleased](Connection&) { laterReleased.wait(); });
  EXPECT_TRUE(before.waitFor(std::chrono::milliseconds(0)));
  const QueuedWrites held = database.queuedWrites();
  // Has to come before the assignment: closing the pool runs its queue, and a write still waiting
  // for this promise would block it for ever.
  later.set_value();
  database = Database::inMemory();  // the pool closes, its queue run
  EXPECT_TRUE(held.waitFor(std::chrono::milliseconds(0)));
}

// The default file system of SQLite, wrapped to note which threads sync a
// database file (not its log) to the device: the end of a checkpoint. It is
// the default while it lives, so every connection opened meanwhile goes
// through it.
class SyncRecordingFileSystem {
 public:
  // Starts from a copy of the real file system, so calls that do not concern an open file keep
  // going to its functions. The name, data pointer, file size and open call are replaced before it
  // is registered as the default.
  SyncRecordingFileSystem() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "syncRecording";
    vfs_.pAppData = this;
    // SQLite allocates this many bytes per open file. They hold the wrapper and, directly behind
    // it, the real file's own structure.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Gives the default back before taking itself out. SQLite keeps pointers to a registered file
  // system, so connections opened through this one must be closed before it goes.
  ~SyncRecordingFileSystem() {
    sqlite3_vfs_register(real_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  // The threads that synced a database file.
  std::vector<std::thread::id> syncingThreads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  // SQLite hands back a pointer to the base, which is cast to this type, so the base has to stay
  // the first member.
  struct File {
    sqlite3_file base;
    SyncRecordingFileSystem* owner;
    bool database;
    // The real file starts right behind this object, in the extra bytes asked for through
    // szOsFile.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File& file(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* self = static_cast<SyncRecordingFileSystem*>(vfs->pAppData);
    File& wrapped = file(f);
    wrapped.owner = self;
    // SQLite passes this flag for a main database file, not for logs, journals or temporary files.
    wrapped.database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // The real open call gets its own file system and its own part of the memory, as it knows
    // nothing of the wrapper.
    const int code = self->real_->xOpen(self->real_, name, wrapped.real(), flags, outFlags);
    // SQLite closes a file whose methods are set even when opening it failed, so they are set
    // exactly when the real file has some.
    wrapped.base.pMethods = wrapped.real()->pMethods ? &methods : nullptr;
    return code;
  }
  static const sqlite3_io_methods methods;
  // Notes the calling thread and then passes the sync on. Syncs of other files are passed on
  // without being noted.
  static int sync(sqlite3_file* f, int flags) {
    File& wrapped = file(f);
    if (wrapped.database) {
      std::lock_guard lock(wrapped.owner->mutex_);
      wrapped.owner->threads_.push_back(std::this_thread::get_id());
    }
    return wrapped.real()->pMethods->xSync(wrapped.real(), flags);
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  mutable std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

// The entries are matched by position and must keep the order of sqlite3_io_methods. Version 3
// promises the shared-memory calls, which a write-ahead log needs, and the fetch calls for mapped
// files. They are forwarded unchecked, so the real file must offer them too.
const sqlite3_io_methods SyncRecordingFileSystem::methods = {
    3,
    [](sqlite3_file* f) {
      sqlite3_file* real = file(f).real();
      const int code = real->pMethods->xClose(real);
      return code;
    },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return file(f).real()->pMethods->xRead(file(f).real(), b, n, o);
    },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      return file(f).real()->pMethods->xWrite(file(f).real(), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return file(f).real()->pMethods->xTruncate(file(f).real(), size); },
    &sync,
    [](sqlite3_file* f, sqlite3_int64* size) { return file(f).real()->pMethods->xFileSize(file(f).real(), size); },
    [](sqlite3_file* f, int lock) { return file(f).real()->pMethods->xLock(file(f).real(), lock); },
    [](sqlite3_file* f, int lock) { return file(f).real()->pMethods->xUnlock(file(f).real(), lock); },
    [](sqlite3_file* f, int* out) { return file(f).real()->pMethods->xCheckReservedLock(file(f).real(), out); },
    [](sqlite3_file* f, int op, void* arg) { return file(f).real()->pMethods->xFileControl(file(f).real(), op, arg); },
    [](sqlite3_file* f) { return file(f).real()->pMethods->xSectorSize(file(f).real()); },
    [](sqlite3_file* f) { return file(f).real()->pMethods->xDeviceCharacteristics(file(f).real()); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
      return file(f).real()->pMethods->xShmMap(file(f).real(), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      return file(f).real()->pMethods->xShmLock(file(f).real(), offset, n, flags);
    },
    [](sqlite3_file* f) { file(f).real()->pMethods->xShmBarrier(file(f).real()); },
    [](sqlite3_file* f, int remove) { return file(f).real()->pMethods->xShmUnmap(file(f).real(), remove); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
      return file(f).real()->pMethods->xFetch(file(f).real(), o, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return file(f).real()->pMethods->xUnfetch(file(f).real(), o, p); },
};

// About 100 pages of 4 KiB in one commit.
void writeHundredPages(const Database& database) {
  // A row of 4,000 bytes leaves no room for a second one in a 4,096-byte page, so 100 rows take
  // about 100 pages. Being one transaction, they appear to readers together.
  database.write([](Connection& c) {
    c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
        "INSERT INTO t SELECT randomblob(4000) FROM n");
  });
}

// A commit that fills the log asks for a checkpoint and goes on: the log is
// copied into the database file, and the file synced, by a connection of
// its own off the writer's thread, and the log starts again from its
// beginning instead of growing.
TEST_F(DatabaseTest, TheLogIsCheckpointedBesideTheWriterNotByItsCommits) {
  // Declared before the pool so that its connections open through it and are closed before it is
  // destroyed.
  SyncRecordingFileSystem files;
  {
    auto database = pool();
    const auto writer = database.write([](Connection&) { return std::this_thread::get_id(); });
    std::uintmax_t largestLog = 0;
    for (int i = 0; i < 40; ++i) {
      writeHundredPages(database);
      // Waits for the checkpoint this commit may have asked for. Otherwise further commits could
      // lengthen the log before it is copied, and the size measured would depend on timing.
      database.impl()->waitForCheckpoints();
      // The log restarts by overwriting from the beginning and the file is not shortened by that,
      // so its size shows how far it has ever grown.
      largestLog = std::max(largestLog, std::filesystem::file_size(file("pool.sqlite-wal")));
    }
    EXPECT_EQ(count(database), 4000);
    // 4,000 pages written; the log never held much more than a checkpoint's worth.
    EXPECT_LT(largestLog, std::uintmax_t{2} * detail::DatabaseImpl::checkpointPages * 4096);
    // Taken while the pool is open, so that syncs made by closing it are not among them.
    const auto syncing = files.syncingThreads();
    // At least two syncs are required, or the check that the writer made none could pass on an
    // almost empty list.
    EXPECT_GE(syncing.size(), 2u);
    EXPECT_THAT(syncing, ::testing::Not(::testing::Contains(writer)));
  }
  // Closed, the log is in the file and gone.
  EXPECT_FALSE(std::filesystem::exists(file("pool.sqlite-wal")));
  EXPECT_EQ(Connection::open(file("pool.sqlite"))->fetchOne<int>("SELECT count(*) FROM t"), 4000);
}

// Checkpoints run while the writer commits and readers read: every commit
// is seen in order and stays, and the file stays whole.
TEST_F(DatabaseTest, NoCommitIsLostWhileCheckpointsRunBesideWritesAndReads) {
  {
    auto database = pool();
    std::atomic<bool> writing{true};
    std::atomic<int> regressions{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
      readers.emplace_back([&] {
        int seen = 0;
        while (writing.load()) {
          const int now = count(database);
          // Commits add 100 rows each and none are removed. A count of 250 would be half a commit,
          // and 300 after 400 would be an older state than one already seen.
          if (now < seen || now % 100 != 0) ++regressions;
          seen = now;
        }
      });
    }
    for (int i = 0; i < 60; ++i) writeHundredPages(database);
    // Ends the readers' loops. They must be joined before the block ends because they use the
    // database and both atomics by reference.
    writing = false;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(regressions.load(), 0);
    EXPECT_EQ(count(database), 6000);
  }
  auto reopened = Connection::open(file("pool.sqlite"));
  // Opened anew after the pool has closed, so the count and the integrity check see what the file
  // holds and not what a connection had cached.
  EXPECT_EQ(reopened->fetchOne<int>("SELECT count(*) FROM t"), 6000);
  EXPECT_EQ(reopened->fetchOne<std::string>("PRAGMA integrity_check"), "ok");
}

// The bytes of the connection's page cache.
int pageCacheBytes(Connection& c) {
  int current = 0, highest = 0;
  // The figure covers this connection alone, so it has to be asked from within a read or write.
  // The last argument leaves the recorded maximum as it is.
  sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
  return current;
}

TEST_F(DatabaseTest, ThePoolsConnectionsGiveTheirPageCachesBackWithTheProcesssKeptMemory) {
  auto database = pool();
  // Some 3 MB, more than a connection's cache holds.
  database.write([](Connection& c) {
    c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO t SELECT randomblob(1000) FROM n");
  });
  // The sum visits each row and so draws the table's pages through the cache, which is measured at
  // once on the same connection. The sum itself is not needed.
  const auto scan = [](Connection& c) {
    (void)c.fetchOne<std::int64_t>("SELECT sum(length(a)) FROM t");
    return pageCacheBytes(c);
  };
  // The bounds lie far apart, above 1,000,000 bytes when filled and below 100,000 when released,
  // so small allocations that remain do not decide the result.
  ASSERT_GT(database.write(scan), 1'000'000);
  ASSERT_GT(database.read(scan), 1'000'000);  // the reader the next read gets again

  releaseReleasableMemory();

  // The writer's release was queued before this write.
  EXPECT_LT(database.write(pageCacheBytes), 100'000);
  EXPECT_LT(database.read(pageCacheBytes), 100'000);
  // They fill again as they read.
  EXPECT_GT(database.read(scan), 1'000'000);
}

}  // namespace
}  // namespace pelora
