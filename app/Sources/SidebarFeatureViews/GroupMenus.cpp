#include "SidebarFeatureViews/GroupMenus.h"

#include <algorithm>

namespace pelora {

namespace {
GroupsMenuItem entry(std::string title, GroupsFeature::Action action) {
  GroupsMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}
}  // namespace

std::vector<GroupsMenuItem> groupSectionMenu(const GroupsFeature::State&) {
  return {entry("New Group\u2026", GroupsFeature::newGroupButtonTapped{})};
}

std::vector<GroupsMenuItem> groupRowMenu(const GroupsFeature::State& state, std::int64_t groupId) {
  using G = GroupsFeature;
  const auto& rows = state.rows.get();
  const bool isTarget =
      std::any_of(rows.begin(), rows.end(), [&](const G::Row& row) { return row.id == groupId && row.isTarget; });
  auto collect = entry("Collect Here", G::setTargetGroupButtonTapped{groupId});
  collect.checked = isTarget;
  return {entry("Rename Group", G::renameGroupButtonTapped{groupId}), std::move(collect), GroupsMenuItem::separator(),
          entry("Remove Group", G::removeGroupButtonTapped{groupId})};
}

}  // namespace pelora
