/*
 * Builds the ledger's SQLite schema and opens databases that have it. Opening takes two steps: a
 * file or an in-memory database is opened with the ledger's connection configuration, then the
 * registered migrations run on it. Only a database that came through both is returned or installed
 * in the dependency values. The table texts keep the first column names, so the row types fit the
 * schema only after the last migration. The opening that sets damage aside is given the same
 * configuration and migrator, so both ways lead to the same schema.
 */
#include "TransferDatabase/TransferDatabase.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "Database/Connection.h"
#include "URL/FileError.h"
#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

namespace {

constexpr const char* kFileName = "Transfer.sqlite";

// SQLite keeps these texts in the schema, so they stay exactly as first
// written; later shapes come from the migrations that follow.
constexpr const char* kCreateRuns = R"(CREATE TABLE "transferRuns" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "kind" TEXT NOT NULL,
  "status" TEXT NOT NULL,
  "startedAt" TEXT NOT NULL,
  "endedAt" TEXT,
  "expectedFileCount" INTEGER,
  "eventName" TEXT
) STRICT)";

// Deleting a run deletes its destinations and source files through ON DELETE CASCADE, and through
// those the copies, as long as the connection enforces foreign keys. An insert that binds NULL as
// "id" gets a fresh uuid(), because ON CONFLICT REPLACE on a NOT NULL column puts the default in
// place of the NULL.
constexpr const char* kCreateDestinations = R"(CREATE TABLE "transferDestinations" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "runID" TEXT NOT NULL REFERENCES "transferRuns"("id") ON DELETE CASCADE,
  "rootUrl" TEXT NOT NULL,
  "openedAt" TEXT,
  "openedAtOffsetFromLocal" REAL
) STRICT)";

// Queries must not take their column names from here: once all migrations have run, "captureDate"
// is called "modificationDate", "cameraSerial" is gone and "origin" stands at the end.
constexpr const char* kCreateSourceFiles = R"(CREATE TABLE "transferSourceFiles" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "runID" TEXT NOT NULL REFERENCES "transferRuns"("id") ON DELETE CASCADE,
  "url" TEXT NOT NULL,
  "fileName" TEXT NOT NULL,
  "byteCount" INTEGER NOT NULL,
  "captureDate" TEXT,
  "cameraSerial" TEXT,
  "algorithm" TEXT,
  "hex" TEXT,
  "verdict" TEXT NOT NULL,
  "error" TEXT,
  "recordedAt" TEXT NOT NULL
) STRICT)";

// Each copy points to a source file and to a destination. The schema does not check that both
// belong to the same run; `insertFileDelivery` sees to that by looking for the destination among
// the run's own.
constexpr const char* kCreateDestinationFiles = R"(CREATE TABLE "transferDestinationFiles" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "sourceFileID" TEXT NOT NULL REFERENCES "transferSourceFiles"("id") ON DELETE CASCADE,
  "destinationID" TEXT NOT NULL REFERENCES "transferDestinations"("id") ON DELETE CASCADE,
  "relativeUrl" TEXT NOT NULL,
  "outcome" TEXT NOT NULL,
  "error" TEXT,
  "arrivedAt" TEXT,
  "arrivedAtOffsetFromLocal" REAL
) STRICT)";

// The indexes on "hex" and on name and size serve the two `sourceFilesMatching` lookups. The
// others cover the foreign keys, which joins, lists by run and cascading deletes search by.
constexpr const char* kCreateIndexes[] = {
    R"(CREATE INDEX "idx_transferDestinations_runID" ON "transferDestinations" ("runID"))",
    R"(CREATE INDEX "idx_transferSourceFiles_runID" ON "transferSourceFiles" ("runID"))",
    R"(CREATE INDEX "idx_transferSourceFiles_hex" ON "transferSourceFiles" ("hex"))",
    R"(CREATE INDEX "idx_transferSourceFiles_name_size" ON "transferSourceFiles" ("fileName", "byteCount"))",
    R"(CREATE INDEX "idx_transferDestinationFiles_sourceFileID" ON "transferDestinationFiles" ("sourceFileID"))",
    R"(CREATE INDEX "idx_transferDestinationFiles_destinationID" ON "transferDestinationFiles" ("destinationID"))",
};

Database emptyDatabase() { return Database::inMemory(); }

}  // namespace

Database TransferDatabaseKey::liveValue() { return emptyDatabase(); }
Database TransferDatabaseKey::testValue() { return emptyDatabase(); }
Database TransferDatabaseKey::previewValue() { return emptyDatabase(); }

