#include "CatalogPickerViews/Folder/FolderGridView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QStackedWidget>

#include <set>
#include <tuple>

namespace pelora {

namespace {


// What the content shows: a new value redraws it.
auto shownFolderGrid(const FolderGridFeature::State& s) {
  return std::make_tuple(s.photos, s.shownSelection(), s.isFiltered(),
                         PhotoGridAppearance{PhotoGridOptionsFeature::laidOutColumns(s.options.columns.get()),
                                             s.options.isSquare.get()});
}

}  // namespace

FolderFilterMenu::FolderFilterMenu(QWidget* parent) : FilterMenu(parent), rating_(content()) {
  rating_.minimumRatingChanged = [this](std::optional<std::int64_t> rating) {
    if (filterChanged) filterChanged(FolderCatalog::Filter{rating});
  };
}

void FolderFilterMenu::setFilter(const FolderCatalog::Filter& filter) {
  setActive(filter.minimumRating.has_value());
  rating_.setMinimumRating(filter.minimumRating);
}

FolderGridView::FolderGridView(FolderGridStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(new QStackedWidget(this)) {
  grid_ = std::make_unique<PickerPhotoGrid<FolderPickerPhoto>>(content_);
  empty_ = new NoPhotosView(content_);
  content_->addWidget(grid_->widget());
  content_->addWidget(empty_);
  header_ = new PhotosHeader(this);
  filter_ = new FolderFilterMenu(header_);
  sort_ = new SortMenu(header_);
  options_ = new ViewOptionsMenu(store_.scope(&FolderGridFeature::State::options, &FolderGridFeature::options::action), header_);
  header_->addMenu(filter_);
  header_->addMenu(sort_);
  header_->addMenu(options_);
  header_->installEventFilter(this);
  header_->raise();

  grid_->selectionChanged = [this](const std::vector<AbsoluteURL>& ids) {
    store_.send(FolderGridFeature::selectionChanged{std::set<AbsoluteURL>(ids.begin(), ids.end())});
  };
  grid_->deselectAll = [this] { store_.send(FolderGridFeature::deselectAll{}); };
  empty_->clearFilter = [this] { store_.send(FolderGridFeature::filterChanged{FolderCatalog::Filter{}}); };
  filter_->filterChanged = [this](const FolderCatalog::Filter& filter) { store_.send(FolderGridFeature::filterChanged{filter}); };
  sort_->sortChanged = [this](const PhotoSort& sort) { store_.send(FolderGridFeature::sortChanged{sort}); };

  bindings_.observe(store_, this, shownFolderGrid, [this](FolderGridView*, const auto&) { display(store_.state()); });
  bindings_.observe(store_, this, [](const FolderGridFeature::State& s) { return s.filter; },
                    [this](FolderGridView*, const FolderCatalog::Filter& filter) { filter_->setFilter(filter); });
  bindings_.observe(store_, this, [](const FolderGridFeature::State& s) { return s.sort; },
                    [this](FolderGridView*, const PhotoSort& sort) { sort_->setSort(sort); });
}

bool FolderGridView::showsGrid() const { return content_->currentWidget() == grid_->widget(); }

void FolderGridView::setTitle(const std::string& title) { header_->setTitle(title); }

void FolderGridView::setProgress(std::optional<HeaderProgress> progress) { header_->setProgress(progress); }

void FolderGridView::setBottomInset(qreal inset) {
  if (inset == bottomInset_) return;
  bottomInset_ = inset;
  display(store_.state());
}

void FolderGridView::display(const FolderGridFeature::State& state) {
  if (state.photos.empty()) {
    empty_->setFiltered(state.isFiltered());
    content_->setCurrentWidget(empty_);
  } else {
    content_->setCurrentWidget(grid_->widget());
  }
  const PhotoGridAppearance appearance{PhotoGridOptionsFeature::laidOutColumns(state.options.columns.get()),
                                       state.options.isSquare.get()};
  grid_->update(state.photos, state.shownSelection(), appearance, headerHeight_, bottomInset_);
}

void FolderGridView::layoutHeader() {
  header_->setGeometry(0, 0, width(), header_->sizeHint().height());
  const qreal height = header_->height();
  if (height != headerHeight_) {
    headerHeight_ = height;
    if (store_.isAvailable()) display(store_.state());
  }
}

void FolderGridView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  content_->setGeometry(rect());
  layoutHeader();
}

bool FolderGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_ && event->type() == QEvent::LayoutRequest) layoutHeader();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
