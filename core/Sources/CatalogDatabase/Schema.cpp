/*
 * Holds the texts of the catalog's table and index, the migration that runs them, and the opening
 * of the file. Opening gathers path, configuration and migrator into one description and hands it
 * to `openDefaultApplicationDatabase`; start-up then installs the result in the dependency values.
 * The in-memory stand-by database uses the same connection configuration but runs no migration.
 */
#include "CatalogDatabase/Schema.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

constexpr std::string_view kFileName = "Catalog.sqlite";

// Kept exactly as first shipped: the migration is identified by its name and
// files in the field were made by these texts.
constexpr const char* kCreateCatalogProjects = R"(CREATE TABLE "catalogProjects" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "machineId" TEXT NOT NULL,
  "projectUUID" TEXT,
  "rootPathRegistrationId" TEXT NOT NULL,
  "packagePath" TEXT NOT NULL,
  "currentPackageUrl" TEXT NOT NULL,
  "displayName" TEXT NOT NULL,
  "isAvailable" INTEGER NOT NULL DEFAULT 1,
  "imageCount" INTEGER,
  "createdAt" TEXT,
  "lastIndexedAt" TEXT NOT NULL,
  "lastOpenedAt" TEXT,
  "coverImageMtime" TEXT,
  UNIQUE ("machineId", "rootPathRegistrationId", "packagePath")
) STRICT)";

// Not unique: one machine may list the same project UUID in several rows, for example when a
// package was copied to a second folder.
constexpr const char* kCreateMachineUUIDIndex = R"(CREATE INDEX "idx_catalogProjects_machine_uuid"
  ON "catalogProjects" ("machineId", "projectUUID"))";

Database emptyDatabase() { return Database::inMemory(catalogDatabaseConfiguration()); }

}  // namespace

// The values are bound in the order of the question marks. The registration id must be lower-case
// like the stored text, as SQLite compares text by case unless told otherwise.
SQLFragment catalogKeyCondition(const CatalogProjectKey& key) {
  return SQLFragment("(\"machineId\" = ? AND \"rootPathRegistrationId\" = ?) AND \"packagePath\" = ?",
                     {key.machineId.rawValue, key.rootPathRegistrationId.lowercaseString(),
                      key.packagePath.rawValue()});
}

DatabaseConfiguration catalogDatabaseConfiguration() {
  DatabaseConfiguration configuration;
  // SQLite does not keep this setting in the file, so it has to be made on each connection.
  configuration.prepareConnection = [](Connection& connection) {
    // With WAL, a commit survives a crash of the process; at worst the last
    // commits are lost with the power.
    connection.execute("PRAGMA synchronous = NORMAL");
  };
  return configuration;
}

Database CatalogDatabaseKey::liveValue() { return emptyDatabase(); }
Database CatalogDatabaseKey::testValue() { return emptyDatabase(); }
Database CatalogDatabaseKey::previewValue() { return emptyDatabase(); }

DatabaseMigrator catalogDatabaseMigrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("Create initial tables", [](Connection& connection) {
    // The table comes first, since the index names it.
    connection.execute(kCreateCatalogProjects);
    connection.execute(kCreateMachineUUIDIndex);
  });
  return migrator;
}

URL catalogDatabaseURL() {
  URL folder = applicationDataDirectory();
  std::error_code error;
  // A folder that already exists is no error here. The `error_code` form leaves the failure to the
  // next line, which throws it with the path.
  std::filesystem::create_directories(folder.fileSystemPath(), error);
  if (error) throw FileError::fromErrno(error.value(), folder.fileSystemPath(), true);
  return folder.appending(kFileName, DirectoryHint::notDirectory);
}

Database openCatalogDatabase(const std::optional<URL>& url) {
  // Only the default location has its folder created; for a given `url` nothing is created here.
  URL location = url ? *url : catalogDatabaseURL();
  std::string path = location.fileSystemPath();
  std::printf("open \"%s\"\n", path.c_str());
  // Standard output is buffered when it is not a terminal; flushing brings the line out before the
  // opening, even if that then fails.
  std::fflush(stdout);
  ApplicationDatabaseFile file;
  file.path = path;
  file.contents = "the catalog of projects";
  file.rebuiltFrom = "the projects folders";
  file.configuration = catalogDatabaseConfiguration();
  file.migrator = catalogDatabaseMigrator();
  file.logCategory = "CatalogDatabase";
  return openDefaultApplicationDatabase(file);
}

void bootstrapCatalogDatabase(DependencyValues& values) {
  Database database = openCatalogDatabase();
  values.set<CatalogDatabaseKey>(std::move(database));
}

}  // namespace pelora
