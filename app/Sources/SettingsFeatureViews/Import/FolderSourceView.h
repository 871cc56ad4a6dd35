// The page of one folder source: its name, its folder (with a warning when
// the folder cannot be reached here, and "Show in File Manager"), "Choose…" for
// another folder, and "Remove %@" in the top bar. Sends `task` while shown.
#pragma once

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "SettingsFeature/Import/FolderSourceFeature.h"
#include "SettingsFeatureViews/Import/SourcePageView.h"

namespace pelora {

using FolderSourceStore = StoreView<FolderSourceFeature::State, FolderSourceFeature::Action>;

class FolderSourceView final : public SourcePageView {
 public:
  FolderSourceView(FolderSourceStore store, ImportSourceListStore listStore, QWidget* parent = nullptr);

 private:
  FolderSourceStore store_;
  WidgetBindings bindings_;
};

}  // namespace pelora
