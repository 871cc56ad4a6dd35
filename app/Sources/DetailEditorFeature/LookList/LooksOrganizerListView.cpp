/*
 * Lists the looks under a foldable header and turns drops between the rows into moves, new
 * positions or imports. The store drives the display: a click on the header only sends an action,
 * and the observed change of folding, number row mode or looks then rebuilds the whole body. For a
 * drag, the delegate asks one lambda for the target under the pointer and hands the drop to
 * another, while `showDrop` paints the shared `drops_` state on the current rows. Row pointers
 * live only until the next rebuild, so look them up by look id each time.
 */
#include "DetailEditorFeature/LookList/LooksOrganizerListView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "DetailEditorFeature/LookList/LookListDrops.h"
#include "DetailEditorFeature/LookListItemView.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "TypedDrop/DropTarget.h"

namespace pelora {

namespace {

constexpr double kDraggedOpacity = 0.25;
constexpr int kLandingHeight = 50;

// One row: the insertion line above it, then the look.
class DraggableLookRowView : public QWidget {
 public:
  DraggableLookRowView(LooksListStore store, const LookListItem& item, QWidget* parent = nullptr) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    divider_ = new DropDivider;
    view_ = new LookListItemView(std::move(store), item);
    layout->addWidget(divider_);
    layout->addWidget(view_);
  }
  DropDivider* divider() const { return divider_; }
  LookListItemView* view() const { return view_; }

 private:
  DropDivider* divider_;
  LookListItemView* view_;
};

// The rows the list shows: the looks without shortcut, then those whose
// shortcut the number row does not offer.
std::vector<LookListItem> shownRows(const LooksListFeature::State& state) {
  const auto list = state.looksList.get();
  std::vector<LookListItem> rows = list.items;
  const auto available = availableLookShortcuts(state.numberRowMode.get());
  // These rows come after all of `items` and have no index in it, which is why the drop code below
  // looks positions up in `items` and not in the rows shown. With `one` to `five` offered, a look
  // on `six` is appended here and one on `two` is left out.
  for (const auto& item : list.shortcuts)
    if (item.shortcut && std::find(available.begin(), available.end(), *item.shortcut) == available.end())
      rows.push_back(item);
  return rows;
}

}  // namespace

// --- The header

LookRowsHeaderView::LookRowsHeaderView(LooksListStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QWidget;
  auto* innerLayout = new QHBoxLayout(inner);
  innerLayout->setContentsMargins(0, 0, 0, 0);
  innerLayout->setSpacing(5);
  innerLayout->addWidget(new NextPrevIconLabel(store_.state().numberRowMode.get()), 0, Qt::AlignVCenter);
  auto* title = new QLabel(QCoreApplication::translate("LooksList", "More Looks"));
  QFont font = title->font();
  font.setWeight(QFont::Medium);
  title->setFont(font);
  innerLayout->addWidget(title, 0, Qt::AlignVCenter);
  const bool expanded = store_.state().isLooksListExpanded.get();
  const FlagWrite write = [store = store_](bool value) { store.send(LooksListFeature::looksListExpandedChanged{value}); };
  content_ = new ParentRowContent(false, expanded, write, inner);
  auto* row = new ChickletRow(ChickletRow::InsetType::uniform, {content_});
  setChickletStyle(row, ChickletStyle::header());
  // Reads the state at the time of the click, not the `expanded` value from construction, so each
  // click sends the opposite of what the store holds then.
  installParentRowToggle(row, [store = store_] {
    store.send(LooksListFeature::looksListExpandedChanged{!store.state().isLooksListExpanded.get()});
  });
  layout->addWidget(row);
  // The chevron follows the store, so it also turns when something other than this header folds
  // the list.
  expansion_ = store_.observe([](const LooksListFeature::State& s) { return s.isLooksListExpanded.get(); },
                              [this](bool isExpanded) { content_->setExpanded(isExpanded); });
}

QMenu* LookRowsHeaderView::makeContextMenu() {
  auto* menu = new QMenu(this);
  menu->addAction(QCoreApplication::translate("LooksList", "New Look"),
                  [store = store_] { store.send(LooksListFeature::newLookButtonTapped{}); });
  return menu;
}

void LookRowsHeaderView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeContextMenu();
  // The header is the menu's parent, so without this attribute each menu shown would stay alive
  // until the header goes. `popup` returns at once, so the menu cannot be a local object either.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// --- The list

