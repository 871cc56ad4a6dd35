/*
 * Exercises the ledger database's migrations and its handling of interrupted runs against real
 * SQLite databases, one on disk and the others created through the in-memory or no-URL openers.
 * The first two tests cover both ways to the current schema: a new file that runs the migrations
 * from nothing, and an older ledger with data that must catch up. The last two seed runs with raw
 * SQL, then call the functions that list the roots of running runs and close those runs. Roots
 * have to be read before closing, because closing changes the status by which they are found.
 */
#include "TransferDatabase/TransferDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

std::vector<std::string> columns(const Database& database, const std::string& table) {
  return database.read(
      [&](Connection& c) { return c.fetchAll<std::string>("SELECT name FROM pragma_table_info(?) ORDER BY cid", table); });
}

TEST(TransferDatabase, OpensInAMissingFolderAndReachesTheCurrentShapeOnce) {
  testing::TemporaryDirectory temporary;
  // Neither "deep" nor "er" exists yet, so opening has to create two levels of folders before
  // SQLite can create the file.
  URL url = URL::fileURL((temporary.path() / "deep" / "er" / "Transfer.sqlite").string(), false);
  Database database = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); },
                                       [&] { return openTransferDatabase(url); });
  EXPECT_TRUE(std::filesystem::exists(temporary.path() / "deep" / "er" / "Transfer.sqlite"));
  // A migration that adds a column puts it last, which is why "origin" closes the second list
  // while renamed columns keep their old places.
  EXPECT_EQ(columns(database, "transferRuns"),
            (std::vector<std::string>{"id", "kind", "status", "startedAt", "endedAt", "expectedFileCount", "tags"}));
  EXPECT_EQ(columns(database, "transferSourceFiles"),
            (std::vector<std::string>{"id", "runID", "url", "fileName", "byteCount", "modificationDate", "algorithm",
                                      "hex", "verdict", "error", "recordedAt", "origin"}));
  // The identifiers are stored in the database and decide what still has to run. Changing the text
  // of one would make existing ledgers look as if they had never had that migration.
  EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(database),
            (std::vector<std::string>{"Create initial tables", "Rename captureDate to modificationDate",
                                      "Drop cameraSerial", "Rename eventName to tags",
                                      "Add origin to source files"}));
  // SQLite leaves sql NULL for the indexes it makes itself for PRIMARY KEY and UNIQUE constraints,
  // so the count covers just those made by a CREATE INDEX statement.
  auto indexCount = [](const Database& d) {
    return d.read([](Connection& c) {
      return c.fetchOne<int>("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL").value();
    });
  };
  EXPECT_EQ(indexCount(database), 6);
}

TEST(TransferDatabase, AnOldLedgerKeepsItsValuesUnderTheRenamedColumns) {
  Database database = Database::inMemory(transferDatabaseConfiguration());
  // A ledger as the first version left it: its first shape, bookkeeping that
  // names only the first migration, and one run with a file.
  database.writeWithoutTransaction([](Connection& c) {
    // The full migration runs first and is then undone step by step, so the old shape is derived
    // from the current one instead of being kept as a second copy of the schema.
    transferDatabaseMigrator().migrate(c);
    c.execute(R"(ALTER TABLE "transferSourceFiles" DROP COLUMN "origin")");
    c.execute(R"(ALTER TABLE "transferRuns" RENAME COLUMN "tags" TO "eventName")");
    c.execute(R"(ALTER TABLE "transferSourceFiles" RENAME COLUMN "modificationDate" TO "captureDate")");
    // The column must be back before migrating, since "Drop cameraSerial" will run again and
    // SQLite refuses to drop a column that is not there.
    c.execute(R"(ALTER TABLE "transferSourceFiles" ADD COLUMN "cameraSerial" TEXT)");
    // With one identifier left, the migrator sees four migrations as pending and applies them to
    // the old shape.
    c.execute("DELETE FROM appliedMigrations WHERE identifier != 'Create initial tables'");
    c.execute(R"(INSERT INTO "transferRuns" ("kind", "status", "startedAt", "eventName") VALUES ('card', 'completed', '2026-01-01 10:00:00.000', 'Wedding'))");
    // The run was inserted without an id, so the file row takes it from the table by SELECT. With
    // one run present this inserts exactly one row.
    c.execute(
        R"(INSERT INTO "transferSourceFiles" ("runID", "url", "fileName", "byteCount", "captureDate", "cameraSerial", "verdict", "recordedAt") SELECT id, 'file:///a.jpg', 'a.jpg', 5, '2025-12-31 09:00:00.000', 'S1', 'copied', '2026-01-01 10:00:00.000' FROM "transferRuns")");
  });
  transferDatabaseMigrator().migrate(database);
  EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::string>(R"(SELECT "tags" FROM "transferRuns")").value(); }),
            "Wedding");
  EXPECT_EQ(database.read([](Connection& c) {
              return c.fetchOne<std::string>(R"(SELECT "modificationDate" FROM "transferSourceFiles")").value();
            }),
            "2025-12-31 09:00:00.000");
  // Its rows say nothing of where their files were read from.
  EXPECT_EQ(columns(database, "transferSourceFiles").size(), 12u);
  EXPECT_EQ(database.read([](Connection& c) {
              return c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "transferSourceFiles" WHERE "origin" IS NULL)").value();
            }),
            1);
}

