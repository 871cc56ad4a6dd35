#include "SidebarFeatureViews/FolderPanels.h"

namespace pelora {

LocateFolderModifier::LocateFolderModifier(FoldersStoreView store, QWidget* host)
    : QObject(host), store_(std::move(store)), host_(host) {}

WatchFolderModifier::WatchFolderModifier(FoldersStoreView store, QWidget* host)
    : QObject(host), store_(std::move(store)), host_(host) {}

}  // namespace pelora
