/*
 * Makes the observed fields for navigation settings and project rows. Each pairs a starting value
 * with a request that reads through a connection, on the default database looked up when the field
 * is made.
 */
#include "SidebarFeature/SectionFetches.h"

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"

namespace pelora::sectionFetches {

NavConfig readNavConfig(Connection& connection) {
  return NavConfig::projectQuery().fetchOne(connection).value_or(NavConfig());
}

std::optional<Project> readProject(Connection& connection, std::int64_t projectId) {
  // An unknown id gives an empty result, not an error.
  return Select<Project>::all().where(R"("id" = ?)", projectId).limit(1).fetchOne(connection);
}

SharedFetch<NavConfig> navConfig() {
  return SharedFetch<NavConfig>(NavConfig(), FetchRequest<NavConfig>(&readNavConfig),
                                dependency<DefaultDatabaseKey>());
}

// The request captures the id by value because it can run after this function has returned.
SharedFetch<std::optional<Project>> project(std::int64_t projectId) {
  return SharedFetch<std::optional<Project>>(
      std::nullopt,
      FetchRequest<std::optional<Project>>(
          [projectId](Connection& connection) { return readProject(connection, projectId); }),
      dependency<DefaultDatabaseKey>());
}

// Takes no id: the query itself picks the project.
SharedFetch<std::optional<Project>> currentProject() {
  return SharedFetch<std::optional<Project>>(
      std::nullopt,
      FetchRequest<std::optional<Project>>(
          [](Connection& connection) { return Project::current().fetchOne(connection); }),
      dependency<DefaultDatabaseKey>());
}

}  // namespace pelora::sectionFetches
