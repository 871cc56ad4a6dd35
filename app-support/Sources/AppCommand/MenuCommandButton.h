// Menu actions kept in step with command values.
#pragma once

#include <QAction>
#include <QMenu>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "AppCommand/AppCommand.h"
#include "AppCommand/KeyboardLayoutModel.h"
#include "Concurrency/ObservationToken.h"

namespace pelora {

// Subscribes to the changes of the store a menu serves: calls the function
// it is given after each change, until the token ends.
using StoreChanges = std::function<ObservationToken(std::function<void()>)>;

// A QAction showing one command: its title verbatim, enabled as the command
// is, checkable and checked for a toggle, and the shortcut the command's
// `AppShortcut` gives under the model's layout (renewed when the layout
// changes; a disabled action still shows it). Triggering performs the
// command. A toggle's action does not auto-repeat, so holding its key flips
// it once; plain commands repeat.
class MenuCommandButton : public QAction {
 public:
  MenuCommandButton(std::shared_ptr<AppCommand> command, QObject* parent = nullptr,
                    KeyboardLayoutModel& keyboard = KeyboardLayoutModel::shared());

  // Reads title, enabled, checked and the shortcut again.
  void refresh();
  // Refreshes after every change `changes` reports, while the action lives.
  void refreshOn(const StoreChanges& changes);

  const AppCommand& command() const { return *command_; }

 private:
  std::shared_ptr<AppCommand> command_;
  KeyboardLayoutModel& keyboard_;
  ObservationToken layoutObservation_;
  std::vector<ObservationToken> storeObservations_;
};

// Appends command values to a menu, in order, as `MenuCommandButton`s that
// are read again before the menu shows and whenever `changes` reports a
// change of the store.
class MenuCommandButtonBuilder {
 public:
  explicit MenuCommandButtonBuilder(QMenu* menu, StoreChanges changes = {},
                                    KeyboardLayoutModel& keyboard = KeyboardLayoutModel::shared());

  template <class C>
    requires std::is_base_of_v<AppCommand, std::decay_t<C>>
  MenuCommandButtonBuilder& add(C&& command) {
    return add(std::shared_ptr<AppCommand>(std::make_shared<std::decay_t<C>>(std::forward<C>(command))));
  }
  MenuCommandButtonBuilder& add(std::shared_ptr<AppCommand> command);
  MenuCommandButtonBuilder& separator();

  // The buttons built so far, in order.
  const std::vector<MenuCommandButton*>& buttons() const { return buttons_; }

 private:
  QMenu* menu_;
  StoreChanges changes_;
  KeyboardLayoutModel& keyboard_;
  std::vector<MenuCommandButton*> buttons_;
};

}  // namespace pelora
