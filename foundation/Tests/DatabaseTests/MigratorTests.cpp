/*
 * Runs DatabaseMigrator against a file-backed SQLite pool and checks which migrations ran, in what
 * order, and what the file holds afterwards. The tests compare two views: what the migration
 * closures did, often logged in a local vector, and the identifiers stored in the
 * appliedMigrations table. Registration comes first, since a migrate call only considers what its
 * migrator has been given. Between them the cases cover repeated runs, failure part way, foreign
 * key checks, a file migrated by a different list, cancellation and an untouched database.
 */
#include "Database/Migrator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stop_token>

#include "Concurrency/Cancellation.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using ::testing::ElementsAre;

class MigratorTest : public ::testing::Test {
 protected:
  // Must stay declared before database: members are built in this order and destroyed in reverse,
  // so the directory exists when the pool opens its file and outlives the pool.
  testing::TemporaryDirectory directory_;
  Database database = Database::openPool((directory_.path() / "db.sqlite").string());

  // Reads the table directly instead of asking a migrator, so it also shows identifiers that the
  // migrator under test never registered. Ordering by rowid gives the order in which they were
  // recorded.
  std::vector<std::string> recorded() {
    return database.read([](Connection& c) {
      return c.fetchAll<std::string>("SELECT identifier FROM appliedMigrations ORDER BY rowid");
    });
  }
  bool foreignKeysOn() {
    return database.write([](Connection& c) { return *c.fetchOne<bool>("PRAGMA foreign_keys"); });
  }
};

TEST_F(MigratorTest, RunsEachMigrationOnceInListOrder) {
  std::vector<std::string> ran;
  DatabaseMigrator migrator;
  migrator.registerMigration("Create parents", [&](Connection& c) {
    ran.push_back("Create parents");
    c.execute("CREATE TABLE parents (id INTEGER PRIMARY KEY)");
  });
  // A migration that changes nothing in the schema is still recorded, and so is not run again.
  migrator.registerMigration("Nothing", [&](Connection&) { ran.push_back("Nothing"); });
  migrator.registerMigration("v2", [&](Connection& c) {
    ran.push_back("v2");
    c.execute("CREATE TABLE children (parentId INTEGER REFERENCES parents ON DELETE CASCADE)");
  });
  EXPECT_FALSE(migrator.hasCompletedMigrations(database));
  migrator.migrate(database);
  // The second call finds all three identifiers recorded and runs none; a rerun would lengthen ran
  // and fail on the existing tables.
  migrator.migrate(database);
  EXPECT_THAT(ran, ElementsAre("Create parents", "Nothing", "v2"));
  EXPECT_THAT(recorded(), ElementsAre("Create parents", "Nothing", "v2"));
  EXPECT_THAT(migrator.appliedIdentifiers(database), ElementsAre("Create parents", "Nothing", "v2"));
  EXPECT_TRUE(migrator.hasCompletedMigrations(database));
  EXPECT_FALSE(migrator.hasBeenSuperseded(database));
  EXPECT_TRUE(foreignKeysOn());

  // A later build adds one; only that one runs.
  migrator.registerMigration("v3", [&](Connection&) { ran.push_back("v3"); });
  // Completion is judged against the registered list, so registering v3 turns the answer back to
  // false although the database has not changed.
  EXPECT_FALSE(migrator.hasCompletedMigrations(database));
  migrator.migrate(database);
  EXPECT_THAT(ran, ElementsAre("Create parents", "Nothing", "v2", "v3"));
  // A duplicate identifier is rejected at registration, before any database is involved.
  EXPECT_THROW(migrator.registerMigration("v2", [](Connection&) {}), std::invalid_argument);
}

TEST_F(MigratorTest, AFailedMigrationLeavesNoTraceAndForeignKeysOn) {
  DatabaseMigrator migrator;
  migrator.registerMigration("one", [](Connection& c) { c.execute("CREATE TABLE a (x)"); });
  migrator.registerMigration("two", [](Connection& c) {
    // This statement succeeds before the next one throws, so the absence of b below shows that the
    // whole migration was rolled back, while a from the earlier migration stays.
    c.execute("CREATE TABLE b (x)");
    c.execute("INSERT INTO nowhere VALUES (1)");
  });
  bool thirdRan = false;
  migrator.registerMigration("three", [&](Connection&) { thirdRan = true; });
  try {
    migrator.migrate(database);
    FAIL() << "migrated";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.message(), "no such table: nowhere");
  }
  EXPECT_FALSE(thirdRan);
  EXPECT_THAT(recorded(), ElementsAre("one"));
  EXPECT_TRUE(foreignKeysOn());
  auto tables = database.read([](Connection& c) {
    return c.fetchAll<std::string>(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('a', 'b') ORDER BY name");
  });
  EXPECT_THAT(tables, ElementsAre("a"));
}

