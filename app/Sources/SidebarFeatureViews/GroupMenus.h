// The Groups section's menus: the "Groups" header's and a group row's
// context menus as entry lists built from the section's state each time a
// menu opens, and the window's "Collect into" and "Add to" menus.
#pragma once

#include <cstdint>
#include <vector>

#include "AppCommand/KeyboardLayoutModel.h"
#include "AppCommand/MenuCommandButton.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "SidebarFeature/SidebarSections.h"
#include "SidebarFeatureViews/GroupCommands.h"

class QMenu;

namespace pelora {

using GroupsMenuItem = MenuItem<GroupsFeature::Action>;

// "New Group…".
std::vector<GroupsMenuItem> groupSectionMenu(const GroupsFeature::State& state);
// "Rename Group", "Collect Here" (checked on the target group), separator,
// "Remove Group".
std::vector<GroupsMenuItem> groupRowMenu(const GroupsFeature::State& state, std::int64_t groupId);

// Appends the window's `TargetGroupsMenu` and `AddToGroupMenu` for `store`,
// then a separator, to `menu`. With groups: the submenus "Collect into" (the
// collect command with the collect key while there is a target, a button per
// other group, "New Group…") and "Add to" (a button per group, disabled
// while no photo is in scope, then "New Group…"). Without groups or
// without a store: the single item "Collect into Group…" holding the collect
// key. The items follow the store: rebuilt when the groups change, read
// again after every change `changes` reports and before the menu shows.
void addGroupWindowMenus(QMenu* menu, const OptionalGroupsStore& store, const StoreChanges& changes = {},
                         KeyboardLayoutModel& keyboard = KeyboardLayoutModel::shared());

}  // namespace pelora
