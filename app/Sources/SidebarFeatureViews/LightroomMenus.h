// A Lightroom Classic catalog row's and collection row's context menus as
// entry lists, built from the section's state each time a menu opens.
#pragma once

#include <cstdint>
#include <vector>

#include "FeatureStoreQt/WidgetBindings.h"
#include "RootedPaths/RootedPaths.h"
#include "SidebarFeature/SidebarSections.h"

namespace pelora {

using LightroomMenuItem = MenuItem<LightroomFeature::Action>;

// "Add Images from Catalog…", enabled while an import source covers it.
std::vector<LightroomMenuItem> lightroomCatalogRowMenu(const LightroomFeature::State& state,
                                                       const AbsoluteURL& catalog);
// "Add All from Collection" (or "… Collection Set"), separator, "Remove
// from Project".
std::vector<LightroomMenuItem> lightroomCollectionRowMenu(const LightroomFeature::State& state,
                                                          std::int64_t collectionId);

}  // namespace pelora
