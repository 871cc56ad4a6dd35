#include "DetailEditorFeature/LookList/LookShortcutsListView.h"

#include <QVBoxLayout>

#include <algorithm>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/DefaultLookSlotRow.h"
#include "DetailEditorFeature/EmptyLookSlotRow.h"
#include "DetailEditorFeature/FilledLookSlotRow.h"
#include "DetailEditorFeature/LookList/DraggedLook.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "TypedDrop/DropTarget.h"

namespace pelora {

namespace {

constexpr double kTargetOpacity = 0.25;

// A numbered slot as a drop row: its content, dimmed while it is the target.
class DraggableLookShortcutRowView : public QWidget {
 public:
  DraggableLookShortcutRowView(QWidget* content, QWidget* parent = nullptr) : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
  }
  QWidget* content() const { return content_; }

 private:
  QWidget* content_;
};

}  // namespace

// The drop state's types are members of the list's class, not of this
// file's anonymous namespace: the class is the header's, and this source
// shares a unit with the other look rows.
struct LookShortcutsListView::Tracking {
  // What hovers the list: a look of this application, or documents from
  // outside (none: the look).
  struct DragSource {
    std::optional<std::int64_t> draggedLookId;
  };

  struct CurrentDrop {
    DragSource source;
    LookShortcut shortcut = LookShortcut::one;
  };

  std::optional<CurrentDrop> currentDrop;
  bool dropComplete = false;
};

namespace {

using ShortcutDragSource = LookShortcutsListView::Tracking::DragSource;
using ShortcutDrop = LookShortcutsListView::Tracking::CurrentDrop;

class LookShortcutsDropDelegate final : public TypedDropDelegate {
 public:
  LookShortcutsDropDelegate(LookShortcutsListView* list, LooksListStore store,
                            std::shared_ptr<LookShortcutsListView::Tracking> tracking, std::function<void()> changed)
      : list_(list), store_(std::move(store)), tracking_(std::move(tracking)), changed_(std::move(changed)) {}

  // Documents also come as the file URLs file managers send.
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
    const ShortcutDrop drop = *tracking_->currentDrop;
    tracking_->dropComplete = true;
    setCurrentDrop(std::nullopt);
    clearDraggedLook();
    if (drop.source.draggedLookId) {
      store_.send(LooksListFeature::setShortcutFromDrop{*drop.source.draggedLookId, drop.shortcut});
      return true;
    }
    return importDroppedLookDocuments(info, store_, std::nullopt, drop.shortcut);
  }

 private:
  std::optional<ShortcutDragSource> dragSource(const DropInfo& info) const {
    if (auto dragged = inApplicationDraggedLookId(info)) return ShortcutDragSource{dragged};
    if (hasLookDocuments(info)) return ShortcutDragSource{};
    return std::nullopt;
  }
  // The slot whose frame spans the pointer's height, both ends included.
  std::optional<LookShortcut> shortcutAt(double y) const {
    for (LookShortcut shortcut : list_->shortcuts()) {
      const QWidget* row = list_->slotRow(shortcut);
      const double top = row->mapTo(list_, QPoint(0, 0)).y();
      if (top <= y && y <= top + row->height()) return shortcut;
    }
    return std::nullopt;
  }
  std::optional<ShortcutDrop> dropUnderPointer(const DropInfo& info) const {
    auto source = dragSource(info);
    if (!source) return std::nullopt;
    auto shortcut = shortcutAt(info.location().y);
    if (!shortcut) return std::nullopt;
    return ShortcutDrop{std::move(*source), *shortcut};
  }
  void setCurrentDrop(std::optional<ShortcutDrop> drop) {
    tracking_->currentDrop = std::move(drop);
    changed_();
  }

  LookShortcutsListView* list_;
  LooksListStore store_;
  std::shared_ptr<LookShortcutsListView::Tracking> tracking_;
  std::function<void()> changed_;
};

}  // namespace

LookShortcutsListView::LookShortcutsListView(LooksListStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), tracking_(std::make_shared<Tracking>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new ChickletStack;
  layout->addWidget(stack_);
  layout->addStretch(1);
  delegate_ = std::make_shared<LookShortcutsDropDelegate>(this, store_, tracking_, [this] { showDrop(); });
  onTypedDrop(this, delegate_);
  observation_ = store_.observe(
      [](const LooksListFeature::State& s) { return std::pair(s.numberRowMode.get(), ObservedLooks{s.looksList.get()}); },
      [this](const auto&) { rebuild(); });
}

LookShortcutsListView::~LookShortcutsListView() = default;

void LookShortcutsListView::rebuild() {
  for (auto& [shortcut, row] : slots_) discardLookRow(row);
  slots_.clear();
  discardLookRow(base_);
  const auto& state = store_.state();
  const NumberRowMode mode = state.numberRowMode.get();
  const auto holders = state.looksList.get().shortcuts;
  order_ = availableLookShortcuts(mode);
  for (LookShortcut shortcut : order_) {
    const LookListItem* holder = item(holders, shortcut);
    QWidget* content = holder ? static_cast<QWidget*>(new FilledLookSlotRow(store_, *holder))
                              : static_cast<QWidget*>(new EmptyLookSlotRow(shortcut, mode));
    auto* row = new DraggableLookShortcutRowView(content);
    slots_[shortcut] = row;
    stack_->addRow(row);
  }
  base_ = new DefaultLookSlotRow(store_);
  stack_->addRow(base_);
  showDrop();
}

void LookShortcutsListView::showDrop() {
  const auto target = targetedShortcut();
  for (auto& [shortcut, row] : slots_) fadeLookRow(row, target == shortcut ? kTargetOpacity : 1.0);
}

std::vector<LookShortcut> LookShortcutsListView::shortcuts() const { return order_; }

QWidget* LookShortcutsListView::slotRow(LookShortcut shortcut) const {
  auto found = slots_.find(shortcut);
  return found == slots_.end() ? nullptr : found->second;
}

QWidget* LookShortcutsListView::slotContent(LookShortcut shortcut) const {
  auto* row = static_cast<DraggableLookShortcutRowView*>(slotRow(shortcut));
  return row ? row->content() : nullptr;
}

std::optional<LookShortcut> LookShortcutsListView::targetedShortcut() const {
  if (!tracking_->currentDrop) return std::nullopt;
  return tracking_->currentDrop->shortcut;
}

bool LookShortcutsListView::isDropComplete() const { return tracking_->dropComplete; }

}  // namespace pelora
