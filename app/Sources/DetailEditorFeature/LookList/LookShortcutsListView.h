// The look shortcuts: one slot per shortcut the number row offers (`one` to
// `five` when it is split, else `one` to `nine`), filled with the look that
// holds it or empty, then the base slot. A look dragged in this application
// or look documents from outside, dropped on a slot, get its shortcut: the
// look by `setShortcutFromDrop`, each document by one
// `importLookDocumentFromDrop` with the slot's shortcut, in the drop's
// order.
//
// While a drag hovers a slot, that slot is dimmed to 0.25; over the 3-point
// gaps, the base slot or outside the slots nothing is, and a drop there is
// refused. The slots' places are read at each drag event. After a drop the
// same drag is refused until it leaves or a new one enters.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/LookList/LookRow.h"
#include "TypedDrop/TypedDrop.h"

namespace pelora {

class ChickletStack;
class DefaultLookSlotRow;
template <class Target>
struct LookListDropState;

class LookShortcutsListView : public QWidget {
 public:
  explicit LookShortcutsListView(LooksListStore store, QWidget* parent = nullptr);
  ~LookShortcutsListView() override;

  // The numbered slots in order (each a FilledLookSlotRow or an
  // EmptyLookSlotRow inside its drop row), and the base slot.
  std::vector<LookShortcut> shortcuts() const;
  QWidget* slotRow(LookShortcut shortcut) const;
  QWidget* slotContent(LookShortcut shortcut) const;
  DefaultLookSlotRow* baseSlot() const { return base_; }

  // The slot a drop would fill now, and whether a drop just completed.
  std::optional<LookShortcut> targetedShortcut() const;
  bool isDropComplete() const;
  // The list's drop target, as its drop events reach it.
  TypedDropDelegate& dropDelegate() const { return *delegate_; }

 private:
  void rebuild();
  void showDrop();

  LooksListStore store_;
  ChickletStack* stack_;
  std::map<LookShortcut, QWidget*> slots_;
  std::vector<LookShortcut> order_;
  DefaultLookSlotRow* base_ = nullptr;
  std::shared_ptr<LookListDropState<LookShortcut>> drops_;
  std::shared_ptr<TypedDropDelegate> delegate_;
  ObservationToken observation_;
};

}  // namespace pelora
