// The Apple Photos row's and an album or folder row's context menus as
// entry lists, built from the section's state each time a menu opens.
#pragma once

#include <vector>

#include "FeatureStoreQt/WidgetBindings.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "SidebarFeature/SidebarSections.h"

namespace pelora {

using PhotosLibraryMenuItem = MenuItem<PhotosLibraryFeature::Action>;

// "Add Images from Photo Library…".
std::vector<PhotosLibraryMenuItem> photosLibraryRowMenu(const PhotosLibraryFeature::State& state);
// "Show in Photos" (albums only), "Add All from Album" or "… Folder",
// separator, "Remove from Project".
std::vector<PhotosLibraryMenuItem> photosCollectionRowMenu(const PhotosLibraryFeature::State& state,
                                                           const PhotosCollectionLocalIdentifier& collection);

}  // namespace pelora
