/*
 * Decides whether the running build may open a project database, and on what terms. The overload
 * for an inspected storage collects the running release tag and the default root, then opens the
 * database directly and passes a reading connection to the other overload. That one looks at the
 * migrations first and compares release tags only when they settle nothing. The stored tag comes
 * from the newest history row, or is inferred from the project's location.
 */
#include "ProjectStorageFeature/OpenPolicy.h"

#include <algorithm>
#include <mutex>

#include "Concurrency/LockIsolated.h"
#include "Dependencies/Dependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "Logging/Logger.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectStorageClient/Client.h"

namespace pelora {

namespace {

const Logger& openPolicyLogger() {
  static const Logger instance("ProjectStorageFeature");
  return instance;
}

// Asked before the history is queried, because SQLite fails a SELECT on a table that does not
// exist, and a database without history should get an inferred tag instead.
bool hasHistoryTable(Connection& connection) {
  return connection
      .fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'projectDatabaseHistory'")
      .has_value();
}

}  // namespace

ReleaseTag resolveStoredTag(Connection& connection, const std::optional<std::string>& defaultRootText,
                            const ProjectLocation& location, const ReleaseVersion& currentVersion) {
  // A history table without rows falls through to the inference too, just like a missing table.
  if (hasHistoryTable(connection)) {
    if (auto latest = ProjectDatabaseHistory::latest().fetchOne(connection))
      return ReleaseTag{latest->channel, latest->version};
  }
  if (defaultRootText) {
    const std::string& text = location.url().rawValue();
    // A plain prefix test on text, which relies on the root's closing slash: "/P/" matches "/P/A"
    // but not "/Pictures/A".
    if (text.starts_with(*defaultRootText)) {
      auto channel = dependency<DistibutionClient>().currentDistributionEnvironment().channel;
      openPolicyLogger().info("resolveStoredTag: inferred from path %s/%s", std::string(enumText(channel)).c_str(),
                    currentVersion.rawValue.c_str());
      return ReleaseTag{channel, currentVersion};
    }
  }
  openPolicyLogger().info("resolveStoredTag: inferred without path match, assuming release/%s", currentVersion.rawValue.c_str());
  return ReleaseTag{ReleaseChannel::release, currentVersion};
}

ProjectOpenPolicy evaluateOpenPolicy(Connection& connection, const DatabaseMigrator& migrator,
                                     const ReleaseTag& current, const std::optional<std::string>& defaultRootText,
                                     const ProjectLocation& location) {
  // A database with no completed migration ends here, before its history or its location is looked
  // at.
  if (migrator.appliedPrefixLength(connection) == 0) return ProjectOpenPolicy::proceed();
  if (migrator.hasBeenSuperseded(connection)) {
    openPolicyLogger().info("Policy: superseded \u2192 blocked");
    return ProjectOpenPolicy::blockedByNewerVersion(current.version);
  }
  // The running version is passed in, so an inferred tag can differ from the running one only in
  // its channel.
  ReleaseTag stored = resolveStoredTag(connection, defaultRootText, location, current.version);
  openPolicyLogger().info("Policy: stored=%s current=%s", stored.description().c_str(), current.description().c_str());
  ProjectOpenPolicy policy = ProjectOpenPolicy::evaluate(stored, current);
  openPolicyLogger().info("Policy: %s", encodeJSON(policy).c_str());
  return policy;
}

ProjectOpenPolicy evaluateOpenPolicy(const InspectedStorage& storage, const std::optional<RootURL>& defaultRoot) {
  auto environment = dependency<DistibutionClient>().currentDistributionEnvironment();
  ReleaseTag current{environment.channel, environment.version};
  std::optional<std::string> rootText;
  if (defaultRoot) rootText = defaultRoot->rawValue();
  // The verdict crosses from the body, which may run on another thread.
  LockIsolated<std::optional<ProjectOpenPolicy>> verdict;
  dependency<ProjectStorageClient>().withDirectProjectDatabase(
      storage.databaseReference, [&](const Database& database) {
        auto policy = database.read([&](Connection& connection) {
          return evaluateOpenPolicy(connection, projectDatabaseMigrator(), current, rootText, storage.location);
        });
        verdict.setValue(std::move(policy));
      });
  auto policy = verdict.value();
  // Still empty when the body never delivered a verdict; throwing keeps that from passing for
  // permission to open.
  if (!policy) throw std::runtime_error("The open policy could not be evaluated.");
  return *policy;
}

}  // namespace pelora
