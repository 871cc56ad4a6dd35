// The base slot of the look shortcuts: the base look's key and "Base".
// A click takes the open photo's look away, so the project's default look
// applies; the row is drawn selected while the photo uses it. The key is
// that of the base-look shortcut in the number-row mode, as the keyboard
// layout labels it: the minus symbol when it labels it "-" or not at all.
#pragma once

#include "DetailEditorFeature/LookList/LookRow.h"

namespace pelora {

class KeyCap;

class DefaultLookSlotRow : public LookRow {
 public:
  explicit DefaultLookSlotRow(LooksListStore store, QWidget* parent = nullptr);
  KeyCap* keyLabel() const { return key_; }

 protected:
  bool event(QEvent* event) override;
  void clicked() override;

 private:
  void renewKey();

  QWidget* keyHolder_;
  KeyCap* key_ = nullptr;
  ObservationToken mode_;
};

}  // namespace pelora
