// Making a cleared project database ready for this build: the backup a
// policy asks for, and the preparation that migrates the data with
// progress, stamps the database with this opener's release tag, writes the
// project row (with the first project template's defaults, and the default
// looks when the project has none) and reads the navigation and view
// settings the window starts from.
#pragma once

#include <functional>

#include "Concurrency/AsyncStream.h"
#include "Database/Database.h"
#include "DistributionClient/ProjectOpenPolicy.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"
#include "ProjectStorageFeature/StorageValues.h"
#include "URL/URL.h"

namespace pelora {

// Copies the database into its package's "Backups" folder through the
// `projectStorageClient` and logs "Created backup at <path>". Throws what
// the copy throws; the database is untouched then.
URL backupProjectStorage(const InspectedStorage& storage);

// The fraction done of an update: completed / total, at most 1; 0 while the
// total is below 1.
double migrationFraction(const SchemaDataMigrator::Update& update);

using DataMigrationsRunner = std::function<AsyncStream<SchemaDataMigrator::Update>(const Database&)>;

// The preparation, run by a task of its own through the
// `projectStorageClient`'s `prepareProject`: one `migrationProgress` per
// data-migration update, nothing skipped, then one `ready`, then the end;
// or the end with the first error. Ending the stream cancels the task; work
// already committed stays. Reads the `distributionClient`, `DateGenerator`
// and `settingsDatabase` dependencies.
AsyncStream<PreparationEvent> preparationStream(const InspectedStorage& storage, const ProjectOpenPolicy& policy,
                                                DataMigrationsRunner runMigrations = runDataMigrations);

}  // namespace pelora
