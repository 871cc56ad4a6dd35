// The context menu of every slider, picker and toggle row, and the three
// small views it is made of, which editor headers also use on their own:
//
//   EnabledToggle  "Enabled": a check box in headers, a checkable item in
//                  menus; shows what its binding reads, writes what the user
//                  chooses.
//   CopyButton     "Copy" (the theme's edit-copy icon): runs its action.
//   ResetButton    a button over any label content, disabled while the
//                  value is not modified; in menus the item "Reset" with the
//                  counterclockwise arrow.
//   ControlActions the menu: "Enabled", "Copy", a separator, "Reset".
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <functional>

#include "Concurrency/ObservationToken.h"
#include "EditorControls/ControlBinding.h"

namespace pelora {

class EnabledToggle final : public QCheckBox {
 public:
  explicit EnabledToggle(ControlBinding<bool> isEnabled, QWidget* parent = nullptr);

  // The menu item.
  class Action final : public QAction {
   public:
    explicit Action(ControlBinding<bool> isEnabled, QObject* parent = nullptr);

   private:
    ControlBinding<bool> isEnabled_;
    ObservationToken observation_;
  };

 private:
  ControlBinding<bool> isEnabled_;
  ObservationToken observation_;
};

class CopyButton final : public QAction {
 public:
  explicit CopyButton(std::function<void()> action, QObject* parent = nullptr);
};

class ResetButton final : public QAbstractButton {
 public:
  // `label` becomes the button's content; it takes no pointer events of its own.
  ResetButton(bool isModified, std::function<void()> action, QWidget* label, QWidget* parent = nullptr);

  // Its own flag: a header switched off as a whole disables the button too,
  // without the value ceasing to be modified.
  bool isModified() const { return !testAttribute(Qt::WA_ForceDisabled); }
  void setModified(bool isModified) { setEnabled(isModified); }
  QWidget* label() const { return label_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The menu item "Reset".
  class Action final : public QAction {
   public:
    Action(bool isModified, std::function<void()> action, QObject* parent = nullptr);
  };

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* label_;
};

class ControlActions final : public QMenu {
 public:
  ControlActions(ControlBinding<bool> isEnabled, bool isModified, std::function<void()> copyAction,
                 std::function<void()> resetAction, QWidget* parent = nullptr);

  EnabledToggle::Action* enabledItem() const { return enabled_; }
  CopyButton* copyItem() const { return copy_; }
  ResetButton::Action* resetItem() const { return reset_; }

 private:
  EnabledToggle::Action* enabled_;
  CopyButton* copy_;
  ResetButton::Action* reset_;
};

}  // namespace pelora
