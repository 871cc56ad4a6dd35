/*
 * Builds grid mode's widgets from scoped parts of one store and places them by hand, without a Qt
 * layout. The grid and the empty view are handed to the working set's container, which fills the
 * whole area with the filter bar lying over its lower edge. Resizes and layout requests both lead
 * to `layoutChildren`, and a binding feeds the empty view from the navigation configuration.
 */
#include "ProjectFeatureViews/Primary/ManyPhotoView.h"

#include <QEvent>
#include <utility>

#include "EmptyStateFeatureViews/EmptyCollectionView.h"
#include "FiltersFeatureViews/FiltersView.h"
#include "PhotoGridFeatureViews/PhotoGridView.h"
#include "ProjectFeatureViews/Primary/WorkingSetView.h"

namespace pelora {

ManyPhotoView::ManyPhotoView(Store store, EmptyStateStore emptyState, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("manyPhoto");
  grid_ = new PhotoGridView(store_.scope(&ManyFeature::State::grid, &ManyFeature::grid::action));
  empty_ = new EmptyCollectionView(std::move(emptyState));
  workingSet_ = new WorkingSetView(store_.scope(&ManyFeature::State::items, &ManyFeature::items::action), grid_,
                                   empty_, this);
  filters_ = new FiltersView(store_.scope(&ManyFeature::State::filters, &ManyFeature::filters::action), this);
  // The container reaches under the bar, so the bar has to stay above it to be seen and clicked.
  filters_->raise();

  // The empty view's inputs follow the stored navigation configuration.
  bindings_.observe(
      store_, empty_,
      [](const ManyFeature::State& s) {
        return s.navConfig.read(
            [](const NavConfig& c) { return std::pair(c.effectiveSidebarItemId(), c.isAnyFilterActive()); });
      },
      [](EmptyCollectionView* view, const std::pair<SidebarItemID, bool>& inputs) {
        view->setInputs(inputs.first, inputs.second);
      });
}

void ManyPhotoView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

bool ManyPhotoView::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) layoutChildren();
  return QWidget::event(event);
}

void ManyPhotoView::layoutChildren() {
  // Children ask for a layout while they are being made.
  if (!workingSet_ || !filters_) return;
  // In an 800 by 600 view with a bar hint of 40, the container gets all 600 in height and an inset
  // of 40, and the bar starts at y = 560.
  const int barHeight = filters_->sizeHint().height();
  workingSet_->setGeometry(rect());
  workingSet_->setContentBottomInset(barHeight);
  filters_->setGeometry(0, height() - barHeight, width(), barHeight);
}

}  // namespace pelora
