/*
 * Lays out the filter chips in a scrolling row, with a menu button beside it that switches the
 * same filters on and off. Each filter's store is scoped once and given to both its chip and its
 * menu entry, so the two work on the same state. Two bindings then adjust the layout when the set
 * of enabled filters changes: one sets the gap before the menu button, the other the width the row
 * asks for.
 */
#include "FiltersFeatureViews/MetadataFilterView.h"

#include <QHBoxLayout>
#include <array>
#include <QMenu>
#include <QScrollArea>

#include "FiltersFeatureViews/FilterChipView.h"
#include "FiltersFeatureViews/MenuButton.h"

namespace pelora {

namespace {

using M = MetadataFilterFeature;

// A scroll area that asks for its content's whole width and settles for less.
class ChipsScrollArea : public QScrollArea {
 public:
  explicit ChipsScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // Preferred lets the row shrink sideways below its hint, and Fixed keeps its height at the
    // hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  }
  // The stock hint of a scroll area is capped, which would cut a long row of chips short even with
  // room to spare. Before setWidget there is no content, and the hint is invalid.
  QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
  // A minimum width of zero lets a narrow window squeeze the row into scrolling, while the height
  // still holds a whole chip.
  QSize minimumSizeHint() const override { return {0, widget() ? widget()->sizeHint().height() : 0}; }
};

}  // namespace

MetadataFilterView::MetadataFilterView(Store store, QWidget* parent) : QWidget(parent) {
  setObjectName("MetadataFilterView");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);

  scroll_ = new ChipsScrollArea(this);
  auto* chipsView = new QWidget(scroll_);
  chipsView->setObjectName("ChipsView");
  chipsView->setAutoFillBackground(false);
  auto* chipsRow = new QHBoxLayout(chipsView);
  chipsRow->setContentsMargins(0, 0, 0, 0);
  chipsRow->setSpacing(5);
  const auto camera = store.scope(&M::State::camera, &M::camera::action);
  const auto captureDate = store.scope(&M::State::captureDate, &M::captureDate::action);
  const auto fileType = store.scope(&M::State::fileType, &M::fileType::action);
  const auto group = store.scope(&M::State::group, &M::group::action);
  const auto lens = store.scope(&M::State::lens, &M::lens::action);
  // The order here is the order on screen and the one chips() promises; the menu below keeps a
  // different one. The chips belong to chipsView, and the vector only points at them.
  chips_ = {new FilterChipView<CaptureDateFilter>(captureDate, chipsView), new FilterChipView<CameraFilter>(camera, chipsView),
            new FilterChipView<LensFilter>(lens, chipsView), new FilterChipView<FileTypeFilter>(fileType, chipsView),
            new FilterChipView<GroupFilter>(group, chipsView)};
  for (FilterChipViewBase* chip : chips_) chipsRow->addWidget(chip);
  scroll_->setWidget(chipsView);
  chipsView->setAutoFillBackground(false);  // setWidget turns it on; the bar shows through
  row->addWidget(scroll_, 1);

  menuButton_ = new SymbolMenuButton(FilterSymbol::line3HorizontalDecrease, this);
  menuButton_->setToolTip(QStringLiteral("Add and remove filtering options"));
  menu_ = new QMenu(menuButton_);
  menu_->addSection(QStringLiteral("Choose Filters"));
  addFilterMenuToggle<CaptureDateFilter>(menu_, captureDate, bindings_);
  addFilterMenuToggle<FileTypeFilter>(menu_, fileType, bindings_);
  addFilterMenuToggle<CameraFilter>(menu_, camera, bindings_);
  addFilterMenuToggle<LensFilter>(menu_, lens, bindings_);
  addFilterMenuToggle<GroupFilter>(menu_, group, bindings_);
  menuButton_->setMenu(menu_);
  auto* menuHolder = new QWidget(this);
  auto* menuRow = new QHBoxLayout(menuHolder);
  menuRow->setContentsMargins(0, 0, 5, 0);
  menuRow->addWidget(menuButton_);
  row->addWidget(menuHolder);

  // The menu stands off the chips only while some chip shows.
  bindings_.observe(store, menuRow, [](const M::State& s) { return s.isAnyChipShown(); },
                    [](QHBoxLayout* layout, bool anyShown) { layout->setContentsMargins(anyShown ? 5 : 0, 0, 5, 0); });
  // The scroll area's wish follows the chips that show.
  bindings_.observe(store, scroll_, [](const M::State& s) {
                      // The handler leaves these flags unread and measures the row itself. A
                      // filter added to the chips needs its flag here too, or the row would keep
                      // its old width when that chip comes or goes.
                      return std::array{s.captureDate.isEnabled(), s.camera.isEnabled(), s.lens.isEnabled(),
                                        s.fileType.isEnabled(), s.group.isEnabled()};
                    },
                    [](QScrollArea* area, const std::array<bool, 5>&) {
                      // The content is resized first; updateGeometry then makes the outer layout
                      // ask the scroll area for its hint again.
                      area->widget()->adjustSize();
                      area->updateGeometry();
                    });
}

}  // namespace pelora
