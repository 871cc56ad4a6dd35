// A shortcut slot no look holds: only its key, in the secondary style. It
// takes no click and has no menu.
#pragma once

#include <QWidget>

#include "ProjectModel/Editing/EditVersion.h"
#include "SettingsModel/PreferenceKeys.h"

namespace pelora {

class CommandNumberLabel;

class EmptyLookSlotRow : public QWidget {
 public:
  EmptyLookSlotRow(LookShortcut shortcut, NumberRowMode numberRowMode, QWidget* parent = nullptr);
  LookShortcut shortcut() const { return shortcut_; }
  CommandNumberLabel* keyLabel() const { return key_; }

 private:
  LookShortcut shortcut_;
  CommandNumberLabel* key_;
};

}  // namespace pelora
