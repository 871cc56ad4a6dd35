#include "TransferDatabase/TransferDatabase.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "Database/Connection.h"
#include "URL/FileError.h"
#include "Database/DefaultDatabase.h"
#include "Database/DatabaseError.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FileEnumeration/FileOperations.h"
#include "Logging/Logger.h"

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

constexpr const char* kCreateDestinations = R"(CREATE TABLE "transferDestinations" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "runID" TEXT NOT NULL REFERENCES "transferRuns"("id") ON DELETE CASCADE,
  "rootUrl" TEXT NOT NULL,
  "openedAt" TEXT,
  "openedAtOffsetFromLocal" REAL
) STRICT)";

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
  configuration.prepareConnection = [](Connection& connection) {
    // With WAL, a commit survives a crash of the process.
    connection.execute("PRAGMA synchronous = NORMAL");
  };
  return configuration;
}

DatabaseMigrator transferDatabaseMigrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("Create initial tables", [](Connection& connection) {
    connection.execute(kCreateRuns);
    connection.execute(kCreateDestinations);
    connection.execute(kCreateSourceFiles);
    connection.execute(kCreateDestinationFiles);
    for (const char* index : kCreateIndexes) connection.execute(index);
  });
  migrator.registerMigration("Rename captureDate to modificationDate", [](Connection& connection) {
    connection.execute(R"(ALTER TABLE "transferSourceFiles" RENAME COLUMN "captureDate" TO "modificationDate")");
  });
  migrator.registerMigration("Drop cameraSerial", [](Connection& connection) {
    connection.execute(R"(ALTER TABLE "transferSourceFiles" DROP COLUMN "cameraSerial")");
  });
  migrator.registerMigration("Rename eventName to tags", [](Connection& connection) {
    connection.execute(R"(ALTER TABLE "transferRuns" RENAME COLUMN "eventName" TO "tags")");
  });
  return migrator;
}

URL transferDatabaseURL() { return applicationDataDirectory().appending(kFileName, DirectoryHint::notDirectory); }

namespace {

// The ledger's file opened as it is, before any migration.
Database openUnmigrated(const std::optional<URL>& url) {
  if (!url) return Database::inMemory(transferDatabaseConfiguration());
  std::filesystem::path folder = std::filesystem::path(url->fileSystemPath()).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw FileError::fromErrno(error.value(), folder.string(), true);
  return openDefaultDatabase(url->fileSystemPath(), transferDatabaseConfiguration());
}

// SQLite's words for a file that is not a database, or a malformed one.
bool isDamagedFile(const DatabaseError& error) { return error.resultCode() == 26 || error.resultCode() == 11; }

// Failures that say nothing about the file's content: the file system,
// another process holding the file, memory. A migration failing so is no
// damage, and the file stays where it is.
bool isCircumstance(const DatabaseError& error) {
  switch (error.resultCode()) {
    case 3:   // SQLITE_PERM
    case 5:   // SQLITE_BUSY
    case 6:   // SQLITE_LOCKED
    case 7:   // SQLITE_NOMEM
    case 8:   // SQLITE_READONLY
    case 10:  // SQLITE_IOERR
    case 13:  // SQLITE_FULL
    case 14:  // SQLITE_CANTOPEN
    case 23:  // SQLITE_AUTH
      return true;
    default:
      return false;
  }
}

std::string utcStamp(Date date) {
  std::time_t seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// Renames `from` to `to` (or, when that name is taken, to `to` with "-2",
// "-3", ... appended), never replacing anything. Answers the name used; none
// when there is nothing at `from`. Throws FileError.
std::optional<std::string> setAside(const std::string& from, const std::string& to) {
  if (!std::filesystem::exists(std::filesystem::symlink_status(from))) return std::nullopt;
  for (int attempt = 1;; ++attempt) {
    std::string name = attempt == 1 ? to : to + "-" + std::to_string(attempt);
    try {
      moveItemWithoutReplacing(from, name);
      return name;
    } catch (const FileError&) {
      if (!std::filesystem::exists(std::filesystem::symlink_status(name)) || attempt >= 100) throw;
    }
  }
}

Database replaceDamagedLedger(const URL& url, const std::string& cause) {
  const std::string path = url.fileSystemPath();
  const std::string suffix = ".damaged-" + utcStamp(dependency<DateGenerator>()());
  auto kept = setAside(path, path + suffix);
  setAside(path + "-wal", path + "-wal" + suffix);
  setAside(path + "-shm", path + "-shm" + suffix);
  Logger("TransferDatabase")
      .error("The transfer ledger could not be opened and was kept as %s: %s",
             kept ? kept->c_str() : (path + suffix).c_str(), cause.c_str());
  return openTransferDatabase(url);
}

}  // namespace

Database openTransferDatabase(const std::optional<URL>& url) {
  Database database = openUnmigrated(url);
  transferDatabaseMigrator().migrate(database);
  return database;
}

Database openTransferDatabaseSettingAsideDamage(const URL& url) {
  std::optional<Database> database;
  try {
    database.emplace(openUnmigrated(url));
  } catch (const DatabaseError& error) {
    if (!isDamagedFile(error)) throw;
    return replaceDamagedLedger(url, error.what());
  }
  try {
    transferDatabaseMigrator().migrate(*database);
    return std::move(*database);
  } catch (const DatabaseError& error) {
    if (isCircumstance(error)) throw;
    std::string cause = error.what();
    database.reset();  // closed before its file is moved
    return replaceDamagedLedger(url, cause);
  }
}

void bootstrapTransferDatabase(DependencyValues& values, const std::optional<URL>& url) {
  Database database = openTransferDatabase(url);
  values.set<TransferDatabaseKey>(std::move(database));
}

void bootstrapTransferDatabaseAsDefault(DependencyValues& values, const std::optional<URL>& url) {
  Database database = openTransferDatabase(url);
  values.set<TransferDatabaseKey>(database);
  values.set<DefaultDatabaseKey>(std::move(database));
}

}  // namespace pelora
