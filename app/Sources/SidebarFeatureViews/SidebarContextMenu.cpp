/*
 * Builds the entries of a context menu by visiting the kind of target that was clicked. For most
 * kinds a section's menu function returns entries typed with that section's own actions, and
 * lifted wraps them so that the sidebar's store can take them; the Sources header's entries are
 * put together here directly. Nothing is kept between calls, so the entries follow the state
 * passed in.
 */
#include "SidebarFeatureViews/SidebarContextMenu.h"

#include "SidebarFeatureViews/FolderMenus.h"
#include "SidebarFeatureViews/GroupMenus.h"
#include "SidebarFeatureViews/LightroomMenus.h"
#include "SidebarFeatureViews/PhotosLibraryMenus.h"

namespace pelora {

namespace {

using Target = SidebarContextMenu::Target;

SidebarMenuItem sidebarMenuEntry(std::string title, SidebarFeature::Action action) {
  SidebarMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}

// A section's entries over the sidebar's store: each action wrapped in the
// section's case.
template <class Case, class A>
std::vector<SidebarMenuItem> lifted(const std::vector<MenuItem<A>>& items) {
  // Case appears in no argument, so callers must name it, while A is deduced from the items:
  // lifted<SidebarFeature::groups> turns a group action a into SidebarFeature::Action(groups{a}).
  return liftMenuItems<SidebarFeature::Action>(items,
                                               [](const A& action) { return SidebarFeature::Action(Case{action}); });
}

}  // namespace

// The state goes unread: these entries are the same whatever the project holds.
std::vector<SidebarMenuItem> sourcesSectionMenu(const SidebarFeature::State&) {
  return {sidebarMenuEntry("Add Images\u2026", SidebarFeature::importButtonTapped{}),
          sidebarMenuEntry("Add Images from Files\u2026",
                           SidebarFeature::folders{FoldersFeature::importFilesButtonTapped{}}),
          SidebarMenuItem::separator(),
          sidebarMenuEntry("Add Watched Folder\u2026",
                           SidebarFeature::folders{FoldersFeature::addWatchedFolderButtonTapped{}}),
          SidebarMenuItem::separator(),
          sidebarMenuEntry("Manage Sources\u2026", SidebarFeature::manageSourcesButtonTapped{})};
}

std::vector<SidebarMenuItem> sidebarContextMenu(const SidebarFeature::State& state, const Target& target) {
  return std::visit(
      [&](const auto& t) -> std::vector<SidebarMenuItem> {
        using T = std::decay_t<decltype(t)>;
        // The branches must be if constexpr: t.id, t.root and t.catalog exist on some kinds of
        // target only, and a plain if would have to compile each of them for every kind.
        if constexpr (std::is_same_v<T, Target::groupsSection>) {
          return lifted<SidebarFeature::groups>(groupSectionMenu(state.groups));
        } else if constexpr (std::is_same_v<T, Target::group>) {
          return lifted<SidebarFeature::groups>(groupRowMenu(state.groups, t.id));
        } else if constexpr (std::is_same_v<T, Target::sourcesSection>) {
          return sourcesSectionMenu(state);
        } else if constexpr (std::is_same_v<T, Target::folders>) {
          return lifted<SidebarFeature::folders>(foldersRowMenu(state.folders));
        } else if constexpr (std::is_same_v<T, Target::folder>) {
          return lifted<SidebarFeature::folders>(folderRowMenu(state.folders, t.root));
        } else if constexpr (std::is_same_v<T, Target::photosLibrary>) {
          return lifted<SidebarFeature::photosLibrary>(photosLibraryRowMenu(state.photosLibrary));
        } else if constexpr (std::is_same_v<T, Target::photosCollection>) {
          return lifted<SidebarFeature::photosLibrary>(photosCollectionRowMenu(state.photosLibrary, t.id));
        } else if constexpr (std::is_same_v<T, Target::lightroomCatalog>) {
          return lifted<SidebarFeature::lightroom>(lightroomCatalogRowMenu(state.lightroom, t.catalog));
        } else {
          // A new kind of target without a branch of its own stops the build here instead of being
          // taken for a Lightroom collection.
          static_assert(std::is_same_v<T, Target::lightroomCollection>);
          return lifted<SidebarFeature::lightroom>(lightroomCollectionRowMenu(state.lightroom, t.id));
        }
      },
      target.value);
}

}  // namespace pelora
