/*
 * Defines the settings schema as an ordered list of migrations and opens the file that holds it.
 * Opening resolves the location, then hands path, connection configuration and migrator to the
 * shared routine for application databases. At start-up the opened handle is installed among the
 * dependencies, and the default rows are written in one separate transaction that needs the
 * migrated tables. Until then the dependency yields an in-memory database on which no migration
 * has run.
 */
#include "SettingsModel/SettingsDatabase.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "Concurrency/Cancellation.h"
#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsModel/ProjectTemplates.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

// Shared by settingsDatabaseURL and settingsDatabaseExists, so that the existence test looks at
// the very file that opening would use.
constexpr std::string_view kFileName = "Settings.sqlite";

// The statements are kept exactly as first shipped: a migration is
// identified by its name, and files in the field were made by these texts.
constexpr const char* kCreatePathRegistrations = R"(CREATE TABLE "pathRegistrations" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "originalUrl" TEXT NOT NULL,
  "machineId" TEXT NOT NULL,
  "machineName" TEXT,
  "createdAt" TEXT NOT NULL
) STRICT)";

// A registration is a folder as first chosen; a binding is where one machine finds it. The UNIQUE
// pair allows one binding per registration and machine, which lets queries join on both without
// multiplying rows. Bindings disappear with their registration.
constexpr const char* kCreatePathBindings = R"(CREATE TABLE "pathBindings" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "pathRegistrationId" TEXT NOT NULL REFERENCES "pathRegistrations"("id") ON DELETE CASCADE,
  "machineId" TEXT NOT NULL,
  "machineName" TEXT,
  "currentUrl" TEXT NOT NULL,
  "bookmark" TEXT,
  "volumeName" TEXT,
  "updatedAt" TEXT NOT NULL,
  UNIQUE ("pathRegistrationId", "machineId")
) STRICT)";

// RESTRICT means a registration cannot be deleted while a template uses it, so callers repoint or
// delete the template first. The default columns missing here are added by the third and sixth
// migrations.
constexpr const char* kCreateProjectTemplates = R"(CREATE TABLE "projectTemplates" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "name" TEXT NOT NULL,
  "rootPathRegistrationId" TEXT NOT NULL REFERENCES "pathRegistrations"("id") ON DELETE RESTRICT,
  "relativePathTemplate" TEXT,
  "askForNameEveryTime" INTEGER NOT NULL DEFAULT 0
) STRICT)";

// The folder is nullable here, unlike in projectTemplates, so a preset can exist without one.
constexpr const char* kCreateExportPresets = R"(CREATE TABLE "exportPresets" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "name" TEXT NOT NULL,
  "rootPathRegistrationId" TEXT REFERENCES "pathRegistrations"("id") ON DELETE RESTRICT,
  "relativePathTemplate" TEXT,
  "collisionStrategy" TEXT,
  "formatSettings" TEXT
) STRICT)";

constexpr const char* kCreateTransferPresets = R"(CREATE TABLE "transferPresets" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "name" TEXT NOT NULL,
  "relativePathTemplate" TEXT,
  "copiedFilePolicy" TEXT,
  "existingFilePolicy" TEXT
) STRICT)";

// Deleting a preset removes its destinations, but not the registrations they point to; those need
// their own clean-up. The two UNIQUE rules allow a position and a registration once per preset, so
// a reordering cannot simply update positions row by row without passing through clashes.
constexpr const char* kCreateTransferPresetDestinations = R"(CREATE TABLE "transferPresetDestinations" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "transferPresetId" TEXT NOT NULL REFERENCES "transferPresets"("id") ON DELETE CASCADE,
  "pathRegistrationId" TEXT NOT NULL REFERENCES "pathRegistrations"("id") ON DELETE RESTRICT,
  "position" INTEGER NOT NULL,
  UNIQUE ("transferPresetId", "position"),
  UNIQUE ("transferPresetId", "pathRegistrationId")
) STRICT)";

// The added columns are nullable and have no default, so rows written earlier read back as NULL,
// meaning that no view default was chosen.
constexpr const char* kAddDefaultCanvasColor = R"(ALTER TABLE "projectTemplates" ADD COLUMN "defaultCanvasColor" TEXT)";
constexpr const char* kAddDefaultGridColumns =
    R"(ALTER TABLE "projectTemplates" ADD COLUMN "defaultGridColumns" INTEGER)";

// SQL replace changes each occurrence and leaves the rest: '{date}/{event}' becomes
// '{date}/{tags}'. A NULL template stays NULL.
constexpr const char* kRenameEventToTags = R"(UPDATE "transferPresets"
SET "relativePathTemplate" = replace("relativePathTemplate", '{event}', '{tags}'))";

// Positions are unique across the whole table here, not within a parent as they are for transfer
// destinations.
constexpr const char* kCreateImportSources = R"(CREATE TABLE "importSources" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "kind" TEXT NOT NULL,
  "name" TEXT NOT NULL,
  "pathRegistrationId" TEXT REFERENCES "pathRegistrations"("id") ON DELETE RESTRICT,
  "position" INTEGER NOT NULL,
  UNIQUE ("position")
) STRICT)";

// Maps each absolute path of an import source to one registration. The rows go with their source,
// while the registrations stay until deleted separately.
constexpr const char* kCreateLightroomCatalogRoots = R"(CREATE TABLE "lightroomCatalogRoots" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "importSourceId" TEXT NOT NULL REFERENCES "importSources"("id") ON DELETE CASCADE,
  "absolutePath" TEXT NOT NULL,
  "pathRegistrationId" TEXT NOT NULL REFERENCES "pathRegistrations"("id") ON DELETE RESTRICT,
  UNIQUE ("importSourceId", "absolutePath")
) STRICT)";

