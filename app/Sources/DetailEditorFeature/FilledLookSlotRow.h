// A shortcut slot a look holds: the slot's key and the look's name. A click
// applies the look to the open photo (a double click also opens its name
// for renaming); the drag handle shows while the pointer is over it. Menu:
// "Rename", "Duplicate", "Unset Shortcut", "Remove", "Export Look…".
#pragma once

#include "DetailEditorFeature/LookList/LookRow.h"

namespace pelora {

class CommandNumberLabel;

class FilledLookSlotRow : public NamedLookRow {
 public:
  FilledLookSlotRow(LooksListStore store, LookListItem item, QWidget* parent = nullptr);
  // None for a look without shortcut.
  CommandNumberLabel* keyLabel() const { return key_; }

  QMenu* makeContextMenu() override;

 private:
  CommandNumberLabel* key_ = nullptr;
};

}  // namespace pelora