DatabaseConfiguration transferDatabaseConfiguration() {
  DatabaseConfiguration configuration;
  // SQLite keeps `synchronous` per connection and not in the file, so it is set whenever a
  // connection is prepared and could not be left to a migration.
  configuration.prepareConnection = [](Connection& connection) {
    // With WAL, a commit survives a crash of the process.
    connection.execute("PRAGMA synchronous = NORMAL");
  };
  return configuration;
}

// A step relies on the columns as the steps before it left them, so a further change of the schema
// belongs at the end, as a migration of its own.
DatabaseMigrator transferDatabaseMigrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("Create initial tables", [](Connection& connection) {
    connection.execute(kCreateRuns);
    connection.execute(kCreateDestinations);
    connection.execute(kCreateSourceFiles);
    connection.execute(kCreateDestinationFiles);
    // An index can only be created on an existing table, so the indexes follow all four tables.
    for (const char* index : kCreateIndexes) connection.execute(index);
  });
  migrator.registerMigration("Rename captureDate to modificationDate", [](Connection& connection) {
    connection.execute(R"(ALTER TABLE "transferSourceFiles" RENAME COLUMN "captureDate" TO "modificationDate")");
  });
  migrator.registerMigration("Drop cameraSerial", [](Connection& connection) {
    // SQLite refuses to drop a column that an index uses; none of the indexes above covers this
    // one.
    connection.execute(R"(ALTER TABLE "transferSourceFiles" DROP COLUMN "cameraSerial")");
  });
  migrator.registerMigration("Rename eventName to tags", [](Connection& connection) {
    connection.execute(R"(ALTER TABLE "transferRuns" RENAME COLUMN "eventName" TO "tags")");
  });
  migrator.registerMigration("Add origin to source files", [](Connection& connection) {
    // The column is nullable and has no default, so rows already stored read as NULL.
    connection.execute(R"(ALTER TABLE "transferSourceFiles" ADD COLUMN "origin" TEXT)");
  });
  return migrator;
}

URL transferDatabaseURL() { return applicationDataDirectory().appending(kFileName, DirectoryHint::notDirectory); }

namespace {

// The ledger's file opened as it is, before any migration.
Database openUnmigrated(const std::optional<URL>& url) {
  if (!url) return Database::inMemory(transferDatabaseConfiguration());
  // For "/data/app/Transfer.sqlite" this is "/data/app", the folder that has to exist before
  // SQLite can create the file.
  std::filesystem::path folder = std::filesystem::path(url->fileSystemPath()).parent_path();
  std::error_code error;
  // A folder that already exists is no error here. The overload with an error code does not throw
  // for a file system failure, which lets the next line report it as a `FileError` naming the
  // folder.
  std::filesystem::create_directories(folder, error);
  if (error) throw FileError::fromErrno(error.value(), folder.string(), true);
  return openDefaultDatabase(url->fileSystemPath(), transferDatabaseConfiguration());
}

}  // namespace

Database openTransferDatabase(const std::optional<URL>& url) {
  Database database = openUnmigrated(url);
  // If a migration throws, the local `database` is destroyed during unwinding and no caller gets a
  // half-migrated ledger.
  transferDatabaseMigrator().migrate(database);
  return database;
}

// The migrator is handed over instead of being run afterwards, because a file that cannot be
// migrated counts as damaged too and must be noticed while it can still be replaced.
Database openTransferDatabaseSettingAsideDamage(const URL& url) {
  ApplicationDatabaseFile file;
  file.path = url.fileSystemPath();
  file.contents = "the record of transfers";
  file.configuration = transferDatabaseConfiguration();
  file.migrator = transferDatabaseMigrator();
  file.logCategory = "TransferDatabase";
  return openDefaultApplicationDatabase(file);
}

void bootstrapTransferDatabase(DependencyValues& values, const std::optional<URL>& url) {
  // `values` is touched only after opening and migrating have succeeded, so a throw leaves the
  // database installed before in use.
  Database database = openTransferDatabase(url);
  values.set<TransferDatabaseKey>(std::move(database));
}

void bootstrapTransferDatabaseAsDefault(DependencyValues& values, const std::optional<URL>& url) {
  Database database = openTransferDatabase(url);
  // The first key gets a copy and the second the original. Both share one writer, so writes
  // through either key take their turn instead of competing for the file's lock.
  values.set<TransferDatabaseKey>(database);
  values.set<DefaultDatabaseKey>(std::move(database));
}

}  // namespace pelora
