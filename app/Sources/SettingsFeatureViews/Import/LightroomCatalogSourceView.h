// The page of one Lightroom Classic catalog source: its name, its catalog
// file (with a warning when the file cannot be reached here, and "Show in
// File Manager"), "Choose…" for another catalog, "Remove %@" in the top bar, and
// the catalog's root folders to locate, built anew whenever the catalog or
// a root's location changes. Sends `task` while shown.
#pragma once

#include <QPointer>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "SettingsFeature/Import/LightroomCatalogSourceFeature.h"
#include "SettingsFeatureViews/Import/SourcePageView.h"

namespace pelora {

class LightroomCatalogMappingSectionsView;

using LightroomCatalogSourceStore = StoreView<LightroomCatalogSourceFeature::State, LightroomCatalogSourceFeature::Action>;

class LightroomCatalogSourceView final : public SourcePageView {
 public:
  LightroomCatalogSourceView(LightroomCatalogSourceStore store, ImportSourceListStore listStore,
                             QWidget* parent = nullptr);

  LightroomCatalogMappingSectionsView* mappingSections() const;

 private:
  void rebuildMappingSections();

  LightroomCatalogSourceStore store_;
  QPointer<QWidget> sections_;
  WidgetBindings bindings_;
};

}  // namespace pelora
