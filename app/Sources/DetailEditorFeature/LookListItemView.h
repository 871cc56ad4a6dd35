// One look of the organised list: its name, renamable in place. A click
// applies the look to the open photo (a double click also opens its name
// for renaming); the drag handle shows while the pointer is over it. Menu:
// "Rename", "Duplicate", "Set Shortcut" with one entry per shortcut the
// number row offers (titled by its key), "Remove", "Export Look…".
#pragma once

#include "DetailEditorFeature/LookList/LookRow.h"

namespace pelora {

class LookListItemView : public NamedLookRow {
 public:
  LookListItemView(LooksListStore store, LookListItem item, QWidget* parent = nullptr);

  QMenu* makeContextMenu() override;
};

}  // namespace pelora