TEST_F(MigratorTest, RunsWithForeignKeysOffAndFailsOnAViolationLeftBehind) {
  database.write([](Connection& c) {
    c.executeScript(
        "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
        "CREATE TABLE children (parentId INTEGER REFERENCES parents ON DELETE CASCADE);"
        "INSERT INTO parents VALUES (1); INSERT INTO children VALUES (1);");
  });
  DatabaseMigrator migrator;
  // A rebuild: with foreign keys off, dropping the parent table neither
  // cascades nor fails, and the children find the new table by name.
  migrator.registerMigration("rebuild parents", [](Connection& c) {
    c.executeScript(
        "CREATE TABLE parentsNew (id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO parentsNew (id) SELECT id FROM parents;"
        "DROP TABLE parents;"
        "ALTER TABLE parentsNew RENAME TO parents;");
  });
  migrator.registerMigration("orphan", [](Connection& c) {
    // With enforcement off the insert itself succeeds; the violation is found only by the check
    // after the migration body, which then fails the migration.
    c.execute("INSERT INTO children VALUES (99)");
  });
  try {
    migrator.migrate(database);
    FAIL() << "migrated";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    // The child inserted during setup has rowid 1, so the orphan is rowid 2.
    EXPECT_EQ(error.message(), "FOREIGN KEY constraint violation - from children (rowid 2) to parents");
  }
  EXPECT_THAT(recorded(), ElementsAre("rebuild parents"));
  // One row proves two things: a cascade from dropping parents would have left 0, and an orphan
  // that was not rolled back would have made it 2.
  EXPECT_EQ(database.read([](Connection& c) { return *c.fetchOne<int>("SELECT count(*) FROM children"); }),
            1);
  EXPECT_TRUE(foreignKeysOn());
}

TEST_F(MigratorTest, KnowsWhenANewerBuildMigratedTheFile) {
  DatabaseMigrator newer;
  newer.registerMigration("one", [](Connection&) {});
  newer.registerMigration("from the future", [](Connection&) {});
  newer.migrate(database);

  DatabaseMigrator older;
  older.registerMigration("one", [](Connection&) {});
  older.registerMigration("two", [](Connection&) {});
  EXPECT_TRUE(older.hasBeenSuperseded(database));
  // Only identifiers this migrator registered are returned; "from the future" is recorded but left
  // out.
  EXPECT_THAT(older.appliedIdentifiers(database), ElementsAre("one"));
  older.migrate(database);  // applies what it lacks, leaves the rest alone
  EXPECT_THAT(recorded(), ElementsAre("one", "from the future", "two"));
  EXPECT_TRUE(older.hasCompletedMigrations(database));
  EXPECT_TRUE(newer.hasBeenSuperseded(database));  // "two" is unknown to it
}

// A task cancelled while it migrates (a project closed, the application
// quitting) stops after the migration under way: the file stays at its last
// whole migration and a later run goes on from there.
TEST_F(MigratorTest, ACancelledRunStopsAtTheLastWholeMigration) {
  std::stop_source cancel;
  std::vector<std::string> ran;
  DatabaseMigrator migrator;
  migrator.registerMigration("Create parents", [&](Connection& c) {
    ran.push_back("Create parents");
    c.execute("CREATE TABLE parents (id INTEGER PRIMARY KEY)");
    // The stop is requested inside the body, yet this migration is still committed and recorded;
    // cancellation takes effect before the next one begins.
    cancel.request_stop();
  });
  migrator.registerMigration("Create children", [&](Connection& c) {
    ran.push_back("Create children");
    c.execute("CREATE TABLE children (parentId INTEGER REFERENCES parents)");
  });
  EXPECT_THROW(withStopToken(cancel.get_token(), [&] { migrator.migrate(database); }), CancellationError);
  EXPECT_THAT(ran, ElementsAre("Create parents"));
  EXPECT_THAT(recorded(), ElementsAre("Create parents"));
  EXPECT_TRUE(foreignKeysOn());

  // Called outside withStopToken, so the earlier stop request does not reach this run.
  migrator.migrate(database);
  EXPECT_THAT(ran, ElementsAre("Create parents", "Create children"));
  EXPECT_THAT(recorded(), ElementsAre("Create parents", "Create children"));
}

TEST_F(MigratorTest, AnEmptyDatabaseHasNothingApplied) {
  DatabaseMigrator migrator;
  migrator.registerMigration("one", [](Connection&) {});
  EXPECT_THAT(migrator.appliedIdentifiers(database), ElementsAre());
  EXPECT_FALSE(migrator.hasBeenSuperseded(database));
  database.write([&](Connection& c) { EXPECT_THROW(migrator.migrate(c), DatabaseError); });
}

}  // namespace
}  // namespace pelora
