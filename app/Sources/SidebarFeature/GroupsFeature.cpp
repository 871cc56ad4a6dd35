#include "SidebarFeature/GroupsFeature.h"

#include "Database/Connection.h"

namespace pelora {

std::vector<GroupsFeature::Row> fetchGroupRows(Connection& connection, std::int64_t projectId) {
  std::vector<GroupsFeature::Row> rows;
  connection.forEachRow(
      "SELECT projectGroups.id, projectGroups.name, projectGroups.position, "
      "count(projectItems.id) FILTER (WHERE projectItems.rating <> -1), projectGroups.isTargetGroup "
      "FROM projectGroups "
      "LEFT JOIN projectGroupsItems ON projectGroups.id = projectGroupsItems.projectGroupId "
      "LEFT JOIN projectItems ON projectGroupsItems.projectItemId = projectItems.id "
      "WHERE projectGroups.projectId = ? GROUP BY projectGroups.id ORDER BY projectGroups.position",
      [&](RowReader& row) {
        auto [id, name, position, count, isTarget] =
            row.read<std::int64_t, std::string, std::int64_t, std::int64_t, bool>();
        rows.push_back({id, std::move(name), position, count, isTarget});
      },
      projectId);
  return rows;
}

Effect<GroupsFeature::Action> GroupsFeature::reduce(State& state, const Action& action) const {
  if (const auto* rename = std::get_if<renameGroupButtonTapped>(&action)) {
    state.pendingRenameGroupId = rename->groupId;
  } else if (std::holds_alternative<renameBegan>(action)) {
    state.pendingRenameGroupId.reset();
  }
  return Effect<Action>::none();
}

}  // namespace pelora