constexpr const char* kAddDefaultFilterFields =
    R"(ALTER TABLE "projectTemplates" ADD COLUMN "defaultFilterFields" TEXT)";
constexpr const char* kAddDefaultSortOrder = R"(ALTER TABLE "projectTemplates" ADD COLUMN "defaultSortOrder" TEXT)";
constexpr const char* kAddDefaultSortInvert =
    R"(ALTER TABLE "projectTemplates" ADD COLUMN "defaultSortInvert" INTEGER)";

// Turns an array of statements into a migration body that runs them in array order. The closure
// keeps a reference to the array and does not copy it, so the array must outlive the migrator; the
// namespace-scope constants below do. A temporary or local array would leave it dangling.
template <std::size_t N>
std::function<void(Connection&)> statements(const char* const (&texts)[N]) {
  return [&texts](Connection& connection) {
    for (const char* text : texts) connection.execute(text);
  };
}

constexpr const char* kMigration1[] = {kCreatePathRegistrations, kCreatePathBindings, kCreateProjectTemplates,
                                       kCreateExportPresets};
constexpr const char* kMigration2[] = {kCreateTransferPresets, kCreateTransferPresetDestinations};
constexpr const char* kMigration3[] = {kAddDefaultCanvasColor, kAddDefaultGridColumns};
constexpr const char* kMigration4[] = {kRenameEventToTags};
constexpr const char* kMigration5[] = {kCreateImportSources, kCreateLightroomCatalogRoots};
constexpr const char* kMigration6[] = {kAddDefaultFilterFields, kAddDefaultSortOrder, kAddDefaultSortInvert};

Database emptyDatabase() { return Database::inMemory(settingsDatabaseConfiguration()); }

}  // namespace

// Foreign keys are a per-connection setting in SQLite, and the CASCADE and RESTRICT rules of the
// schema work only where it is on. Refusing double-quoted literals makes a misspelt column name
// such as "nmae" an error instead of silently reading as text.
DatabaseConfiguration settingsDatabaseConfiguration() {
  DatabaseConfiguration configuration;
  configuration.foreignKeysEnabled = true;
  configuration.acceptsDoubleQuotedStringLiterals = false;
  configuration.prepareConnection = [](Connection& connection) {
    // The pairing of WAL with NORMAL: a commit survives a crash of the
    // process, and at worst the last commits are lost with the power.
    connection.execute("PRAGMA synchronous = NORMAL");
  };
  return configuration;
}

// Each call builds a fresh database, so two contexts that fall back to it do not share rows.
Database SettingsDatabaseKey::liveValue() { return emptyDatabase(); }
Database SettingsDatabaseKey::testValue() { return emptyDatabase(); }
Database SettingsDatabaseKey::previewValue() { return emptyDatabase(); }

URL settingsDatabaseURL() {
  URL folder = applicationDataDirectory();
  std::error_code error;
  // SQLite creates a missing database file but not its folder, so the folder has to be there
  // before opening.
  std::filesystem::create_directories(folder.fileSystemPath(), error);
  if (error) throw FileError::fromErrno(error.value(), folder.fileSystemPath(), true);
  return folder.appending(kFileName, DirectoryHint::notDirectory);
}

bool settingsDatabaseExists() {
  URL file = applicationDataDirectory().appending(kFileName, DirectoryHint::notDirectory);
  std::error_code error;
  // With the error_code overload, a path that cannot be examined counts as absent instead of
  // throwing. The location is composed by hand because settingsDatabaseURL would create the
  // folder.
  return std::filesystem::exists(file.fileSystemPath(), error);
}

// The order is part of the schema: the third and sixth migrations alter a table made by the first,
// and the fourth updates one made by the second. A new migration goes at the end under a new name.
DatabaseMigrator settingsDatabaseMigrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("Create initial tables", statements(kMigration1));
  migrator.registerMigration("add transferPresets", statements(kMigration2));
  migrator.registerMigration("add project settings", statements(kMigration3));
  migrator.registerMigration("rename {event} to {tags} in transferPresets", statements(kMigration4));
  migrator.registerMigration("add importSources", statements(kMigration5));
  migrator.registerMigration("add project template filters and sort", statements(kMigration6));
  return migrator;
}

Database openSettingsDatabase(const std::optional<URL>& url) {
  // The default location is worked out only when none is given, since doing so creates the support
  // folder.
  URL location = url ? *url : settingsDatabaseURL();
  std::string path = location.fileSystemPath();
  std::printf("open \"%s\"\n", path.c_str());
  // Standard output is usually buffered when it is not a terminal; the flush gets the line out
  // before the opening, which may take long or fail.
  std::fflush(stdout);
  ApplicationDatabaseFile file;
  file.path = path;
  file.contents = "the registered folders, project templates, presets and import sources";
  file.configuration = settingsDatabaseConfiguration();
  file.migrator = settingsDatabaseMigrator();
  file.logCategory = "SettingsDatabase";
  return openDefaultApplicationDatabase(file);
}

void prepareSettingsDatabase(DependencyValues& values) {
  // Opened into a local first, so an exception leaves the values untouched.
  Database database = openSettingsDatabase();
  values.set<SettingsDatabaseKey>(std::move(database));
}

void createSettingsDefaults(const Database& database) {
  try {
    // Both defaults share one write: if the export presets fail, the template made just before is
    // undone too. A projects folder already created on disk is not part of the transaction and
    // stays.
    database.write([](Connection& connection) {
      createDefaultProjectTemplateIfNeeded(connection);
      createDefaultExportPresetsIfNeeded(connection);
    });
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    reportIssue(std::string("Could not create the default settings: ") + error.what());
  }
}

}  // namespace pelora
