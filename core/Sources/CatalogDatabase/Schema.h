// The per-machine catalog of projects: "Catalog.sqlite" in the application's
// support folder, one STRICT table `catalogProjects` listing every project
// package found under the registered projects folders, with one row per
// machine, projects folder and package path. The projects window, the
// projects sidebar and the transfer window read it instead of walking the
// disk; only the catalog reconciler and the recording of openings write it.
//
// Stored forms: UUIDs as 36 lower-case characters, dates as UTC
// "yyyy-MM-dd HH:mm:ss.SSS" (the form without the fraction reads too), URLs
// as their absolute strings, truth values as INTEGER 1 and 0, machine ids
// and relative paths as their raw text.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "Coding/Date.h"
#include "Coding/TaggedUUID.h"
#include "Coding/UUID.h"
#include "Database/Database.h"
#include "Database/Migrator.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "Dependencies/Dependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsDatabase.h"
#include "SettingsModel/PathRegistration.h"
#include "SettingsModel/SettingsColumns.h"
#include "URL/URL.h"

namespace pelora {

struct ProjectConfiguration;
struct ProjectLocation;
struct ProjectSidecar;

// What identifies one catalogued package on one machine: the machine, the
// registration of the projects folder it was found in, and the package's
// path below that folder. A column group of `catalogProjects`.
struct CatalogProjectKey {
  MachineID machineId;
  PathRegistration::ID rootPathRegistrationId;
  RelativeURL packagePath;

  // The key of a package under the first of `configurations` (in their
  // order) whose bound folder holds it; none when no bound folder does.
  static std::optional<CatalogProjectKey> forPackage(const URL& packageURL,
                                                     const std::vector<ProjectConfiguration>& configurations);

  // Never queried: the name the table declarations give a column group.
  static constexpr std::string_view tableName = "catalogProjectKeys";
  static constexpr auto tableColumns() {
    using R = CatalogProjectKey;
    return std::tuple{column("machineId", &R::machineId), column("rootPathRegistrationId", &R::rootPathRegistrationId),
                      column("packagePath", &R::packagePath)};
  }
  bool operator==(const CatalogProjectKey&) const = default;
};

// What the catalog shows of a project. A column group of `catalogProjects`.
struct CatalogProjectMetadata {
  std::string displayName;
  std::optional<std::int64_t> imageCount;
  std::optional<Date> createdAt;
  // The modification date of the package's cover image.
  std::optional<Date> coverImageMtime;

  // Of a discovered project: its display name, the sidecar's image count,
  // the sidecar's creation date else the package's birth time, and the
  // cover's modification date. Reads the file system for the two dates.
  static CatalogProjectMetadata of(const ProjectLocation& location, const std::optional<ProjectSidecar>& sidecar);

  static constexpr std::string_view tableName = "catalogProjectMetadatas";
  static constexpr auto tableColumns() {
    using R = CatalogProjectMetadata;
    return std::tuple{column("displayName", &R::displayName), column("imageCount", &R::imageCount),
                      column("createdAt", &R::createdAt), column("coverImageMtime", &R::coverImageMtime)};
  }
  bool operator==(const CatalogProjectMetadata&) const = default;
};

struct CatalogProjectTag;

// One row of `catalogProjects`. `Draft` is its insert form, whose id may be
// absent: the column's ON CONFLICT REPLACE clause then stores a fresh uuid().
template <class Key>
struct CatalogProjectRow {
  using ID = TaggedUUID<CatalogProjectTag>;
  using Record = CatalogProjectRow<ID>;
  using Draft = CatalogProjectRow<std::optional<ID>>;

  Key id{};
  CatalogProjectKey key;
  // The project's own UUID as its sidecar records it.
  std::optional<UUID> projectUUID;
  // False while the package or its projects folder cannot be reached.
  bool isAvailable = true;
  // The package directory's current location on this machine.
  RootURL currentPackageUrl;
  // The last rescan that saw the package.
  Date lastIndexedAt;
  std::optional<Date> lastOpenedAt;
  CatalogProjectMetadata metadata;

  // An insert form with every field of this row, its id included.
  Draft draft() const {
    return Draft{id, key, projectUUID, isAvailable, currentPackageUrl, lastIndexedAt, lastOpenedAt, metadata};
  }