TEST(TransferDatabase, RunsLeftRunningAtLaunchEndCancelledNow) {
  Database database = openTransferDatabase(std::nullopt);
  database.write([](Connection& c) {
    c.execute(R"(INSERT INTO "transferRuns" ("id", "kind", "status", "startedAt") VALUES
      ('a', 'card', 'running', '2026-01-01 10:00:00.000'),
      ('b', 'card', 'completed', '2026-01-01 09:00:00.000'),
      ('c', 'watch', 'running', '2026-01-01 08:00:00.000'))");
  });
  // The half second shows that the stored text keeps milliseconds: .5 becomes ".500".
  Date now = Date::fromSecondsSince1970(1767261600.5);  // 2026-01-01 10:00:00.500 UTC
  withDependencies([&](DependencyValues& v) { v.set<DateGenerator>(DateGenerator::constant(now)); },
                   [&] { database.write([](Connection& c) { closeInterruptedRuns(c); }); });
  // In SQL, joining text with NULL gives NULL, so coalesce turns a missing endedAt into '-' and
  // keeps the row readable.
  auto rows = database.read([](Connection& c) {
    return c.fetchAll<std::string>(
        R"(SELECT id || ' ' || status || ' ' || coalesce("endedAt", '-') FROM "transferRuns" ORDER BY id)");
  });
  // Both running runs get the same end time whatever their kind or start, and the completed run
  // keeps its empty endedAt.
  EXPECT_EQ(rows, (std::vector<std::string>{"a cancelled 2026-01-01 10:00:00.500", "b completed -",
                                            "c cancelled 2026-01-01 10:00:00.500"}));
}

// Where runs cut off may have left staging files: the roots of the runs
// still running, each once, read before they are closed.
TEST(TransferDatabase, TheRootsOfRunsLeftRunningAreEachNamedOnce) {
  Database database = openTransferDatabase(std::nullopt);
  database.write([](Connection& c) {
    c.execute(R"(INSERT INTO "transferRuns" ("id", "kind", "status", "startedAt") VALUES
      ('a', 'card', 'running', '2026-01-01 10:00:00.000'),
      ('b', 'card', 'completed', '2026-01-01 09:00:00.000'),
      ('c', 'card', 'running', '2026-01-01 08:00:00.000'))");
    // Backup belongs to both running runs and must come out once; Done belongs to a completed run
    // and must not come out.
    c.execute(R"(INSERT INTO "transferDestinations" ("runID", "rootUrl") VALUES
      ('a', 'file:///media/jo/Backup/'), ('a', 'file:///home/jo/Photos/'), ('b', 'file:///media/jo/Done/'),
      ('c', 'file:///media/jo/Backup/'))");
  });
  auto roots = database.read([](Connection& c) { return rootsOfRunningRuns(c); });
  std::vector<std::string> texts;
  for (const auto& root : roots) texts.push_back(root.rawValue());
  // Photos comes before Backup although it was inserted after it: the expected order is that of
  // the URL texts, not of insertion.
  EXPECT_EQ(texts, (std::vector<std::string>{"file:///home/jo/Photos/", "file:///media/jo/Backup/"}));
  withDependencies([](DependencyValues& v) { v.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(0))); },
                   [&] { database.write([](Connection& c) { closeInterruptedRuns(c); }); });
  // Closing left no run with status running, so the same query now finds no roots even though the
  // destination rows were not deleted.
  EXPECT_TRUE(database.read([](Connection& c) { return rootsOfRunningRuns(c); }).empty());
}

}  // namespace
}  // namespace pelora
