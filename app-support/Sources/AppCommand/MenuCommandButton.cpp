/*
 * Ties a command to a menu action in both directions: triggering performs the command, and
 * `refresh` copies the command's present state back into the action. That happens at construction,
 * after each trigger, on reported store changes and before the menu shows, while a layout change
 * renews just the shortcut.
 */
#include "AppCommand/MenuCommandButton.h"

#include <QPointer>

namespace pelora {

MenuCommandButton::MenuCommandButton(std::shared_ptr<AppCommand> command, QObject* parent,
                                     KeyboardLayoutModel& keyboard)
    : QAction(parent), command_(std::move(command)), keyboard_(keyboard) {
  const bool isToggle = dynamic_cast<AppCommandToggle*>(command_.get()) != nullptr;
  setCheckable(isToggle);
  setAutoRepeat(!isToggle);
  // The action's own check state is never the truth: the toggle's is.
  connect(this, &QAction::triggered, this, [this] {
    command_->perform();
    refresh();
  });
  layoutObservation_ = keyboard_.observe([this] { setShortcut(command_->shortcut().keySequence(keyboard_.layout())); });
  refresh();
}

void MenuCommandButton::refresh() {
  setText(command_->title());
  setEnabled(command_->isEnabled());
  // `setChecked` does not emit `triggered`, so this cannot perform the command again.
  if (const auto* toggle = dynamic_cast<const AppCommandToggle*>(command_.get())) setChecked(toggle->isOn());
  setShortcut(command_->shortcut().keySequence(keyboard_.layout()));
}

void MenuCommandButton::refreshOn(const StoreChanges& changes) {
  // An empty function means there is no store to follow; calling it would throw.
  if (!changes) return;
  storeObservations_.push_back(changes([guard = QPointer<MenuCommandButton>(this)] {
    if (guard) guard->refresh();
  }));
}

MenuCommandButtonBuilder::MenuCommandButtonBuilder(QMenu* menu, StoreChanges changes, KeyboardLayoutModel& keyboard)
    : menu_(menu), changes_(std::move(changes)), keyboard_(keyboard) {}

MenuCommandButtonBuilder& MenuCommandButtonBuilder::add(std::shared_ptr<AppCommand> command) {
  // The menu is the parent and owns the button; `buttons_` holds plain pointers that are valid
  // only while the button lives.
  auto* button = new MenuCommandButton(std::move(command), menu_, keyboard_);
  button->refreshOn(changes_);
  QObject::connect(menu_, &QMenu::aboutToShow, button, &MenuCommandButton::refresh);
  menu_->addAction(button);
  buttons_.push_back(button);
  return *this;
}

MenuCommandButtonBuilder& MenuCommandButtonBuilder::separator() {
  menu_->addSeparator();
  return *this;
}

}  // namespace pelora
