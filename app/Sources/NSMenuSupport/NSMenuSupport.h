// The menu kit. Items that belong to no feature send an application action
// by name ("openProjects:", "terminate:", "performClose:" ...) with no
// sender; whoever the application installed as `ApplicationActions` handles
// it, and an action no one handles does nothing.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <functional>
#include <string_view>

namespace pelora {

// The receiver of application actions. The live value handles nothing until
// the application installs its own at launch.
struct ApplicationActions {
  // Answers whether someone handled the action.
  std::function<bool(std::string_view selector)> send;

  static constexpr std::string_view dependencyName = "ApplicationActions";
  static ApplicationActions liveValue();
  static ApplicationActions testValue();
};

// Sends `selector` through the registry's ApplicationActions.
bool sendApplicationAction(std::string_view selector);

// An item titled `title` that sends `selector` when chosen.
QAction* selectorButton(const QString& title, const char* selector, QObject* parent);

// The standard items of the application menu. "Hide" minimises every window
// (there is no hiding an application here); hiding the others and showing
// all have no counterpart and are left out.
namespace AppMenu {
// "Hide <name>", Ctrl+H, sends "hide:".
QAction* HideApp(const QString& processName, QObject* parent);
// "Quit", Ctrl+Q, sends "terminate:".
QAction* Quit(QObject* parent);
}  // namespace AppMenu

namespace FileMenu {
// Ctrl+N, sends "newDocument:".
QAction* New(const QString& title, QObject* parent);
// Ctrl+O, sends "openDocument:".
QAction* Open(const QString& title, QObject* parent);
// Ctrl+W, sends "performClose:"; enabled only while `window` (the window the
// menu bar belongs to) exists and can be closed, checked each time its menu
// is about to show.
QAction* Close(const QString& title, QWidget* window, QMenu* menu);
}  // namespace FileMenu

// Finds the View, Window and Help menus of a menu bar by exact title, and
// keeps the full-screen item out of the View menu: that item belongs to the
// window, which offers full screen itself.
class NSMenuMagic {
 public:
  // The first top-level menu titled "View": each time it opens, its first
  // item named "toggleFullScreen:" is removed.
  void patchViewMenu(QMenuBar* menuBar);
  static QMenu* windowsMenu(QMenuBar* menuBar);
  static QMenu* helpMenu(QMenuBar* menuBar);
  // The submenu of the first top-level item titled exactly `title`.
  static QMenu* menu(QMenuBar* menuBar, const QString& title);
};

}  // namespace pelora
