#include "ProjectModel/Browsing/ProjectInvariant.h"

#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectGroup.h"

namespace pelora {

std::vector<std::int64_t> selectedGroupViolatingIds(Connection& connection) {
  auto navigation = Project::current().selecting(&Project::navConfig).fetchOne(connection);
  if (!navigation || !navigation->sidebarItemId) return {};
  auto group = navigation->sidebarItemId->groupId();
  if (!group) return {};
  if (findByKey<ProjectGroup>(connection, *group)) return {};
  return {*group};
}

std::vector<std::int64_t> violatingIds(ProjectInvariant invariant, Connection& connection) {
  switch (invariant) {
    case ProjectInvariant::selectedGroupExists:
      return selectedGroupViolatingIds(connection);
  }
  return {};
}

}  // namespace pelora
