// The sidebar's one context menu: its entries for a right-clicked target,
// from the section menus of that target's section (lifted into the sidebar's
// actions) and the Sources header's own menu. Pure functions of the state,
// read each time the menu opens.
#pragma once

#include <vector>

#include "FeatureStoreQt/WidgetBindings.h"
#include "SidebarFeature/SidebarFeature.h"
#include "SidebarFeature/SidebarMenuTarget.h"

namespace pelora {

using SidebarMenuItem = MenuItem<SidebarFeature::Action>;

// The Sources header: "Add Images…", "Add Images from Files…", separator,
// "Add Watched Folder…", separator, "Manage Sources…".
std::vector<SidebarMenuItem> sourcesSectionMenu(const SidebarFeature::State& state);

// The entries shown for `target`.
std::vector<SidebarMenuItem> sidebarContextMenu(const SidebarFeature::State& state,
                                                const SidebarContextMenu::Target& target);

}  // namespace pelora
