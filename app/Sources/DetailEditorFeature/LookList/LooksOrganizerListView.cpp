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
#include "DetailEditorFeature/LookList/DraggedLook.h"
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
  for (const auto& item : list.shortcuts)
    if (item.shortcut && std::find(available.begin(), available.end(), *item.shortcut) == available.end())
      rows.push_back(item);
  return rows;
}

}  // namespace

// The drop state's types are members of the list's class, not of this
// file's anonymous namespace: the class is the header's, and this source
// shares a unit with the other look rows.
struct LooksOrganizerListView::Tracking {
  // What hovers the list: a look of this application (from this list or a
  // slot), or documents from outside (none: the look).
  struct DragSource {
    std::optional<std::int64_t> rowLookId;
  };

  struct CurrentDrop {
    DragSource source;
    LooksOrganizerListView::Target target;
  };

  std::optional<CurrentDrop> currentDrop;
  bool dropComplete = false;
};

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
  installParentRowToggle(row, [store = store_] {
    store.send(LooksListFeature::looksListExpandedChanged{!store.state().isLooksListExpanded.get()});
  });
  layout->addWidget(row);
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
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// --- Drops

namespace {

using OrganizerDragSource = LooksOrganizerListView::Tracking::DragSource;
using OrganizerDrop = LooksOrganizerListView::Tracking::CurrentDrop;

class LooksOrganizerDropDelegate final : public TypedDropDelegate {
 public:
  LooksOrganizerDropDelegate(LooksOrganizerListView* list, LooksListStore store,
                             std::shared_ptr<LooksOrganizerListView::Tracking> tracking, std::function<void()> changed)
      : list_(list), store_(std::move(store)), tracking_(std::move(tracking)), changed_(std::move(changed)) {}

  std::vector<UTType> contentTypes() const override {
    return {draggedLookType(), lookDocumentType(), UTType::fileURL()};
  }
  bool validateDrop(const DropInfo& info) override { return dragSource(info).has_value(); }
  void dropEntered(const DropInfo& info) override {
    tracking_->dropComplete = false;
    setCurrentDrop(dropUnderPointer(info));
  }
  std::optional<DropProposal> dropUpdated(const DropInfo& info) override {
    if (tracking_->dropComplete) return DropProposal{DropOperation::cancel};
    setCurrentDrop(dropUnderPointer(info));
    return DropProposal{DropOperation::move};
  }
  void dropExited(const DropInfo&) override {
    setCurrentDrop(std::nullopt);
    tracking_->dropComplete = false;
  }
  bool performDrop(const DropInfo& info) override {
    if (!tracking_->currentDrop) return false;
    const OrganizerDrop drop = *tracking_->currentDrop;
    tracking_->dropComplete = true;
    setCurrentDrop(std::nullopt);
    clearDraggedLook();

    const auto items = store_.state().looksList.get().items;
    std::int64_t position = std::int64_t(items.size());
    if (const auto before = drop.target.beforeLookId) {
      const LookListItem* found = item(items, *before);
      if (!found) return false;  // the list changed under the drag
      position = found - items.data();
    }
    if (!drop.source.rowLookId) return importDroppedLookDocuments(info, store_, position, std::nullopt);
    if (const LookListItem* moved = item(items, *drop.source.rowLookId))
      store_.send(LooksListFeature::move{{std::int64_t(moved - items.data())}, position});
    else
      store_.send(LooksListFeature::setPositionFromDrop{*drop.source.rowLookId, position});
    return true;
  }

 private:
  std::optional<OrganizerDragSource> dragSource(const DropInfo& info) const {
    if (auto dragged = inApplicationDraggedLookId(info)) return OrganizerDragSource{dragged};
    if (hasLookDocuments(info)) return OrganizerDragSource{};
    return std::nullopt;
  }
  // The frames as the rows stand now, in the list's coordinates.
  std::optional<LooksOrganizerListView::Target> targetAt(double y) const {
    const auto items = store_.state().looksList.get().items;
    for (const auto& entry : items) {
      const QWidget* row = list_->rowOf(entry.lookId);
      if (!row) continue;
      const double top = row->mapTo(list_, QPoint(0, 0)).y();
      if (top <= y && y <= top + row->height()) return LooksOrganizerListView::Target{entry.lookId};
    }
    double bottom = 0;
    for (std::int64_t id : list_->rowIds()) {
      const QWidget* row = list_->rowOf(id);
      bottom = std::max(bottom, double(row->mapTo(list_, QPoint(0, 0)).y() + row->height()));
    }
    if (y >= bottom) return LooksOrganizerListView::Target{};
    return std::nullopt;
  }
  std::optional<OrganizerDrop> dropUnderPointer(const DropInfo& info) const {
    auto source = dragSource(info);
    if (!source) return std::nullopt;
    auto target = targetAt(info.location().y);
    if (!target) return std::nullopt;
    return OrganizerDrop{std::move(*source), *target};
  }
  void setCurrentDrop(std::optional<OrganizerDrop> drop) {
    tracking_->currentDrop = std::move(drop);
    changed_();
  }

  LooksOrganizerListView* list_;
  LooksListStore store_;
  std::shared_ptr<LooksOrganizerListView::Tracking> tracking_;
  std::function<void()> changed_;
};

}  // namespace

// --- The list

LooksOrganizerListView::LooksOrganizerListView(LooksListStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), tracking_(std::make_shared<Tracking>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_ = new LookRowsHeaderView(store_);
  layout->addWidget(header_);
  layout->addStretch(1);
  delegate_ = std::make_shared<LooksOrganizerDropDelegate>(this, store_, tracking_, [this] { showDrop(); });
  onTypedDrop(this, delegate_);
  observation_ = store_.observe(
      [](const LooksListFeature::State& s) {
        return std::tuple(s.isLooksListExpanded.get(), s.numberRowMode.get(), ObservedLooks{s.looksList.get()});
      },
      [this](const auto&) { rebuild(); });
}

LooksOrganizerListView::~LooksOrganizerListView() = default;

void LooksOrganizerListView::rebuild() {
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
    static_cast<QVBoxLayout*>(this->layout())->insertWidget(1, body_);
  }
  showDrop();
}

void LooksOrganizerListView::showDrop() {
  const auto& drop = tracking_->currentDrop;
  for (auto& [id, widget] : rows_) {
    auto* row = static_cast<DraggableLookRowView*>(widget);
    row->divider()->setActive(drop && drop->target.beforeLookId == id);
    const bool isDragged = drop && drop->source.rowLookId == id;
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
  auto* row = static_cast<DraggableLookRowView*>(rowOf(lookId));
  return row ? row->view() : nullptr;
}

DropDivider* LooksOrganizerListView::dividerOf(std::int64_t lookId) const {
  auto* row = static_cast<DraggableLookRowView*>(rowOf(lookId));
  return row ? row->divider() : nullptr;
}

std::optional<LooksOrganizerListView::Target> LooksOrganizerListView::currentTarget() const {
  if (!tracking_->currentDrop) return std::nullopt;
  return tracking_->currentDrop->target;
}

bool LooksOrganizerListView::isDropComplete() const { return tracking_->dropComplete; }

}  // namespace pelora
