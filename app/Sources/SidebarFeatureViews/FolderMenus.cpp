/*
 * Builds the context menus of the Folders row and of a single folder row as plain lists of
 * entries, each with a title, the action it sends and whether it is enabled. `folderRowMenu` looks
 * the node up once and derives from it, and from whether the folder exists, which entries appear
 * and which are disabled. The FolderRowMenu queries apply the same node rules, so their answers
 * agree with the menu.
 */
#include "SidebarFeatureViews/FolderMenus.h"

#include <filesystem>
#include <system_error>

namespace pelora {

namespace {

FoldersMenuItem folderMenuEntry(std::string title, FoldersFeature::Action action, bool enabled = true) {
  FoldersMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  item.enabled = enabled;
  return item;
}

// With the error code a failed check returns false and does not throw, so such a folder counts as
// missing.
bool existsOnDisk(const RootURL& folder) {
  std::error_code error;
  return std::filesystem::exists(folder.path(), error);
}

using Node = std::optional<FolderTree::Node>;

// A folder without a node counts as locatable; testing that first also guards the reads of `kind`.
bool isLocatableKind(const Node& node) {
  return !node || node->kind == FolderTree::Kind::folder || node->kind == FolderTree::Kind::volume;
}

// The count matters only for watched folders, paused ones included: at 0 photos a watched folder
// gives false, an unwatched one true.
bool canUpdateLocation(const Node& node) {
  if (!node) return true;
  if (!isLocatableKind(node)) return false;
  // A watched folder that holds nothing of the project yet has nothing to
  // find elsewhere.
  if (node->watch) return node->totalCount() != 0;
  return true;
}

}  // namespace

bool FolderRowMenu::isLocatableKind(const FoldersFeature::State& state, const RootURL& folder) {
  // The qualifier is needed: the bare name would find this member and not the helper above.
  return pelora::isLocatableKind(state.node(folder));
}

bool FolderRowMenu::canUpdateLocation(const FoldersFeature::State& state, const RootURL& folder) {
  return pelora::canUpdateLocation(state.node(folder));
}

std::vector<FoldersMenuItem> foldersRowMenu(const FoldersFeature::State&) {
  return {folderMenuEntry("Add Images from Files\u2026", FoldersFeature::importFilesButtonTapped{}),
          FoldersMenuItem::separator(),
          folderMenuEntry("Add Watched Folder\u2026", FoldersFeature::addWatchedFolderButtonTapped{})};
}

std::vector<FoldersMenuItem> folderRowMenu(const FoldersFeature::State& state, const RootURL& folder,
                                           std::optional<bool> folderExists) {
  const Node node = state.node(folder);
  const bool isOffline = node && node->status && node->status->isVolumeOffline();
  // An offline volume settles the answer without touching the disk, and so does a `folderExists`
  // passed by the caller.
  const bool reachable = !isOffline && (folderExists ? *folderExists : existsOnDisk(folder));

  std::vector<FoldersMenuItem> items;
  items.push_back(
      folderMenuEntry("Show in File Manager", FoldersFeature::revealInFileManagerButtonTapped{folder}, reachable));
  items.push_back(folderMenuEntry("Add Images from this Folder\u2026",
                                  FoldersFeature::importFromFolderButtonTapped{folder}, reachable));
  // Left out, not disabled, when it does not apply. It ignores `reachable`, since a folder that
  // cannot be found is one that may need a new location.
  if (canUpdateLocation(node))
    items.push_back(folderMenuEntry("Update Folder Location\u2026", FoldersFeature::locateButtonTapped{folder}));
  items.push_back(FoldersMenuItem::separator());

  // A missing node and an unwatched one both give an empty value, which matches neither state
  // below and so falls through to the "Watch Folder" case.
  const auto watch = node ? node->watch : std::nullopt;
  if (watch == FolderWatch::paused) {
    items.push_back(folderMenuEntry("Resume Watching", FoldersFeature::watchButtonTapped{folder, FolderWatch::active}));
    items.push_back(folderMenuEntry("Stop Watching", FoldersFeature::watchButtonTapped{folder, std::nullopt}));
  } else if (watch == FolderWatch::active) {
    items.push_back(folderMenuEntry("Stop Watching", FoldersFeature::watchButtonTapped{folder, std::nullopt}));
  } else if (isLocatableKind(node) && !state.liesInsideWatchedFolder(folder)) {
    // Only starting a watch needs a reachable folder; resuming and stopping stay enabled when it
    // is offline or gone.
    items.push_back(
        folderMenuEntry("Watch Folder", FoldersFeature::watchButtonTapped{folder, FolderWatch::active}, reachable));
  }
  items.push_back(FoldersMenuItem::separator());

  auto remove = folderMenuEntry("Remove from Project", FoldersFeature::removeFromProjectButtonTapped{folder});
  remove.role = MenuItemRole::destructive;
  items.push_back(std::move(remove));
  return items;
}

}  // namespace pelora
