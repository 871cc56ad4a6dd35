/*
 * Builds the context menus of the Photos library row and of its album and folder rows. The
 * library's menu is fixed, while a collection's menu depends on its kind, looked up in the state's
 * tree at the time of the call.
 */
#include "SidebarFeatureViews/PhotosLibraryMenus.h"

namespace pelora {

namespace {
PhotosLibraryMenuItem photosLibraryMenuEntry(std::string title, PhotosLibraryFeature::Action action) {
  PhotosLibraryMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}
}  // namespace

std::vector<PhotosLibraryMenuItem> photosLibraryRowMenu(const PhotosLibraryFeature::State&) {
  return {photosLibraryMenuEntry("Add Images from Photo Library\u2026",
                                 PhotosLibraryFeature::importFromPhotosLibraryButtonTapped{})};
}

std::vector<PhotosLibraryMenuItem> photosCollectionRowMenu(const PhotosLibraryFeature::State& state,
                                                           const PhotosCollectionLocalIdentifier& collection) {
  using P = PhotosLibraryFeature;
  // Anything not found as a folder, unknown identifiers included, is an album.
  const bool isFolder = state.tree.read([&](const std::optional<PhotosCollectionTree>& tree) {
    // A tree that is absent gives no node, so until there is one even a folder's row gets the
    // album menu.
    const auto* node = tree ? tree->node(collection) : nullptr;
    return node && node->kind == PhotosCollectionTree::Kind::folder;
  });
  std::vector<PhotosLibraryMenuItem> items;
  // An album's menu therefore has four entries, separator included, and a folder's has three. The
  // add action is the same for both; only its title changes.
  if (!isFolder) items.push_back(photosLibraryMenuEntry("Show in Photos", P::showInPhotosButtonTapped{collection}));
  items.push_back(photosLibraryMenuEntry(isFolder ? "Add All from Folder" : "Add All from Album",
                                         P::importAllFromPhotosCollectionButtonTapped{collection}));
  items.push_back(PhotosLibraryMenuItem::separator());
  auto remove = photosLibraryMenuEntry("Remove from Project", P::removeFromProjectButtonTapped{collection});
  remove.role = MenuItemRole::destructive;
  items.push_back(std::move(remove));
  return items;
}

}  // namespace pelora
