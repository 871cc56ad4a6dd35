// For the sources' units: the definitions behind PickerGridView.h. Each
// source instantiates them for its own grid, in its own unit.
#pragma once

#include <QEvent>
#include <QResizeEvent>
#include <QStackedWidget>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "CatalogPickerViews/PickerGridView.h"

namespace pelora {

// Ties widgets and store both ways: the callbacks send the user's choices as actions, and the
// observers put the resulting state back into the widgets. No layout manages content_ and header_,
// so resizeEvent and layoutHeader place them.
template <class Grid, class SourceFilterMenu>
PickerGridView<Grid, SourceFilterMenu>::PickerGridView(Store store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(new QStackedWidget(this)) {
  // The unique_ptr owns just the wrapper that turns keys back into ids; the PhotoGrid inside it is
  // a Qt child of content_.
  grid_ = std::make_unique<PickerPhotoGrid<typename Grid::Photo>>(content_);
  empty_ = new NoPhotosView(content_);
  content_->addWidget(grid_->widget());
  content_->addWidget(empty_);
  header_ = new PhotosHeader(this);
  filter_ = new SourceFilterMenu(header_);
  sort_ = new SortMenu(header_);
  options_ = new ViewOptionsMenu(store_.scope(&State::options, &Grid::options::action), header_);
  header_->addMenu(filter_);
  header_->addMenu(sort_);
  header_->addMenu(options_);
  // Without this filter, a header whose size hint changes would keep its old height until the next
  // resize.
  header_->installEventFilter(this);
  header_->raise();

  using Id = typename Grid::Id;
  using Filter = typename Grid::Filter;
  // The set drops the order of the ids and any duplicates.
  grid_->selectionChanged = [this](const std::vector<Id>& ids) {
    store_.send(typename Grid::selectionChanged{std::set<Id>(ids.begin(), ids.end())});
  };
  grid_->deselectAll = [this] { store_.send(typename Grid::deselectAll{}); };
  empty_->clearFilter = [this] { store_.send(typename Grid::filterChanged{Grid::openFilter()}); };
  filter_->filterChanged = [this](const Filter& filter) { store_.send(typename Grid::filterChanged{filter}); };
  sort_->sortChanged = [this](const PhotoSort& sort) { store_.send(typename Grid::sortChanged{sort}); };

  // What the content shows: a new value redraws it.
  const auto shown = [](const State& s) {
    // Compares the columns as laid out, not as chosen, so two settings with the same layout cause
    // no redraw.
    return std::make_tuple(s.photos, s.shownSelection(), s.isFiltered(),
                           PhotoGridAppearance{PhotoGridOptionsFeature::laidOutColumns(s.options.columns.get()),
                                               s.options.isSquare.get()});
  };
  bindings_.observe(store_, this, shown, [this](PickerGridView*, const auto&) { display(store_.state()); });
  bindings_.observe(store_, this, [](const State& s) { return s.filter; },
                    [this](PickerGridView*, const Filter& filter) { filter_->setFilter(filter); });
  bindings_.observe(store_, this, [](const State& s) { return s.sort; },
                    [this](PickerGridView*, const PhotoSort& sort) { sort_->setSort(sort); });
}

// Members go in reverse order: bindings_ first, then grid_, which clears its callbacks in the
// PhotoGrid. The widgets are deleted after that, by the QWidget base.
template <class Grid, class SourceFilterMenu>
PickerGridView<Grid, SourceFilterMenu>::~PickerGridView() = default;

template <class Grid, class SourceFilterMenu>
bool PickerGridView<Grid, SourceFilterMenu>::showsGrid() const {
  return content_->currentWidget() == grid_->widget();
}

template <class Grid, class SourceFilterMenu>
void PickerGridView<Grid, SourceFilterMenu>::setTitle(const std::string& title) {
  header_->setTitle(title);
}

template <class Grid, class SourceFilterMenu>
void PickerGridView<Grid, SourceFilterMenu>::setProgress(std::optional<HeaderProgress> progress) {
  header_->setProgress(progress);
}

template <class Grid, class SourceFilterMenu>
void PickerGridView<Grid, SourceFilterMenu>::setBottomInset(qreal inset) {
  // An equal inset returns early, as display hands the grid its whole content again.
  if (inset == bottomInset_) return;
  bottomInset_ = inset;
  display(store_.state());
}

template <class Grid, class SourceFilterMenu>
void PickerGridView<Grid, SourceFilterMenu>::display(const State& state) {
  if (state.photos.empty()) {
    empty_->setFiltered(state.isFiltered());
    content_->setCurrentWidget(empty_);
  } else {
    content_->setCurrentWidget(grid_->widget());
  }
  const PhotoGridAppearance appearance{PhotoGridOptionsFeature::laidOutColumns(state.options.columns.get()),
                                       state.options.isSquare.get()};
  // Runs for an empty state too, so the hidden grid lets go of the photos and keys it had before.
  grid_->update(state.photos, state.shownSelection(), appearance, headerHeight_, bottomInset_);
}

template <class Grid, class SourceFilterMenu>
void PickerGridView<Grid, SourceFilterMenu>::layoutHeader() {
  header_->setGeometry(0, 0, width(), header_->sizeHint().height());
  const qreal height = header_->height();
  // If the header grows from 40 to 56, the top inset must become 56 or the first photos would
  // start beneath it. The height is stored even when the store is not available, so the next
  // display uses it.
  if (height != headerHeight_) {
    headerHeight_ = height;
    if (store_.isAvailable()) display(store_.state());
  }
}

// The content fills the whole view, the part under the header included, which lets photos scroll
// beneath it; only the inset keeps the first row clear.
template <class Grid, class SourceFilterMenu>
void PickerGridView<Grid, SourceFilterMenu>::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  content_->setGeometry(rect());
  layoutHeader();
}

template <class Grid, class SourceFilterMenu>
bool PickerGridView<Grid, SourceFilterMenu>::eventFilter(QObject* watched, QEvent* event) {
  // Only reacts to the request; the header still gets the event and handles it as usual.
  if (watched == header_ && event->type() == QEvent::LayoutRequest) layoutHeader();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
