// The Folders section's two folder panels: locating a moved or missing
// folder, and choosing a folder to watch. Each is a window-modal folder
// panel over `host`'s window, shown when its flag in the section's state
// turns on. The locate panel opens at the state's start directory (the one
// it remembers having been cleared by the feature); closing it sends the
// flag's end, then the chosen folder or the cancellation. The watch panel
// sends only a chosen folder.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "SidebarFeature/FoldersFeature.h"

namespace pelora {

using FoldersStoreView = StoreView<FoldersFeature::State, FoldersFeature::Action>;

class LocateFolderModifier : public QObject {
 public:
  LocateFolderModifier(FoldersStoreView store, QWidget* host);

 private:
  FoldersStoreView store_;
  QPointer<QWidget> host_;
};

class WatchFolderModifier : public QObject {
 public:
  WatchFolderModifier(FoldersStoreView store, QWidget* host);

 private:
  FoldersStoreView store_;
  QPointer<QWidget> host_;
};

}  // namespace pelora
