/*
 * Shows the look shortcuts as a column of slots and turns drops on them into store actions. A
 * change of the number row mode or of the looks rebuilds every slot. The drop delegate finds the
 * slot under the pointer through `order_` and `slots_`, which `rebuild` fills together, and shares
 * `drops_` with the view, where `showDrop` reads which slot to dim.
 */
#include "DetailEditorFeature/LookList/LookShortcutsListView.h"

#include <QVBoxLayout>

#include <algorithm>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/DefaultLookSlotRow.h"
#include "DetailEditorFeature/EmptyLookSlotRow.h"
#include "DetailEditorFeature/FilledLookSlotRow.h"
#include "DetailEditorFeature/LookList/LookListDrops.h"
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

LookShortcutsListView::LookShortcutsListView(LooksListStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), drops_(std::make_shared<LookListDropState<LookShortcut>>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new ChickletStack;
  layout->addWidget(stack_);
  layout->addStretch(1);
  // The slot whose frame spans the pointer's height, both ends included.
  auto shortcutAt = [this](double y) -> std::optional<LookShortcut> {
    // `rebuild` fills `order_` and `slots_` in one loop, so each shortcut here has a row. A slot
    // from 27 to 51 takes y = 27 and y = 51; y = 52 goes on to the next slot, or to none.
    for (LookShortcut shortcut : order_) {
      const QWidget* row = slotRow(shortcut);
      const double top = row->mapTo(this, QPoint(0, 0)).y();
      if (top <= y && y <= top + row->height()) return shortcut;
    }
    return std::nullopt;
  };
  auto perform = [this](const LookListDropState<LookShortcut>::Drop& drop, const DropInfo& info) {
    // Only a drop without a look id is read as documents; they get no list position, just the
    // slot's shortcut.
    if (drop.source.lookId) {
      store_.send(LooksListFeature::setShortcutFromDrop{*drop.source.lookId, drop.target});
      return true;
    }
    return importDroppedLookDocuments(info, store_, std::nullopt, drop.target);
  };
  delegate_ = std::make_shared<LookListDropDelegate<LookShortcut>>(drops_, shortcutAt, perform, [this] { showDrop(); });
  onTypedDrop(this, delegate_);
  // Set up last, as `rebuild` needs `stack_` and `drops_`.
  observation_ = store_.observe(
      [](const LooksListFeature::State& s) { return std::pair(s.numberRowMode.get(), ObservedLooks{s.looksList.get()}); },
      [this](const auto&) { rebuild(); });
}

LookShortcutsListView::~LookShortcutsListView() = default;

void LookShortcutsListView::rebuild() {
  // The map is emptied along with its rows, or `slotRow` and `showDrop` would reach widgets on
  // their way to deletion.
  for (auto& [shortcut, row] : slots_) discardLookRow(row);
  slots_.clear();
  discardLookRow(base_);
  const auto& state = store_.state();
  const NumberRowMode mode = state.numberRowMode.get();
  const auto holders = state.looksList.get().shortcuts;
  order_ = availableLookShortcuts(mode);
  for (LookShortcut shortcut : order_) {
    // `holder` points into the local `holders`, which must therefore outlive the loop; null means
    // that no look holds the shortcut.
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
  // An empty target equals no shortcut, so without a drop every slot returns to full opacity.
  for (auto& [shortcut, row] : slots_) fadeLookRow(row, target == shortcut ? kTargetOpacity : 1.0);
}

std::vector<LookShortcut> LookShortcutsListView::shortcuts() const { return order_; }

QWidget* LookShortcutsListView::slotRow(LookShortcut shortcut) const {
  auto found = slots_.find(shortcut);
  return found == slots_.end() ? nullptr : found->second;
}

QWidget* LookShortcutsListView::slotContent(LookShortcut shortcut) const {
  // The cast holds because `rebuild` puts only this row type in `slots_`; a null row stays null.
  auto* row = static_cast<DraggableLookShortcutRowView*>(slotRow(shortcut));
  return row ? row->content() : nullptr;
}

std::optional<LookShortcut> LookShortcutsListView::targetedShortcut() const {
  if (!drops_->currentDrop) return std::nullopt;
  return drops_->currentDrop->target;
}

bool LookShortcutsListView::isDropComplete() const { return drops_->dropComplete; }

}  // namespace pelora
