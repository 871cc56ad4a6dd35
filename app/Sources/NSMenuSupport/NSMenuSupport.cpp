/*
 * Builds menu items that send an action by name, and finds menus of a bar by their title. The
 * items made here all go through selectorButton, which ties the trigger to sendApplicationAction;
 * that hands the name to the ApplicationActions found in the dependency registry at that moment.
 * An item therefore holds no handler of its own, only a name. The bar lookups share one title
 * search and keep no state.
 */
#include "NSMenuSupport/NSMenuSupport.h"

#include <QWidget>

#include "Dependencies/Dependencies.h"

namespace pelora {

ApplicationActions ApplicationActions::liveValue() {
  return {.send = [](std::string_view) { return false; }};
}

ApplicationActions ApplicationActions::testValue() {
  return {.send = [](std::string_view) {
    reportUnimplemented("ApplicationActions.send");
    return false;
  }};
}

// The handler is looked up at each send, not when an item is made.
bool sendApplicationAction(std::string_view selector) { return dependency<ApplicationActions>().send(selector); }

QAction* selectorButton(const QString& title, const char* selector, QObject* parent) {
  auto* action = new QAction(title, parent);
  // Names the action, so that menus can be searched for it.
  action->setObjectName(QString::fromLatin1(selector));
  // The lambda outlives this call, so it captures its own copy of the characters instead of the
  // caller's pointer.
  std::string name(selector);
  QObject::connect(action, &QAction::triggered, action, [name] { sendApplicationAction(name); });
  return action;
}

namespace AppMenu {

QAction* HideApp(const QString& processName, QObject* parent) {
  auto* action = selectorButton(QStringLiteral("Hide ") + processName, "hide:", parent);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  return action;
}

QAction* Quit(QObject* parent) {
  auto* action = selectorButton(QStringLiteral("Quit"), "terminate:", parent);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Without NoRole, Qt on macOS may pick the item by its text and move it into the application
  // menu.
  action->setMenuRole(QAction::NoRole);
  return action;
}

}  // namespace AppMenu

namespace FileMenu {

QAction* New(const QString& title, QObject* parent) {
  auto* action = selectorButton(title, "newDocument:", parent);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  return action;
}

QAction* Open(const QString& title, QObject* parent) {
  auto* action = selectorButton(title, "openDocument:", parent);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  return action;
}

QAction* Close(const QString& title, QWidget* window, QMenu* menu) {
  auto* action = selectorButton(title, "performClose:", menu);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  // The action belongs to the menu and may outlive the window; the QPointer then turns null and
  // the next update disables the item.
  QPointer<QWidget> target(window);
  auto update = [action, target] {
    action->setEnabled(target && target->isWindow() && (target->windowFlags() & Qt::WindowCloseButtonHint));
  };
  // Run once now, because the shortcut can fire before the menu has ever opened.
  update();
  QObject::connect(menu, &QMenu::aboutToShow, action, update);
  return action;
}

}  // namespace FileMenu

QMenu* NSMenuMagic::menu(QMenuBar* menuBar, const QString& title) {
  if (!menuBar) return nullptr;
  for (QAction* item : menuBar->actions()) {
    // The text is compared as stored, mnemonic included: an item "&View" does not match "View".
    // The first match ends the search, even when it has no submenu and the result is null.
    if (item->text() == title) return item->menu();
  }
  return nullptr;
}

void NSMenuMagic::patchViewMenu(QMenuBar* menuBar) {
  QMenu* view = menu(menuBar, QStringLiteral("View"));
  if (!view) return;
  QObject::connect(view, &QMenu::aboutToShow, view, [view] {
    // actions() returns a list of its own, so removing an item from the menu does not disturb this
    // loop.
    for (QAction* item : view->actions()) {
      if (item->objectName() == QLatin1String("toggleFullScreen:")) {
        view->removeAction(item);
        return;
      }
    }
  });
}

QMenu* NSMenuMagic::windowsMenu(QMenuBar* menuBar) { return menu(menuBar, QStringLiteral("Window")); }
QMenu* NSMenuMagic::helpMenu(QMenuBar* menuBar) { return menu(menuBar, QStringLiteral("Help")); }

}  // namespace pelora
