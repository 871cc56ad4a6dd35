#include "SidebarFeatureViews/SidebarContextMenu.h"

#include "SidebarFeatureViews/FolderMenus.h"
#include "SidebarFeatureViews/GroupMenus.h"
#include "SidebarFeatureViews/LightroomMenus.h"
#include "SidebarFeatureViews/PhotosLibraryMenus.h"

namespace pelora {

namespace {

using S = SidebarFeature;
using Target = SidebarContextMenu::Target;

SidebarMenuItem entry(std::string title, S::Action action) {
  SidebarMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}

// A section's entries over the sidebar's store: each action wrapped in the
// section's case.
template <class Case, class A>
std::vector<SidebarMenuItem> lifted(const std::vector<MenuItem<A>>& items) {
  return liftMenuItems<S::Action>(items, [](const A& action) { return S::Action(Case{action}); });
}

}  // namespace

std::vector<SidebarMenuItem> sourcesSectionMenu(const SidebarFeature::State&) {
  return {entry("Add Images\u2026", S::importButtonTapped{}),
          entry("Add Images from Files\u2026", S::folders{FoldersFeature::importFilesButtonTapped{}}),
          SidebarMenuItem::separator(),
          entry("Add Watched Folder\u2026", S::folders{FoldersFeature::addWatchedFolderButtonTapped{}}),
          SidebarMenuItem::separator(),
          entry("Manage Sources\u2026", S::manageSourcesButtonTapped{})};
}

std::vector<SidebarMenuItem> sidebarContextMenu(const SidebarFeature::State& state, const Target& target) {
  return std::visit(
      [&](const auto& t) -> std::vector<SidebarMenuItem> {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, Target::groupsSection>) {
          return lifted<S::groups>(groupSectionMenu(state.groups));
        } else if constexpr (std::is_same_v<T, Target::group>) {
          return lifted<S::groups>(groupRowMenu(state.groups, t.id));
        } else if constexpr (std::is_same_v<T, Target::sourcesSection>) {
          return sourcesSectionMenu(state);
        } else if constexpr (std::is_same_v<T, Target::folders>) {
          return lifted<S::folders>(foldersRowMenu(state.folders));
        } else if constexpr (std::is_same_v<T, Target::folder>) {
          return lifted<S::folders>(folderRowMenu(state.folders, t.root));
        } else if constexpr (std::is_same_v<T, Target::photosLibrary>) {
          return lifted<S::photosLibrary>(photosLibraryRowMenu(state.photosLibrary));
        } else if constexpr (std::is_same_v<T, Target::photosCollection>) {
          return lifted<S::photosLibrary>(photosCollectionRowMenu(state.photosLibrary, t.id));
        } else if constexpr (std::is_same_v<T, Target::lightroomCatalog>) {
          return lifted<S::lightroom>(lightroomCatalogRowMenu(state.lightroom, t.catalog));
        } else {
          static_assert(std::is_same_v<T, Target::lightroomCollection>);
          return lifted<S::lightroom>(lightroomCollectionRowMenu(state.lightroom, t.id));
        }
      },
      target.value);
}

}  // namespace pelora