  // The condition selecting the row of `key` (at most one, by the table's
  // unique key): machine, then folder registration, then package path.
  static SQLFragment matches(const CatalogProjectKey& key);

  // Stamps the opening of the package on its row and answers the row's id
  // (see CatalogDatabase/CatalogProject.h).
  static std::optional<ID> recordOpen(const UUID& projectUUID, const URL& packageURL,
                                      const std::function<void(const UUID&)>& reassignUUID);
  // The id of the row of `key`, or none. Throws the database's error.
  static std::optional<ID> findID(const CatalogProjectKey& key);

  static constexpr std::string_view tableName = "catalogProjects";
  static constexpr auto tableColumns() {
    using R = CatalogProjectRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      columnGroup("key", &R::key),
                      column("projectUUID", &R::projectUUID),
                      column("isAvailable", &R::isAvailable),
                      column("currentPackageUrl", &R::currentPackageUrl),
                      column("lastIndexedAt", &R::lastIndexedAt),
                      column("lastOpenedAt", &R::lastOpenedAt),
                      columnGroup("metadata", &R::metadata)};
  }
  bool operator==(const CatalogProjectRow&) const = default;
};
using CatalogProject = CatalogProjectRow<TaggedUUID<CatalogProjectTag>>;

SQLFragment catalogKeyCondition(const CatalogProjectKey& key);

template <class Key>
SQLFragment CatalogProjectRow<Key>::matches(const CatalogProjectKey& key) {
  return catalogKeyCondition(key);
}

// Its operations on openings (CatalogDatabase/CatalogProject.h).
std::optional<CatalogProject::ID> recordCatalogOpen(const UUID& projectUUID, const URL& packageURL,
                                                    const std::function<void(const UUID&)>& reassignUUID);
std::optional<CatalogProject::ID> findCatalogID(const CatalogProjectKey& key);

template <class Key>
std::optional<typename CatalogProjectRow<Key>::ID> CatalogProjectRow<Key>::recordOpen(
    const UUID& projectUUID, const URL& packageURL, const std::function<void(const UUID&)>& reassignUUID) {
  return recordCatalogOpen(projectUUID, packageURL, reassignUUID);
}
template <class Key>
std::optional<typename CatalogProjectRow<Key>::ID> CatalogProjectRow<Key>::findID(const CatalogProjectKey& key) {
  return findCatalogID(key);
}

// The catalog's database. Until start-up installs the opened file, and
// wherever nothing else is installed (tests, previews), an empty in-memory
// database with no tables: a statement on `catalogProjects` fails for want
// of the table instead of reading stale rows.
struct CatalogDatabaseKey {
  using Value = Database;
  static constexpr std::string_view dependencyName = "catalogDatabase";
  static Database liveValue();
  static Database testValue();
  static Database previewValue();
};

// The configuration of every catalog connection: WAL pools write with
// synchronous NORMAL.
DatabaseConfiguration catalogDatabaseConfiguration();

// The one migration, "Create initial tables": the table and its index.
DatabaseMigrator catalogDatabaseMigrator();

// The support folder with "Catalog.sqlite" appended. Creates the support
// folder first (with its parents); throws FileError when it cannot.
URL catalogDatabaseURL();

// Opens the catalog at `url` (default: `catalogDatabaseURL()`), writing the
// line `open "<path>"` (the decoded path) to standard output, and migrates
// it. A damaged file (not a database, malformed, lacking what the migration
// made, a folder or FIFO in its place) is set aside beside itself as
// "Catalog.sqlite.damaged-<UTC yyyyMMdd-HHmmss>" and a fresh, empty catalog
// opened, which the reconciler fills from the projects folders
// (openApplicationDatabase of DamagedDatabaseFiles). In preview and test
// contexts the location is ignored and a scratch file is opened instead.
// Throws what the location, the opening or the migration throws otherwise;
// nothing is kept open then.
Database openCatalogDatabase(const std::optional<URL>& url = std::nullopt);

// Opens the catalog at its default location and installs it in `values` as
// the catalog database; on failure throws and installs nothing.
void bootstrapCatalogDatabase(DependencyValues& values);

}  // namespace pelora
