// The views of a project window's primary area: the content pane between
// sidebar and inspector, the inspector, the stage the window frame draws
// above the panes, and the lightbox window's content. For now empty panes
// over their stores; the modes, editors and inspector come with the
// primary area's views.
#pragma once

#include <QWidget>

#include "AppWindowFeature/AppWindowFeature.h"
#include "FeatureStore/Store.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"

namespace pelora {

using PrimaryStoreView = StoreView<PrimaryFeature::State, PrimaryFeature::Action>;
using AppWindowStoreView = StoreView<AppWindowFeature::State, AppWindowFeature::Action>;

class PrimaryContentView : public QWidget {
 public:
  PrimaryContentView(PrimaryStoreView store, AppWindowStoreView windowStore, QWidget* parent = nullptr);

 private:
  PrimaryStoreView store_;
  AppWindowStoreView windowStore_;
};

class PrimaryInspectorView : public QWidget {
 public:
  explicit PrimaryInspectorView(PrimaryStoreView store, QWidget* parent = nullptr);

 private:
  PrimaryStoreView store_;
};

class PrimaryStageView : public QWidget {
 public:
  PrimaryStageView(PrimaryStoreView store, AppWindowStoreView windowStore, QWidget* parent = nullptr);

 private:
  PrimaryStoreView store_;
  AppWindowStoreView windowStore_;
};

class PrimaryLightboxView : public QWidget {
 public:
  PrimaryLightboxView(PrimaryStoreView store, AppWindowStoreView appWindowStore, QWidget* parent = nullptr);

  const PrimaryStoreView& store() const { return store_; }
  const AppWindowStoreView& appWindowStore() const { return appWindowStore_; }

 private:
  PrimaryStoreView store_;
  AppWindowStoreView appWindowStore_;
};

}  // namespace pelora
