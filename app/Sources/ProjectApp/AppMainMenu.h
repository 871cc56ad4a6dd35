// The menu bar of a window over its open project. Apart from
// ProjectApp/AppMenuBuilder.h because it names the project window's store,
// and so includes the project window's feature.
#pragma once

#include <functional>
#include <optional>

#include "ProjectApp/AppMenuBuilder.h"
#include "ProjectFeature/MainMenu/MainMenu.h"

namespace pelora {

// The menu bar for `window` (may be none) over `store`. Items that belong to
// a project act on `projectStore`, the window's open project (none while it
// opens, failed or closed, and for the other windows); `openRecent` opens a
// recent document and `recent` lists them.
AppMenus buildAppMainMenu(const AppStoreView& store, QWidget* window, std::function<void(const URL&)> openRecent,
                          RecentDocuments* recent, std::optional<ProjectFeatureMainMenu::ProjectStoreView> projectStore);

}  // namespace pelora
