// What the project window's menu tests share: a recorder of what the menus
// send, and the helpers that find and read the bar's items.
#pragma once

#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <memory>
#include <vector>

#include "AppCommand/KeyboardLayoutModel.h"
#include "FeatureStore/Store.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ViewTestSupport.h"

namespace pelora::projectmenutests {

using F = ProjectFeature;

using viewtests::application;
using viewtests::collectActions;

// Records what the menus send, and applies the test's change of state on
// `pasteCommand` (which no menu item sends).
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  std::shared_ptr<std::function<void(State&)>> change = std::make_shared<std::function<void(State&)>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    if (std::holds_alternative<F::pasteCommand>(action) && *change) (*change)(state);
    return {};
  }
};

inline void apply(Store<Recorder>& store, const Recorder& recorder, std::function<void(F::State&)> change) {
  *recorder.change = std::move(change);
  store.send(F::pasteCommand{});
}

inline QMenu* submenu(const QList<QAction*>& actions, const QString& title) {
  for (QAction* action : actions) {
    if (action->menu() && action->text() == title) return action->menu();
  }
  ADD_FAILURE() << "no menu " << title.toStdString();
  static QMenu none;
  return &none;
}
inline QMenu* submenu(QMenuBar& bar, const QString& title) { return submenu(bar.actions(), title); }
inline QMenu* submenu(QMenu* menu, const QString& title) { return submenu(menu->actions(), title); }

inline QAction* item(QMenu* menu, const QString& title) {
  for (QAction* action : menu->actions()) {
    if (action->text() == title) return action;
  }
  ADD_FAILURE() << "no item " << title.toStdString() << " in " << menu->title().toStdString();
  return menu->addAction(QStringLiteral("?"));
}

// The visible items: "-" for a separator.
inline QStringList texts(QMenu* menu) {
  QStringList result;
  for (QAction* action : menu->actions()) {
    if (action->isVisible()) result << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return result;
}
// The visible items with their shortcuts, separators left out.
inline QStringList keyed(QMenu* menu) {
  QStringList result;
  for (QAction* action : menu->actions()) {
    if (action->isVisible() && !action->isSeparator())
      result << action->text() + " " + action->shortcut().toString(QKeySequence::PortableText);
  }
  return result;
}

// Positional keys read as on a U.S. keyboard, whatever the machine's.
inline KeyboardLayoutModel& usKeyboard() {
  static KeyboardLayoutModel model(KeyboardLayoutClient{.current = [] { return KeyboardLayout::us(); }});
  return model;
}

}  // namespace pelora::projectmenutests
