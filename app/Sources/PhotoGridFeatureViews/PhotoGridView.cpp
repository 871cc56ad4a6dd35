/*
 * Hosts the grid controller's view in a layout without margins and starts the grid's task on the
 * same store. Afterwards it only forwards insets and enabled changes to the controller.
 */
#include "PhotoGridFeatureViews/PhotoGridView.h"

#include <QEvent>
#include <QVBoxLayout>

#include "FeatureStoreQt/ViewTask.h"
#include "PhotoGridFeatureViews/Internal/CollectionViewController.h"

namespace pelora {

PhotoGridView::PhotoGridView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("photoGrid");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  controller_ = new CollectionViewController(store_);
  layout->addWidget(controller_->view());
  // Change events report later switches only, so the state at construction has to be handed over
  // here.
  controller_->setEnabled(isEnabled());
  task_ = attachTask(this, store_, PhotoGridFeature::Action{PhotoGridFeature::task{}});
}

void PhotoGridView::setSafeAreaInsets(const QMarginsF& insets) {
  insets_ = insets;
  controller_->setContentInsets(insets);
}

void PhotoGridView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) controller_->setEnabled(isEnabled());
  QWidget::changeEvent(event);
}

}  // namespace pelora
