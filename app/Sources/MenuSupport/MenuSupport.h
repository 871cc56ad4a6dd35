// The menu kit: the standard App, File, Edit and View items every menu bar is
// made of, items that send an action by name to the first responder, and the
// lookups of the View, Window and Help menus.
//
// Items that belong to no feature send an action by name ("copy:",
// "performClose:", "openProjects:" ...) with no sender. The first object of
// the responder chain with a public invokable method of that name (the name
// without its colon, taking no argument) performs it; when none has one, the
// application's own handler (`ApplicationActions`) gets it; an action no one
// handles does nothing. The chain: the focus widget and its parents up to
// its window, the window's controller, that controller's document, the
// document controller. Methods that every QObject or QWidget has (hide,
// close, update ...) are not actions: only those a class adds below them
// count, such as a text field's cut, copy, paste, undo and redo.
//
// Everything here runs on the main thread.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace pelora {

class UndoManager;

// The application's own handler, the end of the responder chain. The live
// value handles nothing until the application installs its own at launch.
struct ApplicationActions {
  // Answers whether someone handled the action.
  std::function<bool(std::string_view selector)> send;

  static constexpr std::string_view dependencyName = "ApplicationActions";
  static ApplicationActions liveValue();
  static ApplicationActions testValue();
};

// Sends `selector` to the registry's ApplicationActions only.
bool sendApplicationAction(std::string_view selector);

// The objects that may answer an action now, in order (see above); the
// application's handler is not among them.
std::vector<QObject*> responderChain();
// Sends `selector` ("copy:") along the chain, then to the application's
// handler. Answers whether someone handled it.
bool sendToFirstResponder(std::string_view selector);

// The undo manager `object` offers (a window's content, a document); none
// unless one was set. The object keeps only a weak reference.
void setUndoManager(QObject* object, const std::shared_ptr<UndoManager>& manager);
std::shared_ptr<UndoManager> undoManagerOf(const QObject* object);
// The undo manager a window offers: its document's; else the first one
// offered by the window's focus widget (the one it has, or had last while in
// front) or its parents, else by the window or any widget in it; else none.
std::shared_ptr<UndoManager> undoManagerOfWindow(QWidget* window);
// The undo manager in force: the active window's.
std::shared_ptr<UndoManager> undoManagerInForce();

// Whether a window can go full screen: project windows can, the auxiliary
// windows (projects, settings) cannot. Windows are marked by who makes them.
void setAllowsFullScreen(QWidget* window, bool allows);
bool allowsFullScreen(const QWidget* window);

// An item titled `title` that sends `selector` to the first responder when
// chosen. It has no shortcut and no enabling of its own. Its object name is
// the selector, so that menus can be searched for it.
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
// Ctrl+S, sends "saveDocument:"; enabled while the document controller has
// a current document, checked each time `menu` is about to show.
QAction* Save(const QString& title, QMenu* menu);
// Ctrl+W, sends "performClose:"; enabled only while `window` (the window the
// menu bar belongs to) exists and can be closed, checked each time its menu
// is about to show.
QAction* Close(const QString& title, QWidget* window, QMenu* menu);
}  // namespace FileMenu

// The Edit items. Undo and Redo act in their own window, the window of the
// menu bar they are in (the active window while they are in none): on a
// focused text field that has a step of its own to undo or redo, else on
// the window's undo manager (undoManagerOfWindow). Their title ("Undo" or
// "Undo <action name>"), their enabled state and their action read that one
// target, so an enabled item always acts, and on what it names, whichever
// window is active when it is chosen; without a target they are disabled.
// The state is read again each time `menu` is about to show, when the focus
// moves, after the item acted, and after every change of any undo manager
// (on whatever thread), posted to the main queue.
namespace EditMenu {
QAction* Undo(QMenu* menu);  // Ctrl+Z, "undo:"
QAction* Redo(QMenu* menu);  // Ctrl+Shift+Z, "redo:"
QAction* Cut(QObject* parent);  // Ctrl+X, "cut:"
QAction* Copy(QObject* parent);  // Ctrl+C, "copy:"
QAction* Paste(QObject* parent);  // Ctrl+V, "paste:"
QAction* Delete(QObject* parent);  // no shortcut, "delete:"
QAction* SelectAll(QObject* parent);  // Ctrl+A, "selectAll:"
}  // namespace EditMenu

namespace ViewMenu {
// "Enter Full Screen", or "Exit Full Screen" once any window entered full
// screen (until one leaves it), Ctrl+Alt+F. Enabled while the active window
// allows full screen, checked each time `menu` is about to show. Chosen, the
// active window enters or leaves full screen; with none, nothing happens.
QAction* FullScreen(QMenu* menu);
}  // namespace ViewMenu

// Finds the View, Window and Help menus of a menu bar by exact title, and
// keeps a full-screen item that the platform adds out of the View menu: the
// kit's own item is the only one.
class MenuBarMenus {
 public:
  // Each time the bar's first top-level menu titled "View" opens, its first
  // item named "toggleFullScreen:" is removed. Replaces the hook an earlier
  // call installed; a bar without a View menu gets none.
  void installViewMenuFullScreen(QMenuBar* menuBar);
  static QMenu* windowsMenu(QMenuBar* menuBar);
  static QMenu* helpMenu(QMenuBar* menuBar);
  // The submenu of the first top-level item titled exactly `title`.
  static QMenu* menu(QMenuBar* menuBar, const QString& title);

 private:
  QPointer<QObject> viewMenuFullScreen_;
};

}  // namespace pelora
