#include "SidebarFeatureViews/PhotosLibraryMenus.h"

namespace pelora {

namespace {
PhotosLibraryMenuItem entry(std::string title, PhotosLibraryFeature::Action action) {
  PhotosLibraryMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}
}  // namespace

std::vector<PhotosLibraryMenuItem> photosLibraryRowMenu(const PhotosLibraryFeature::State&) {
  return {entry("Add Images from Apple Photos\u2026", PhotosLibraryFeature::importFromPhotosLibraryButtonTapped{})};
}

std::vector<PhotosLibraryMenuItem> photosCollectionRowMenu(const PhotosLibraryFeature::State&,
                                                           const PhotosCollectionLocalIdentifier& collection) {
  using P = PhotosLibraryFeature;
  auto remove = entry("Remove from Project", P::removeFromProjectButtonTapped{collection});
  remove.role = MenuItemRole::destructive;
  return {entry("Show in Photos", P::showInPhotosButtonTapped{collection}),
          entry("Add All from Album", P::importAllFromPhotosCollectionButtonTapped{collection}),
          PhotosLibraryMenuItem::separator(), std::move(remove)};
}

}  // namespace pelora