LooksOrganizerListView::LooksOrganizerListView(LooksListStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), drops_(std::make_shared<LookListDropState<Target>>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_ = new LookRowsHeaderView(store_);
  layout->addWidget(header_);
  layout->addStretch(1);
  // The frames as the rows stand now, in the list's coordinates.
  auto targetAt = [this](double y) -> std::optional<Target> {
    // Only `items` are searched, which keeps the rows of hidden shortcuts from being targets. On
    // an edge shared by two rows the upper one wins, as it is tested first.
    const auto items = store_.state().looksList.get().items;
    for (const auto& entry : items) {
      const QWidget* row = rowOf(entry.lookId);
      // A folded list has no rows, so every look is skipped and the end test below decides.
      if (!row) continue;
      const double top = row->mapTo(this, QPoint(0, 0)).y();
      if (top <= y && y <= top + row->height()) return Target{entry.lookId};
    }
    // Measured over all rows shown, hidden shortcuts included. With the last row ending at 120, y
    // = 130 means the end, while y = 110 on a hidden shortcut's row gives no target. Without rows
    // `bottom` stays 0, so any y from 0 on means the end, over the header too.
    double bottom = 0;
    for (std::int64_t id : order_) {
      const QWidget* row = rowOf(id);
      bottom = std::max(bottom, double(row->mapTo(this, QPoint(0, 0)).y() + row->height()));
    }
    if (y >= bottom) return Target{};
    return std::nullopt;
  };
  auto perform = [store = store_](const LookListDropState<Target>::Drop& drop, const DropInfo& info) {
    // Read anew at the drop, since the target holds a look id and its index may have changed
    // during the drag.
    const auto items = store.state().looksList.get().items;
    std::int64_t position = std::int64_t(items.size());
    if (const auto before = drop.target.beforeLookId) {
      const LookListItem* found = item(items, *before);
      if (!found) return false;  // the list changed under the drag
      // `found` points into `items`, so the difference is the look's index: 2 for the third look.
      position = found - items.data();
    }
    if (!drop.source.lookId) return importDroppedLookDocuments(info, store, position, std::nullopt);
    // Both indices count the dragged look as still in its old place: with looks A, B, C, dropping
    // A before C sends `move` with {0} and 2, and dropping it at the end sends {0} and 3. A look
    // not found in `items` holds a shortcut and has no index to move from.
    if (const LookListItem* moved = item(items, *drop.source.lookId))
      store.send(LooksListFeature::move{{std::int64_t(moved - items.data())}, position});
    else
      store.send(LooksListFeature::setPositionFromDrop{*drop.source.lookId, position});
    return true;
  };
  delegate_ = std::make_shared<LookListDropDelegate<Target>>(drops_, targetAt, perform, [this] { showDrop(); });
  onTypedDrop(this, delegate_);
  observation_ = store_.observe(
      [](const LooksListFeature::State& s) {
        return std::tuple(s.isLooksListExpanded.get(), s.numberRowMode.get(), ObservedLooks{s.looksList.get()});
      },
      [this](const auto&) { rebuild(); });
}

LooksOrganizerListView::~LooksOrganizerListView() = default;

void LooksOrganizerListView::rebuild() {
  // The rows, the last insertion line and the landing area are children of `body_` and go with it,
  // so every pointer to them is reset before anything can use it.
  discardLookRow(body_);
  body_ = nullptr;
  rows_.clear();
  order_.clear();
  appendDivider_ = nullptr;
  landing_ = nullptr;
  if (store_.state().isLooksListExpanded.get()) {
    body_ = new QWidget;
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& entry : shownRows(store_.state())) {
      auto* row = new DraggableLookRowView(store_, entry);
      rows_[entry.lookId] = row;
      order_.push_back(entry.lookId);
      layout->addWidget(row);
    }
    appendDivider_ = new DropDivider;
    layout->addWidget(appendDivider_);
    landing_ = new QWidget;
    landing_->setFixedHeight(kLandingHeight);
    layout->addWidget(landing_);
    // Index 1 is between the header at 0 and the stretch, which keeps the rows at the top.
    static_cast<QVBoxLayout*>(this->layout())->insertWidget(1, body_);
  }
  // A rebuild can happen during a drag; this puts its insertion line and dimming on the new rows.
  showDrop();
}

void LooksOrganizerListView::showDrop() {
  const auto& drop = drops_->currentDrop;
  for (auto& [id, widget] : rows_) {
    auto* row = static_cast<DraggableLookRowView*>(widget);
    // An empty optional equals no id: a drop at the end lights no row's line, and dragged
    // documents dim no row. With look 7 dragged over the row of look 9, the line of 9 shows and 7
    // is dimmed.
    row->divider()->setActive(drop && drop->target.beforeLookId == id);
    const bool isDragged = drop && drop->source.lookId == id;
    // Fades the look alone and not the whole row, so the insertion line above a dragged look keeps
    // its full strength.
    fadeLookRow(row->view(), isDragged ? kDraggedOpacity : 1.0);
  }
  if (appendDivider_) appendDivider_->setActive(drop && !drop->target.beforeLookId);
}

std::vector<std::int64_t> LooksOrganizerListView::rowIds() const { return order_; }

QWidget* LooksOrganizerListView::rowOf(std::int64_t lookId) const {
  auto found = rows_.find(lookId);
  return found == rows_.end() ? nullptr : found->second;
}

LookListItemView* LooksOrganizerListView::itemViewOf(std::int64_t lookId) const {
  // `rebuild` stores only this row type in `rows_`, so the cast holds; an id without a row gives
  // null.
  auto* row = static_cast<DraggableLookRowView*>(rowOf(lookId));
  return row ? row->view() : nullptr;
}

DropDivider* LooksOrganizerListView::dividerOf(std::int64_t lookId) const {
  auto* row = static_cast<DraggableLookRowView*>(rowOf(lookId));
  return row ? row->divider() : nullptr;
}

std::optional<LooksOrganizerListView::Target> LooksOrganizerListView::currentTarget() const {
  // No value means no target at all; a `Target` with an empty `beforeLookId` means the end of the
  // list.
  if (!drops_->currentDrop) return std::nullopt;
  return drops_->currentDrop->target;
}

bool LooksOrganizerListView::isDropComplete() const { return drops_->dropComplete; }

}  // namespace pelora
