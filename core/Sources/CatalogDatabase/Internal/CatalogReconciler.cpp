/*
 * Brings catalog rows in line with the configured folders. A rescan first collects every location,
 * sidecar and metadata in memory and counts the sidecar UUIDs, then opens one write in which
 * reconcileProject handles each project and a delete removes what was not seen. One timestamp ties
 * the two together: each row that is written carries it, so an older row in the folder belongs to
 * no project found. Rows are picked by machine id throughout, which leaves the rows of other
 * machines alone.
 */
#include "CatalogDatabase/Internal/CatalogReconciler.h"

#include <map>
#include <utility>

#include "Logging/Logger.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "SettingsModel/ProjectConfiguration.h"

namespace pelora {

namespace {

const Logger& reconcilerLog() {
  static const Logger instance("CatalogSyncer");
  return instance;
}

// What the walk learned about one package, kept until the write so that the transaction needs no
// file access.
struct Discovered {
  ProjectLocation location;
  std::optional<ProjectSidecar> sidecar;
  CatalogProjectMetadata metadata;
};

// The rows stay, with their ids, UUIDs and opening dates; the next rescan that finds a project
// sets its flag back to 1. Errors pass to the caller, which logs them.
void markFolderUnavailable(const Database& database, const ProjectConfiguration& configuration) {
  database.write([&](Connection& connection) {
    connection.execute(
        "UPDATE \"catalogProjects\" SET \"isAvailable\" = 0 WHERE \"machineId\" = ? AND \"rootPathRegistrationId\" = ?",
        configuration.machineId, configuration.pathRegistration.id);
  });
}

}  // namespace

CatalogReconciler CatalogReconciler::fromDependencies() {
  return {dependency<CatalogDatabaseKey>(), dependency<DistibutionClient>(), dependency<ProjectFilesystemClient>(),
          dependency<DateGenerator>()};
}

void CatalogReconciler::rescan(const ProjectConfiguration& configuration) const {
  // Without a binding there is no path to walk; sweep deletes the rows of such folders.
  if (!configuration.pathBinding) return;
  const RootURL& root = configuration.pathBinding->currentUrl;
  reconcilerLog().info("Reconcile project %s at %s", configuration.projectTemplate.id.uuidString().c_str(),
                root.path().c_str());
  try {
    auto locations = projectFilesystemClient.discoverProjects(root);
    // Shared by the whole scan and compared with a strict "less than" in the delete. With a scan
    // at 1000, the rows found are set to 1000 and stay, while a row left at 900 goes.
    Date indexedAt = now();

    // The file system is read before the writer is taken, so the writer is
    // held only for the SQL.
    std::vector<Discovered> discovered;
    discovered.reserve(locations.size());
    // Counts the packages per sidecar UUID. Two copies of a project give 2, so neither counts as
    // unique and neither can take over the other's row.
    std::map<UUID, int> tally;
    // Puts this reconciler's own file-system client in force for the sidecar and metadata reads,
    // whatever client the calling thread has.
    withDependencies(
        [&](DependencyValues& values) { values.set<ProjectFilesystemClient>(projectFilesystemClient); },
        [&] {
          for (auto& location : locations) {
            std::optional<ProjectSidecar> sidecar;
            try {
              sidecar = ProjectSidecar::read(location.package());
            } catch (const std::exception&) {
              // An unreadable sidecar counts as none.
            }
            if (sidecar && sidecar->uuid) ++tally[*sidecar->uuid];
            // Must come before the next line, which moves the location and the sidecar away.
            auto metadata = CatalogProjectMetadata::of(location, sidecar);
            discovered.push_back({std::move(location), std::move(sidecar), std::move(metadata)});
          }
        });

    catalogDatabase.write([&](Connection& connection) {
      for (const auto& project : discovered) {
        const RootURL& packageURL = project.location.package().url;
        auto relative = RelativeURL::fromURL(packageURL.url(), root);
        // A package that has no path relative to the root has no key, so it gets no row.
        if (!relative) continue;
        reconcilerLog().info("Config found project %s", relative->rawValue().c_str());
        std::optional<UUID> projectUUID = project.sidecar ? project.sidecar->uuid : std::nullopt;
        bool isUnique = projectUUID && tally[*projectUUID] == 1;
        CatalogProjectKey key{configuration.machineId, configuration.pathRegistration.id, *relative};
        reconcileProject(connection, key, packageURL, project.metadata, projectUUID, isUnique, indexedAt);
      }
      // Runs after the loop and in the same transaction, so the refreshed rows and the deletions
      // take effect together. A walk that succeeds but finds nothing removes all the folder's
      // older rows.
      connection.execute(
          "DELETE FROM \"catalogProjects\" WHERE \"machineId\" = ? AND \"rootPathRegistrationId\" = ? "
          "AND \"lastIndexedAt\" < ?",
          configuration.machineId, configuration.pathRegistration.id, indexedAt);
    });
  } catch (const ProjectScanError& error) {
    // Only a failed walk ends here. An unreachable folder says nothing about its projects, so the
    // rows are flagged instead of deleted.
    reconcilerLog().error("Skipping rescan for unreachable root %s: %s", error.root.path().c_str(), error.underlying.what());
    // Needs its own try: an exception thrown inside a handler is not caught by the handlers next
    // to it.
    try {
      markFolderUnavailable(catalogDatabase, configuration);
    } catch (const std::exception& failure) {
      reconcilerLog().error("Catalog rescan failed for root: %s", failure.what());
    }
  } catch (const std::exception& error) {
    reconcilerLog().error("Catalog rescan failed for root: %s", error.what());
  }
}

void CatalogReconciler::reconcileProject(Connection& connection, const CatalogProjectKey& key, const RootURL& packageURL,
                                         const CatalogProjectMetadata& metadata,
                                         const std::optional<UUID>& projectUUID, bool isUnique, Date now) {
  if (projectUUID && isUnique) {
    // The UUID occurs once on disk, at this key's path, so a row of the folder that has it under
    // another path is out of date and the project has moved. Several such rows leave open which
    // one to carry along, and the upsert below is used instead.
    auto moved = Select<CatalogProject>::all()
                     .where("\"machineId\" = ?", key.machineId)
                     .where("\"rootPathRegistrationId\" = ?", key.rootPathRegistrationId)
                     .where("\"projectUUID\" = ?", *projectUUID)
                     .where("\"packagePath\" != ?", key.packagePath)
                     .fetchAll(connection);
    if (moved.size() == 1) {
      const auto& row = moved.front();
      // Frees the key before the moved row takes it, since two rows cannot share one key. If row 1
      // lists the project at A and row 2 already stands at B, row 2 is deleted and row 1 gets path
      // B, keeping its id and opening date.
      execute(connection,
              SQLFragment("DELETE FROM \"catalogProjects\" WHERE (") + CatalogProject::matches(key) +
                  SQLFragment(") AND \"id\" != ?", {row.id.lowercaseString()}));
      connection.execute(
          "UPDATE \"catalogProjects\" SET \"packagePath\" = ?, \"currentPackageUrl\" = ?, \"displayName\" = ?, "
          "\"imageCount\" = ?, \"createdAt\" = ?, \"coverImageMtime\" = ?, \"isAvailable\" = 1, \"lastIndexedAt\" = ? "
          "WHERE \"id\" = ?",
          key.packagePath, packageURL, metadata.displayName, metadata.imageCount, metadata.createdAt,
          metadata.coverImageMtime, now, row.id);
      return;
    }
  }

  // The empty lastOpenedAt counts only for a new row: the conflict clause does not name that
  // column, so an existing row keeps its date.
  CatalogProject::Draft draft{
      .id = std::nullopt,
      .key = key,
      .projectUUID = projectUUID,
      .isAvailable = true,
      .currentPackageUrl = packageURL,
      .lastIndexedAt = now,
      .lastOpenedAt = std::nullopt,
      .metadata = metadata,
  };
  const auto& columns = TableColumns<CatalogProject::Draft>::allColumns();
  // The new row's id is fresh, so the only conflict is the key's.
  auto statement = connection.cachedStatement(
      detail::insertSQL(CatalogProject::tableName, columns) +
      " ON CONFLICT DO UPDATE SET \"displayName\" = ?, \"imageCount\" = ?, \"createdAt\" = ?, "
      "\"coverImageMtime\" = ?, \"isAvailable\" = 1, \"currentPackageUrl\" = ?, \"lastIndexedAt\" = ?");
  int next = bindColumns(*statement, 1, draft);
  // These six binds must follow the order of the placeholders in the conflict clause, starting
  // right after the insert's own.
  statement->bind(next++, metadata.displayName);
  statement->bind(next++, metadata.imageCount);
  statement->bind(next++, metadata.createdAt);
  statement->bind(next++, metadata.coverImageMtime);
  statement->bind(next++, packageURL);
  statement->bind(next++, now);
  statement->execute();

  // A new row already got the UUID from the insert. This step serves a row that existed without
  // one, such as a provisional row from an opening; a UUID already stored is not replaced.
  if (projectUUID) {
    execute(connection, SQLFragment("UPDATE \"catalogProjects\" SET \"projectUUID\" = ? WHERE (",
                                    {projectUUID->lowercaseString()}) +
                            CatalogProject::matches(key) + ") AND \"projectUUID\" IS NULL");
  }
}

void CatalogReconciler::markUnavailable(const ProjectConfiguration& configuration) const {
  reconcilerLog().info("Mark unavailable %s", configuration.projectTemplate.id.uuidString().c_str());
  try {
    markFolderUnavailable(catalogDatabase, configuration);
  } catch (const std::exception& error) {
    reconcilerLog().error("Catalog mark-unavailable failed: %s", error.what());
  }
}

void CatalogReconciler::sweepOrphans(const std::vector<ProjectConfiguration>& configurations) const {
  try {
    // Taken from the distribution client because the list of configurations may be empty and then
    // names no machine.
    MachineID machine = distributionClient.machineID();
    std::vector<DatabaseValue> registrations;
    // Unbound configurations are listed too. With folders 1 and 3 configured, rows of folder 2 are
    // deleted here, and those of an unbound folder 3 by sweep.
    for (const auto& configuration : configurations)
      registrations.emplace_back(configuration.pathRegistration.id.lowercaseString());
    catalogDatabase.write([&](Connection& connection) {
      execute(connection, SQLFragment("DELETE FROM \"catalogProjects\" WHERE \"machineId\" = ? AND NOT (",
                                      {machine.rawValue}) +
                              inList(SQLFragment("\"rootPathRegistrationId\""), registrations) + ")");
    });
  } catch (const std::exception& error) {
    reconcilerLog().error("Catalog orphan sweep failed: %s", error.what());
  }
}

void CatalogReconciler::sweep(const std::vector<ProjectConfiguration>& configurations) const {
  sweepOrphans(configurations);
  for (const auto& configuration : configurations) {
    if (configuration.pathBinding) continue;
    // One write and one catch per folder, so a failed delete does not keep the remaining folders
    // from being handled.
    try {
      catalogDatabase.write([&](Connection& connection) {
        connection.execute("DELETE FROM \"catalogProjects\" WHERE \"machineId\" = ? AND \"rootPathRegistrationId\" = ?",
                           configuration.machineId, configuration.pathRegistration.id);
      });
    } catch (const std::exception& error) {
      reconcilerLog().error("Catalog remove failed for unbound root: %s", error.what());
    }
  }
}

}  // namespace pelora
