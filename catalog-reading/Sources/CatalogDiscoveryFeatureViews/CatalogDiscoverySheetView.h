// The discovery as a sheet: a window-modal dialog of fixed size with the
// title "Add Sources", the plain view, and "Cancel" (Escape) and "Add"
// (Return). `catalogDiscoverySheet` shows it while a parent presents the
// feature; a close by other means (the window's own close) sends the
// presentation's dismissal.
#pragma once

#include <memory>

#include <QDialog>

#include "CatalogDiscoveryFeatureViews/CatalogDiscoveryPlainView.h"
#include "FeatureStoreQt/PresentationHost.h"

class QPushButton;

namespace pelora {

class CatalogDiscoverySheetView : public QDialog {
 public:
  class HeaderView;
  class FooterView;

  explicit CatalogDiscoverySheetView(CatalogDiscoveryStore store, QWidget* parent = nullptr);

  CatalogDiscoveryPlainView* plainView() const { return plain_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* addButton() const { return add_; }

 protected:
  // Return presses "Add" when it is enabled, else "Search my Computer" while it
  // shows; Escape presses "Cancel".
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CatalogDiscoveryStore store_;
  WidgetBindings bindings_;
  CatalogDiscoveryPlainView* plain_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* add_ = nullptr;
};

// Shows the sheet over `window` while `state` presents the feature, for a
// parent whose action case `action` carries the presented actions.
template <class S, class A, class Case>
std::unique_ptr<PresentationHost<S, A, CatalogDiscoveryFeature::State, Case, CatalogDiscoveryFeature::Action>>
catalogDiscoverySheet(const StoreView<S, A>& view, Presentation<CatalogDiscoveryFeature::State> S::*state,
                      PresentationAction<CatalogDiscoveryFeature::Action> Case::*action, QWidget* window) {
  return std::make_unique<PresentationHost<S, A, CatalogDiscoveryFeature::State, Case, CatalogDiscoveryFeature::Action>>(
      view, state, action,
      [window](CatalogDiscoveryStore child) -> QWidget* { return new CatalogDiscoverySheetView(std::move(child), window); });
}

}  // namespace pelora
