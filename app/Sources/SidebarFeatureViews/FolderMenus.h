// The Folders row's and a folder row's context menus as entry lists, built
// from the Folders section's state each time a menu opens.
#pragma once

#include <vector>

#include "FeatureStoreQt/WidgetBindings.h"
#include "RootedPaths/RootedPaths.h"
#include "SidebarFeature/FoldersFeature.h"

namespace pelora {

using FoldersMenuItem = MenuItem<FoldersFeature::Action>;

// "Add Images from Finder…", separator, "Add Watched Folder…".
std::vector<FoldersMenuItem> foldersRowMenu(const FoldersFeature::State& state);
// The menu of the folder row `folder`.
std::vector<FoldersMenuItem> folderRowMenu(const FoldersFeature::State& state, const RootURL& folder);

}  // namespace pelora
