#include "SidebarFeatureViews/FolderMenus.h"

namespace pelora {

namespace {
FoldersMenuItem entry(std::string title, FoldersFeature::Action action) {
  FoldersMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}
}  // namespace

std::vector<FoldersMenuItem> foldersRowMenu(const FoldersFeature::State&) {
  using F = FoldersFeature;
  return {entry("Add Images from Finder\u2026", F::importFilesButtonTapped{}), FoldersMenuItem::separator(),
          entry("Add Watched Folder\u2026", F::addWatchedFolderButtonTapped{})};
}

std::vector<FoldersMenuItem> folderRowMenu(const FoldersFeature::State&, const RootURL& folder) {
  using F = FoldersFeature;
  auto remove = entry("Remove from Project", F::removeFromProjectButtonTapped{folder});
  remove.role = MenuItemRole::destructive;
  return {entry("Add Images from this Folder\u2026", F::importFromFolderButtonTapped{folder}),
          entry("Update Folder Location\u2026", F::locateButtonTapped{folder}), FoldersMenuItem::separator(),
          std::move(remove)};
}

}  // namespace pelora
