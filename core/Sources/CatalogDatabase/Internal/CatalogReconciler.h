// Keeps the catalog rows of this machine in line with what lies on disk.
//
// - `rescan`: walks one bound projects folder, inserts or refreshes a row per
//   project found, carries a row along when its project (by a sidecar UUID
//   unique in the folder) moved inside the folder, and deletes the folder's
//   rows that the walk did not see (all in one write transaction, after the
//   file-system work). An unreadable folder marks its rows unavailable
//   instead.
// - `markUnavailable`: flags every row of one projects folder unavailable.
// - `sweep`: deletes this machine's rows of folders that are not configured,
//   and those of configured folders without a binding on this machine.
//
// No operation answers or throws: failures are logged (category
// "CatalogSyncer") and the operation ends. Each blocks until its database
// work is done; the syncer runs them on background tasks.
#pragma once

#include <optional>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "ProjectStorage/ProjectFilesystem.h"

namespace pelora {

struct ProjectConfiguration;

// A plain value; the four fields come from the registry when it is made.
struct CatalogReconciler {
  Database catalogDatabase;
  DistibutionClient distributionClient;
  ProjectFilesystemClient projectFilesystemClient;
  DateGenerator now;

  // Reads the four values from the current dependencies.
  static CatalogReconciler fromDependencies();

  void rescan(const ProjectConfiguration& configuration) const;
  void markUnavailable(const ProjectConfiguration& configuration) const;
  void sweep(const std::vector<ProjectConfiguration>& configurations) const;

  // The parts of the operations above.
  void sweepOrphans(const std::vector<ProjectConfiguration>& configurations) const;
  // One discovered project inside the rescan's transaction.
  static void reconcileProject(Connection& connection, const CatalogProjectKey& key, const RootURL& packageURL,
                               const CatalogProjectMetadata& metadata, const std::optional<UUID>& projectUUID,
                               bool isUnique, Date now);
};

}  // namespace pelora
