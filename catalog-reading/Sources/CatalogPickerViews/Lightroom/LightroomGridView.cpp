#include "CatalogPickerViews/Lightroom/LightroomGridView.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QStackedWidget>

#include <set>
#include <tuple>

#include "CatalogPicker/Lightroom/LightroomSidebarFeature.h"

namespace pelora {

namespace {


// What the content shows: a new value redraws it.
auto shownLightroomGrid(const LightroomGridFeature::State& s) {
  return std::make_tuple(s.photos, s.shownSelection(), s.isFiltered(),
                         PhotoGridAppearance{PhotoGridOptionsFeature::laidOutColumns(s.options.columns.get()),
                                             s.options.isSquare.get()});
}

}  // namespace

namespace {

using Flag = LightroomCatalog::Flag;
using FlagSet = std::set<std::optional<Flag>>;

const std::vector<std::pair<const char*, FlagSet>>& flagChoices() {
  static const std::vector<std::pair<const char*, FlagSet>> choices{
      {"Any Flag", {Flag::picked, std::nullopt, Flag::rejected}},
      {"Picked", {Flag::picked}},
      {"Unflagged", {std::nullopt}},
      {"Rejected", {Flag::rejected}},
  };
  return choices;
}

}  // namespace

LightroomFilterMenu::LightroomFilterMenu(QWidget* parent)
    : FilterMenu(parent), filter_(openLightroomFilter()), rating_([this] {
        // The flags come first in the menu, then the rating.
        content()->addSection(QStringLiteral("Flag"));
        auto* group = new QActionGroup(content());
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);  // a set of none of the four
        for (const auto& [title, flags] : flagChoices()) {
          QAction* action = content()->addAction(QString::fromUtf8(title));
          action->setCheckable(true);
          group->addAction(action);
          flagEntries_.push_back(action);
          QObject::connect(action, &QAction::triggered, content(), [this, set = flags] {
            LightroomCatalog::Filter changed = filter_;
            changed.flags = set;
            if (filterChanged) filterChanged(changed);
          });
        }
        return content();
      }()) {
  rating_.minimumRatingChanged = [this](std::optional<std::int64_t> rating) {
    LightroomCatalog::Filter changed = filter_;
    changed.minimumRating = rating;
    if (filterChanged) filterChanged(changed);
  };
  content()->addSection(QStringLiteral("Color Label"));
  auto* group = new QActionGroup(content());
  std::vector<std::optional<std::string>> labels{std::nullopt};
  for (LightroomColorLabel label : kLightroomColorLabels) labels.emplace_back(rawValue(label));
  for (const auto& label : labels) {
    QAction* action = content()->addAction(label ? QString::fromStdString(*label) : QStringLiteral("Any Color Label"));
    action->setCheckable(true);
    group->addAction(action);
    colorLabelEntries_.push_back(action);
    QObject::connect(action, &QAction::triggered, content(), [this, label] {
      LightroomCatalog::Filter changed = filter_;
      if (label) changed.colorLabels = std::set<std::string>{*label};
      else changed.colorLabels.reset();
      if (filterChanged) filterChanged(changed);
    });
  }
  setFilter(filter_);
}

void LightroomFilterMenu::setFilter(const LightroomCatalog::Filter& filter) {
  filter_ = filter;
  setActive(filter != openLightroomFilter());
  const auto& choices = flagChoices();
  for (std::size_t i = 0; i < choices.size(); ++i) flagEntries_[i]->setChecked(choices[i].second == filter.flags);
  rating_.setMinimumRating(filter.minimumRating);
  // The first label of the set, in its order; none for any.
  std::optional<std::string> shown;
  if (filter.colorLabels && !filter.colorLabels->empty()) shown = *filter.colorLabels->begin();
  for (std::size_t i = 0; i < colorLabelEntries_.size(); ++i) {
    const bool isAny = i == 0;
    colorLabelEntries_[i]->setChecked(isAny ? !shown : (shown && *shown == rawValue(kLightroomColorLabels[i - 1])));
  }
}

LightroomGridView::LightroomGridView(LightroomGridStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(new QStackedWidget(this)) {
  grid_ = std::make_unique<PickerPhotoGrid<LightroomPickerPhoto>>(content_);
  empty_ = new NoPhotosView(content_);
  content_->addWidget(grid_->widget());
  content_->addWidget(empty_);
  header_ = new PhotosHeader(this);
  filter_ = new LightroomFilterMenu(header_);
  sort_ = new SortMenu(header_);
  options_ = new ViewOptionsMenu(store_.scope(&LightroomGridFeature::State::options, &LightroomGridFeature::options::action), header_);
  header_->addMenu(filter_);
  header_->addMenu(sort_);
  header_->addMenu(options_);
  header_->installEventFilter(this);
  header_->raise();

  grid_->selectionChanged = [this](const std::vector<std::int64_t>& ids) {
    store_.send(LightroomGridFeature::selectionChanged{std::set<std::int64_t>(ids.begin(), ids.end())});
  };
  grid_->deselectAll = [this] { store_.send(LightroomGridFeature::deselectAll{}); };
  empty_->clearFilter = [this] { store_.send(LightroomGridFeature::filterChanged{openLightroomFilter()}); };
  filter_->filterChanged = [this](const LightroomCatalog::Filter& filter) { store_.send(LightroomGridFeature::filterChanged{filter}); };
  sort_->sortChanged = [this](const PhotoSort& sort) { store_.send(LightroomGridFeature::sortChanged{sort}); };

  bindings_.observe(store_, this, shownLightroomGrid, [this](LightroomGridView*, const auto&) { display(store_.state()); });
  bindings_.observe(store_, this, [](const LightroomGridFeature::State& s) { return s.filter; },
                    [this](LightroomGridView*, const LightroomCatalog::Filter& filter) { filter_->setFilter(filter); });
  bindings_.observe(store_, this, [](const LightroomGridFeature::State& s) { return s.sort; },
                    [this](LightroomGridView*, const PhotoSort& sort) { sort_->setSort(sort); });
}

bool LightroomGridView::showsGrid() const { return content_->currentWidget() == grid_->widget(); }

void LightroomGridView::setTitle(const std::string& title) { header_->setTitle(title); }

void LightroomGridView::setBottomInset(qreal inset) {
  if (inset == bottomInset_) return;
  bottomInset_ = inset;
  display(store_.state());
}

void LightroomGridView::display(const LightroomGridFeature::State& state) {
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

void LightroomGridView::layoutHeader() {
  header_->setGeometry(0, 0, width(), header_->sizeHint().height());
  const qreal height = header_->height();
  if (height != headerHeight_) {
    headerHeight_ = height;
    if (store_.isAvailable()) display(store_.state());
  }
}

void LightroomGridView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  content_->setGeometry(rect());
  layoutHeader();
}

bool LightroomGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_ && event->type() == QEvent::LayoutRequest) layoutHeader();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
