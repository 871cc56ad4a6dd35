// The open policy: whether a project database may be opened by this build
// as it is, after a backup (it will be upgraded), after the user agrees to a
// change of release channel, or not at all (a newer build changed it). The
// database remembers the release tag of its last opener in
// `projectDatabaseHistory`; without that, the tag is inferred from where the
// project lies. Evaluation only reads the database.
#pragma once

#include <optional>
#include <string>

#include "Database/Connection.h"
#include "Database/Migrator.h"
#include "DistributionClient/ProjectOpenPolicy.h"
#include "DistributionClient/ReleaseChannel.h"
#include "ProjectStorage/ProjectLayout.h"
#include "ProjectStorageFeature/StorageValues.h"

namespace pelora {

// The release tag of the build that opened the database last: the history
// row opened most recently; else, when the project lies under the default
// projects root (`defaultRootText`, ending in "/"), the running tag (logged
// "resolveStoredTag: inferred from path <channel>/<version>"); else release
// with the running version (logged "... assuming release/<version>").
// Throws database errors (a stored channel that names no channel too).
ReleaseTag resolveStoredTag(Connection& connection, const std::optional<std::string>& defaultRootText,
                            const ProjectLocation& location, const ReleaseVersion& currentVersion);

// In this order: a database that completed none of `migrator`'s migrations
// (counted from the first) proceeds, logging nothing; one that records a
// migration `migrator` does not know is blocked ("Policy: superseded →
// blocked"); otherwise the verdict of the stored and the running tag, logged
// as "Policy: stored=<tag> current=<tag>" and "Policy: <verdict>".
ProjectOpenPolicy evaluateOpenPolicy(Connection& connection, const DatabaseMigrator& migrator,
                                     const ReleaseTag& current, const std::optional<std::string>& defaultRootText,
                                     const ProjectLocation& location);

// The evaluation for an inspected storage: the running tag of the
// `distributionClient`, one read of the database opened directly through the
// `projectStorageClient`, the project migrations. Throws what opening or
// reading throws.
ProjectOpenPolicy evaluateOpenPolicy(const InspectedStorage& storage, const std::optional<RootURL>& defaultRoot);

}  // namespace pelora
