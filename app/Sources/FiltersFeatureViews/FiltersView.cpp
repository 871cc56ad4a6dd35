/*
 * Builds the filter bar and keeps its visibility and its clickable area in step with the store.
 * FiltersView owns the outer layout and a centered container, into which it puts a FilterBarView.
 * That bar hands each section its own scoped slice of the same store. State flows down through the
 * observed bindings, while the event filter on the container trims the view's mask.
 */
#include "FiltersFeatureViews/FiltersView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "FiltersFeatureViews/FilterCommands.h"
#include "FiltersFeatureViews/FiltersStyles.h"
#include "FiltersFeatureViews/MetadataFilterView.h"
#include "FiltersFeatureViews/RatingsView.h"
#include "FiltersFeatureViews/SortView.h"

namespace pelora {

namespace {

using F = FiltersFeature;

// The sidebar item fixes the rating dimension (a star item or Rejected).
bool isRatingFixed(const NavConfig& config) {
  return config.workingSetFilter().fixingSidebarItem(config.effectiveSidebarItemId()).fixedField == FilterField::rating;
}

}  // namespace

FilterBarView::FilterBarView(Store store, QWidget* parent) : QWidget(parent) {
  setObjectName("FilterBarView");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  ratings_ = new RatingsView(store.scope(&F::State::ratings, &F::ratings::action), this);
  row->addWidget(ratings_);
  row->addWidget(new VerticalDivider(this));
  auto* inner = new QHBoxLayout();
  inner->setSpacing(5);
  metadata_ = new MetadataFilterView(store.scope(&F::State::metadata, &F::metadata::action), this);
  sort_ = new SortView(store.scope(&F::State::sort, &F::sort::action), this);
  inner->addWidget(metadata_, 1);
  inner->addWidget(sort_);
  row->addLayout(inner, 1);
  // The sidebar's hold on the rating is derived from the shared navigation config, so it is bound
  // here to the whole section, on top of what RatingsView disables by itself.
  bindings_.observe(store, ratings_, [](const F::State& s) { return isRatingFixed(s.navConfig.get()); },
                    [](RatingsView* view, bool fixed) { view->setEnabled(!fixed); });
}

FiltersView::FiltersView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("FiltersView");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 0, 10, 10);
  column->setSpacing(0);
  container_ = new FiltersContainer(this);
  bar_ = new FilterBarView(store_, container_);
  container_->row()->addWidget(bar_);
  column->addWidget(container_, 0, Qt::AlignHCenter);
  // Moves and resizes of the container reach only the container itself; without this filter the
  // mask would keep an outdated shape.
  container_->installEventFilter(this);
  bindings_.observe(store_, this, [](const F::State& s) { return isFilterBarShown(s); },
                    [](FiltersView* view, bool shown) { view->showBar(shown); });
}

// The container is a direct child, so its geometry is already in the coordinates setMask expects.
// A container at x 100 that is 400 wide and 40 high gives a mask from x 95, 410 wide and 50 high.
bool FiltersView::eventFilter(QObject* watched, QEvent* event) {
  // The view spans the grid's width; only the bar and its shadow take the
  // pointer, so the photos beside the bar stay clickable.
  if (watched == container_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    setMask(QRegion(container_->geometry().adjusted(-5, 0, 5, 10)));
  return QWidget::eventFilter(watched, event);
}

QSize FiltersView::sizeHint() const {
  if (!isBarShown_) return {0, 0};
  return QWidget::sizeHint();
}

void FiltersView::showBar(bool shown) {
  // The flag starts true, like the visibility of a new child, so a first value of true changes
  // nothing.
  if (isBarShown_ == shown) return;
  isBarShown_ = shown;
  container_->setVisible(shown);
  // The new size hint reaches the grid, which lays the bar out again.
  updateGeometry();
}

}  // namespace pelora
