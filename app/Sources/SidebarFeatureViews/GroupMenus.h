// The "Groups" header's and a group row's context menus as entry lists,
// built from the Groups section's state each time a menu opens.
#pragma once

#include <cstdint>
#include <vector>

#include "FeatureStoreQt/WidgetBindings.h"
#include "SidebarFeature/SidebarSections.h"

namespace pelora {

using GroupsMenuItem = MenuItem<GroupsFeature::Action>;

// "New Group…".
std::vector<GroupsMenuItem> groupSectionMenu(const GroupsFeature::State& state);
// "Rename Group", "Collect Here" (checked on the target group), separator,
// "Remove Group".
std::vector<GroupsMenuItem> groupRowMenu(const GroupsFeature::State& state, std::int64_t groupId);

}  // namespace pelora
