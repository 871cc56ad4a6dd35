/*
 * Derives a package's catalog key and metadata, and records the opening of a project. A key joins
 * machine, folder registration and the path relative to the bound folder, so recordCatalogOpen
 * reads the configurations before it touches the catalog. The settings read, the two catalog
 * writes and the final lookup are separate steps, so no database access spans the caller's
 * reassignUUID.
 */
#include "CatalogDatabase/CatalogProject.h"

#include <filesystem>

#include "Dependencies/BuiltinDependencies.h"
#include "ProjectStorage/ProjectLayout.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

Date now() { return dependency<DateGenerator>()(); }

std::string nameWithoutExtension(const RootURL& url) {
  std::string name = std::filesystem::path(url.path()).filename().string();
  auto dot = name.rfind('.');
  // A leading dot does not start an extension: "Trip.v2.pkg" becomes "Trip.v2", while ".hidden"
  // stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

std::optional<CatalogProjectKey> CatalogProjectKey::forPackage(
    const URL& packageURL, const std::vector<ProjectConfiguration>& configurations) {
  // The first bound folder that holds the package wins, so with nested folders the order of the
  // configurations decides the key.
  for (const auto& configuration : configurations) {
    if (!configuration.pathBinding) continue;
    if (auto relative = RelativeURL::fromURL(packageURL, configuration.pathBinding->currentUrl))
      return CatalogProjectKey{configuration.machineId, configuration.pathRegistration.id, *relative};
  }
  return std::nullopt;
}

CatalogProjectMetadata CatalogProjectMetadata::of(const ProjectLocation& location,
                                                  const std::optional<ProjectSidecar>& sidecar) {
  CatalogProjectMetadata metadata;
  metadata.displayName = location.displayName();
  if (sidecar) metadata.imageCount = sidecar->imageCount;
  // The sidecar's date wins; the package's own creation date stands in when there is no sidecar or
  // it has no date.
  metadata.createdAt = sidecar && sidecar->createdAt ? sidecar->createdAt : location.packageCreationDate();
  metadata.coverImageMtime = location.coverModificationDate();
  return metadata;
}

std::optional<CatalogProject::ID> findCatalogID(const CatalogProjectKey& key) {
  auto condition = CatalogProject::matches(key);
  return dependency<CatalogDatabaseKey>().read([&](Connection& connection) {
    return fetchOne<CatalogProject::ID>(connection,
                                        SQLFragment("SELECT \"id\" FROM \"catalogProjects\" WHERE ") + condition);
  });
}

std::optional<CatalogProject::ID> recordCatalogOpen(const UUID& projectUUID, const URL& openedURL,
                                                    const std::function<void(const UUID&)>& reassignUUID) {
  auto configurations = dependency<SettingsDatabaseKey>().read(
      [](Connection& connection) { return AllProjectConfigurations().fetch(connection); });
  // A package is a directory: its key is made from the directory form of its
  // URL, as the rescans make it, whether or not the caller wrote the slash.
  auto package = RootURL::fromURL(openedURL);
  if (!package) return std::nullopt;
  const RootURL& packageURL = *package;
  auto key = CatalogProjectKey::forPackage(packageURL.url(), configurations);
  if (!key) return std::nullopt;

  const Database catalog = dependency<CatalogDatabaseKey>();
  // The fresh UUID is handed out of the transaction, so that reassignUUID runs without the writer
  // being held.
  auto replacement = catalog.write([&](Connection& connection) -> std::optional<UUID> {
    auto claims = *connection.fetchOne<std::int64_t>(
        "SELECT count(*) FROM \"catalogProjects\" WHERE \"machineId\" = ? AND \"projectUUID\" = ?", key->machineId,
        projectUUID);
    // The stamp goes by UUID, not by key. If the one row still lists an older path, the lookup at
    // the end finds no row for the new key and answers none.
    if (claims == 1) {
      connection.execute(
          "UPDATE \"catalogProjects\" SET \"lastOpenedAt\" = ? WHERE \"machineId\" = ? AND \"projectUUID\" = ?", now(),
          key->machineId, projectUUID);
      return std::nullopt;
    }
    if (claims > 1) return dependency<UUIDGenerator>()();
    Date openedAt = now();
    CatalogProject::Draft provisional{
        .id = std::nullopt,
        .key = *key,
        .projectUUID = std::nullopt,
        .isAvailable = true,
        .currentPackageUrl = packageURL,
        .lastIndexedAt = kCatalogDistantPast,
        .lastOpenedAt = openedAt,
        .metadata = {.displayName = nameWithoutExtension(packageURL), .imageCount = 0},
    };
    const auto& columns = TableColumns<CatalogProject::Draft>::allColumns();
    auto statement = connection.cachedStatement(detail::insertSQL(CatalogProject::tableName, columns) +
                                                " ON CONFLICT DO UPDATE SET \"lastOpenedAt\" = ?");
    // bindColumns returns the index after the last one it used: if the draft takes 1 to 12, the
    // conflict clause's date is bound at 13.
    int next = bindColumns(*statement, 1, provisional);
    statement->bind(next, openedAt);
    statement->execute();
    return std::nullopt;
  });

  if (replacement) {
    // The project takes the UUID before its row does: if this throws, the row is unchanged. If the
    // key has no row, the update below changes nothing and the answer is none.
    reassignUUID(*replacement);
    catalog.write([&](Connection& connection) {
      execute(connection, SQLFragment("UPDATE \"catalogProjects\" SET \"projectUUID\" = ?, \"lastOpenedAt\" = ? WHERE ",
                                      {replacement->lowercaseString(), formatDatabaseDate(now())}) +
                              CatalogProject::matches(*key));
    });
  }
  return CatalogProject::findID(*key);
}

}  // namespace pelora
