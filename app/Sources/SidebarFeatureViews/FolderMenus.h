// The Folders row's and a folder row's context menus as entry lists, built
// from the Folders section's state each time a menu opens.
#pragma once

#include <optional>
#include <vector>

#include "FeatureStoreQt/WidgetBindings.h"
#include "RootedPaths/RootedPaths.h"
#include "SidebarFeature/FoldersFeature.h"

namespace pelora {

using FoldersMenuItem = MenuItem<FoldersFeature::Action>;

// The rules of a folder row's menu, read from the current folder files each
// time the menu is built (nothing is cached).
struct FolderRowMenu {
  // Whether the menu offers "Update Folder Location…": never for the home
  // and disk groupings; for a watched folder only while the project has
  // files in or below it; otherwise always (a folder without a node too).
  static bool canUpdateLocation(const FoldersFeature::State& state, const RootURL& folder);
  // Whether the folder's node, if it has one, is a folder or a volume (the
  // home and disk groupings are not folders one can locate or watch).
  static bool isLocatableKind(const FoldersFeature::State& state, const RootURL& folder);
};

// "Add Images from Files…", separator, "Add Watched Folder…".
std::vector<FoldersMenuItem> foldersRowMenu(const FoldersFeature::State& state);
// The menu of the folder row `folder`. `folderExists` tells whether the
// folder is on disk; absent, the file system is asked now.
std::vector<FoldersMenuItem> folderRowMenu(const FoldersFeature::State& state, const RootURL& folder,
                                           std::optional<bool> folderExists = std::nullopt);

}  // namespace pelora
