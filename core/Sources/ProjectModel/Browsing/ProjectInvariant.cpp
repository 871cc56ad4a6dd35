/*
 * Checks a project database by querying for the rows that break a rule, so an empty result means
 * the rule holds. violations runs violatingIds for each rule and keeps those with findings. Most
 * rules are one SELECT built by idsWhere; the selected group is checked in code, because its id
 * has to be read from the stored navigation first.
 */
#include "ProjectModel/Browsing/ProjectInvariant.h"

#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectGroup.h"

namespace pelora {

std::vector<std::int64_t> selectedGroupViolatingIds(Connection& connection) {
  auto navigation = NavConfig::projectQuery().fetchOne(connection);
  if (!navigation || !navigation->sidebarItemId) return {};
  auto group = navigation->sidebarItemId->groupId();
  if (!group) return {};
  if (findByKey<ProjectGroup>(connection, *group)) return {};
  return {*group};
}

namespace {
// The rows of `table` meeting `condition`, by id ascending.
std::vector<std::int64_t> idsWhere(Connection& connection, const char* table, const std::string& condition) {
  // Conditions reach the outer row through the alias t. Table and condition go into the text
  // unbound, so pass only fixed strings.
  return connection.fetchAll<std::int64_t>("SELECT id FROM " + std::string(table) + " AS t WHERE " + condition +
                                           " ORDER BY id");
}
}  // namespace

std::vector<std::int64_t> violatingIds(ProjectInvariant invariant, Connection& connection) {
  switch (invariant) {
    case ProjectInvariant::importItemHasFacts:
      return idsWhere(connection, "importItems",
                      "NOT EXISTS (SELECT 1 FROM importItemFacts f WHERE f.importItemId = t.id)");
    case ProjectInvariant::importItemHasImage:
      return idsWhere(connection, "importItems",
                      "NOT EXISTS (SELECT 1 FROM projectImages m WHERE m.importItemId = t.id)");
    case ProjectInvariant::projectItemHasImage:
      return idsWhere(connection, "projectItems",
                      "NOT EXISTS (SELECT 1 FROM projectImages m WHERE m.projectItemId = t.id)");
    case ProjectInvariant::primaryImageIsOwnImage:
      // A NULL primary image matches no row and is reported, as is an image owned by another
      // photo. A photo without images breaks this rule and projectItemHasImage.
      return idsWhere(connection, "projectItems",
                      "NOT EXISTS (SELECT 1 FROM projectImages m WHERE m.id IS t.primaryImageId "
                      "AND m.projectItemId = t.id)");
    case ProjectInvariant::importItemHasLocation:
      // A folder id without a relative path does not count as a location.
      return idsWhere(connection, "importItems",
                      "(t.importFolderId IS NULL OR t.relativeUrl IS NULL) AND t.assetLocalIdentifier IS NULL");
    case ProjectInvariant::importItemHasOneLocation:
      return idsWhere(connection, "importItems",
                      "t.importFolderId IS NOT NULL AND t.assetLocalIdentifier IS NOT NULL");
    case ProjectInvariant::importerGroupIsUsed:
      // Groups with a NULL origin may be empty and are not reported.
      return idsWhere(connection, "projectGroups",
                      "t.origin IS NOT NULL "
                      "AND NOT EXISTS (SELECT 1 FROM projectGroupsItems g WHERE g.projectGroupId = t.id) "
                      "AND NOT EXISTS (SELECT 1 FROM imports i WHERE i.defaultProjectGroupId = t.id)");
    case ProjectInvariant::selectedGroupExists:
      return selectedGroupViolatingIds(connection);
  }
  // Reached only for a value that is none of the enumerators.
  return {};
}

std::vector<ProjectInvariantViolation> violations(Connection& connection) {
  std::vector<ProjectInvariantViolation> found;
  for (const auto& [invariant, name] : enumTexts<ProjectInvariant>()) {
    auto ids = violatingIds(invariant, connection);
    // Rules that hold are skipped, which keeps the ids of a reported violation non-empty.
    if (!ids.empty()) found.push_back({invariant, std::move(ids)});
  }
  return found;
}

}  // namespace pelora
