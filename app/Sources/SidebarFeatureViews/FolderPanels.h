// The Folders section's two folder panels: locating a moved or missing
// folder, and choosing a folder to watch. Each is presented over `host`
// while its flag in the section's state is set.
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
