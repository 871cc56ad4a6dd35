#include "ProjectFeatureViews/Primary/PrimaryViews.h"

namespace pelora {

PrimaryContentView::PrimaryContentView(PrimaryStoreView store, AppWindowStoreView windowStore, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), windowStore_(std::move(windowStore)) {
  setObjectName("PrimaryContentView");
}

PrimaryInspectorView::PrimaryInspectorView(PrimaryStoreView store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("PrimaryInspectorView");
}

PrimaryStageView::PrimaryStageView(PrimaryStoreView store, AppWindowStoreView windowStore, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), windowStore_(std::move(windowStore)) {
  setObjectName("PrimaryStageView");
}

PrimaryLightboxView::PrimaryLightboxView(PrimaryStoreView store, AppWindowStoreView appWindowStore, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), appWindowStore_(std::move(appWindowStore)) {
  setObjectName("PrimaryLightboxView");
}

}  // namespace pelora
