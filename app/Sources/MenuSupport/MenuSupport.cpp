#include "MenuSupport/MenuSupport.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>
#include <QWindow>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <mutex>

#include "Concurrency/ObservationToken.h"
#include "Dependencies/Dependencies.h"
#include "DocumentArchitecture/Document.h"
#include "DocumentArchitecture/DocumentController.h"
#include "IssueReporting/IssueReporting.h"
#include "UndoManager/UndoManager.h"

namespace pelora {

namespace {

constexpr const char* kUndoManagerProperty = "pelora.undoManager";
constexpr const char* kAllowsFullScreenProperty = "pelora.allowsFullScreen";

struct WeakUndoManager {
  std::weak_ptr<UndoManager> manager;
};

// Performs the public, argument-free invokable method `name` that `object`'s
// class (or a class between it and QObject or QWidget) declares.
bool invokeAction(QObject* object, const QByteArray& name) {
  const QMetaObject* meta = object->metaObject();
  const int first =
      object->isWidgetType() ? QWidget::staticMetaObject.methodCount() : QObject::staticMetaObject.methodCount();
  for (int i = meta->methodCount() - 1; i >= first; --i) {
    const QMetaMethod method = meta->method(i);
    if (method.access() != QMetaMethod::Public || method.parameterCount() != 0) continue;
    if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method) continue;
    if (method.name() != name) continue;
    return method.invoke(object, Qt::DirectConnection);
  }
  return false;
}

WindowController* controllerOf(QWidget* window) {
  auto* controller = DocumentController::shared();
  if (!controller || !window) return nullptr;
  for (const auto& document : controller->documents()) {
    for (WindowController* windowController : document->windowControllers()) {
      if (windowController->window() == window) return windowController;
    }
  }
  return nullptr;
}

// A refresh posted to `target`'s thread from whichever thread an undo manager
// changed on; the gate closes when the target goes, before it is gone.
struct PostGate {
  std::mutex mutex;
  QObject* target = nullptr;
};

void refreshOnUndoChanges(QAction* action, std::function<void()> refresh) {
  auto gate = std::make_shared<PostGate>();
  gate->target = action;
  auto token = std::make_shared<ObservationToken>(UndoManager::observeAllManagers([gate, refresh](const UndoManager&) {
    std::lock_guard lock(gate->mutex);
    if (gate->target) QMetaObject::invokeMethod(gate->target, refresh, Qt::QueuedConnection);
  }));
  QObject::connect(action, &QObject::destroyed, [gate, token] {
    {
      std::lock_guard lock(gate->mutex);
      gate->target = nullptr;
    }
    token->cancel();
  });
}

// The window an item belongs to: the window of the menu bar (or other
// widget) that holds its menu; none while that is in no window. Menus and
// bars not yet placed are windows of their own, and are passed by.
QWidget* windowOfItem(const QObject* item) {
  for (QObject* object = item ? item->parent() : nullptr; object; object = object->parent()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget)) continue;
    return widget->window();
  }
  return nullptr;
}

// A text field with a step of its own to undo (or redo), which comes first.
bool textFieldCan(QWidget* widget, bool isUndo) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    return !line->isReadOnly() && (isUndo ? line->isUndoAvailable() : line->isRedoAvailable());
  }
  QTextDocument* document = nullptr;
  if (auto* text = qobject_cast<QTextEdit*>(widget); text && !text->isReadOnly()) document = text->document();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain && !plain->isReadOnly()) document = plain->document();
  return document && (isUndo ? document->isUndoAvailable() : document->isRedoAvailable());
}

void textFieldPerform(QWidget* widget, bool isUndo) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return isUndo ? line->undo() : line->redo();
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return isUndo ? text->undo() : text->redo();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return isUndo ? plain->undo() : plain->redo();
}

// What an Undo or Redo item acts on. Its title and enabled state and its
// action all read this one answer, so an enabled item always acts, and on
// what its title names: in the window the item belongs to (the active one
// for an item in no window), a focused text field with a step of its own,
// else the window's undo manager.
struct UndoTarget {
  QWidget* textField = nullptr;
  std::shared_ptr<UndoManager> manager;
};

UndoTarget undoTargetOf(const QAction* item, bool isUndo) {
  QWidget* window = windowOfItem(item);
  if (!window) window = QApplication::activeWindow();
  if (!window) return {};
  if (QWidget* focus = window->focusWidget(); focus && textFieldCan(focus, isUndo)) return {focus, nullptr};
  return {nullptr, undoManagerOfWindow(window)};
}

QAction* undoRedoItem(QMenu* menu, bool isUndo) {
  auto* action = new QAction(isUndo ? QStringLiteral("Undo") : QStringLiteral("Redo"), menu);
  action->setObjectName(QString::fromLatin1(isUndo ? "undo:" : "redo:"));
  action->setShortcut(isUndo ? QKeySequence(Qt::CTRL | Qt::Key_Z) : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  auto refresh = [action, isUndo] {
    const UndoTarget target = undoTargetOf(action, isUndo);
    if (target.textField) {
      action->setText(isUndo ? QStringLiteral("Undo") : QStringLiteral("Redo"));
      action->setEnabled(true);
      return;
    }
    const auto& manager = target.manager;
    if (!manager) {
      action->setText(isUndo ? QStringLiteral("Undo") : QStringLiteral("Redo"));
      action->setEnabled(false);
      return;
    }
    // A step's name can carry a user's text ("Add to R&D"): its "&" is shown,
    // not taken as a mnemonic mark.
    action->setText(QString::fromStdString(isUndo ? manager->undoMenuItemTitle() : manager->redoMenuItemTitle())
                        .replace(QLatin1Char('&'), QStringLiteral("&&")));
    action->setEnabled(isUndo ? manager->canUndo() : manager->canRedo());
  };
  refresh();
  QObject::connect(action, &QAction::triggered, action, [action, isUndo, refresh] {
    const UndoTarget target = undoTargetOf(action, isUndo);
    if (target.textField) {
      textFieldPerform(target.textField, isUndo);
    } else if (const auto& manager = target.manager; manager && (isUndo ? manager->canUndo() : manager->canRedo())) {
      // A step that fails is gone from its stack; the item must not take the
      // event loop down with it.
      try {
        isUndo ? manager->undo() : manager->redo();
      } catch (const std::exception& error) {
        reportIssue(std::string(isUndo ? "Undo" : "Redo") + " failed: " + error.what());
      }
    }
    refresh();
  });
  QObject::connect(menu, &QMenu::aboutToShow, action, refresh);
  // Another window or widget in front may put another manager in force.
  // Focus moves while widgets are being destroyed (a window tearing down its
  // panes); walking the widget tree then would reach half-destroyed children,
  // so these refreshes run once the event loop is back.
  QObject::connect(qApp, &QApplication::focusChanged, action, refresh, Qt::QueuedConnection);
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, action, refresh, Qt::QueuedConnection);
  refreshOnUndoChanges(action, refresh);
  return action;
}

QAction* standardItem(const QString& title, const char* selector, QKeySequence shortcut, QObject* parent) {
  auto* action = selectorButton(title, selector, parent);
  action->setShortcut(shortcut);
  return action;
}

}  // namespace

ApplicationActions ApplicationActions::liveValue() {
  return {.send = [](std::string_view) { return false; }};
}

ApplicationActions ApplicationActions::testValue() {
  return {.send = [](std::string_view) {
    reportUnimplemented("ApplicationActions.send");
    return false;
  }};
}

bool sendApplicationAction(std::string_view selector) { return dependency<ApplicationActions>().send(selector); }

std::vector<QObject*> responderChain() {
  std::vector<QObject*> chain;
  QWidget* window = QApplication::activeWindow();
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->window() == window) {
    for (QWidget* widget = focus; widget && widget != window; widget = widget->parentWidget()) chain.push_back(widget);
  }
  if (window) chain.push_back(window);
  WindowController* controller = controllerOf(window);
  if (controller) chain.push_back(controller);
  if (controller && controller->document()) chain.push_back(controller->document());
  // The document controller answers only when its class is also a QObject.
  if (auto* documents = dynamic_cast<QObject*>(DocumentController::shared())) chain.push_back(documents);
  return chain;
}

bool sendToFirstResponder(std::string_view selector) {
  QByteArray name(selector.data(), qsizetype(selector.size()));
  if (name.endsWith(':')) name.chop(1);
  for (QObject* responder : responderChain()) {
    if (invokeAction(responder, name)) return true;
  }
  return sendApplicationAction(selector);
}

void setUndoManager(QObject* object, const std::shared_ptr<UndoManager>& manager) {
  object->setProperty(kUndoManagerProperty, QVariant::fromValue(WeakUndoManager{manager}));
}

std::shared_ptr<UndoManager> undoManagerOf(const QObject* object) {
  if (!object) return nullptr;
  const QVariant value = object->property(kUndoManagerProperty);
  if (!value.isValid()) return nullptr;
  return value.value<WeakUndoManager>().manager.lock();
}

std::shared_ptr<UndoManager> undoManagerOfWindow(QWidget* window) {
  if (!window) return nullptr;
  if (WindowController* controller = controllerOf(window); controller && controller->document()) {
    if (auto manager = undoManagerOf(controller->document())) return manager;
  }
  // The widget that has the window's focus, or last had it while the window
  // was in front.
  if (QWidget* focus = window->focusWidget(); focus && focus->window() == window) {
    for (QWidget* widget = focus; widget && widget != window; widget = widget->parentWidget()) {
      if (auto manager = undoManagerOf(widget)) return manager;
    }
  }
  if (auto manager = undoManagerOf(window)) return manager;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (auto manager = undoManagerOf(widget)) return manager;
  }
  return nullptr;
}

std::shared_ptr<UndoManager> undoManagerInForce() { return undoManagerOfWindow(QApplication::activeWindow()); }

void setAllowsFullScreen(QWidget* window, bool allows) { window->setProperty(kAllowsFullScreenProperty, allows); }

bool allowsFullScreen(const QWidget* window) {
  return window && window->property(kAllowsFullScreenProperty).toBool();
}

QAction* selectorButton(const QString& title, const char* selector, QObject* parent) {
  auto* action = new QAction(title, parent);
  action->setObjectName(QString::fromLatin1(selector));
  std::string name(selector);
  QObject::connect(action, &QAction::triggered, action, [name] { sendToFirstResponder(name); });
  return action;
}

namespace AppMenu {

QAction* HideApp(const QString& processName, QObject* parent) {
  return standardItem(QStringLiteral("Hide ") + processName, "hide:", QKeySequence(Qt::CTRL | Qt::Key_H), parent);
}

QAction* Quit(QObject* parent) {
  auto* action = standardItem(QStringLiteral("Quit"), "terminate:", QKeySequence(Qt::CTRL | Qt::Key_Q), parent);
  action->setMenuRole(QAction::NoRole);
  return action;
}

}  // namespace AppMenu

namespace FileMenu {

QAction* New(const QString& title, QObject* parent) {
  return standardItem(title, "newDocument:", QKeySequence(Qt::CTRL | Qt::Key_N), parent);
}

QAction* Open(const QString& title, QObject* parent) {
  return standardItem(title, "openDocument:", QKeySequence(Qt::CTRL | Qt::Key_O), parent);
}

QAction* Save(const QString& title, QMenu* menu) {
  auto* action = standardItem(title, "saveDocument:", QKeySequence(Qt::CTRL | Qt::Key_S), menu);
  auto update = [action] {
    auto* controller = DocumentController::shared();
    action->setEnabled(controller && controller->currentDocument());
  };
  update();
  QObject::connect(menu, &QMenu::aboutToShow, action, update);
  return action;
}

QAction* Close(const QString& title, QWidget* window, QMenu* menu) {
  auto* action = standardItem(title, "performClose:", QKeySequence(Qt::CTRL | Qt::Key_W), menu);
  QPointer<QWidget> target(window);
  auto update = [action, target] {
    action->setEnabled(target && target->isWindow() && (target->windowFlags() & Qt::WindowCloseButtonHint));
  };
  update();
  QObject::connect(menu, &QMenu::aboutToShow, action, update);
  return action;
}

}  // namespace FileMenu

namespace EditMenu {

QAction* Undo(QMenu* menu) { return undoRedoItem(menu, true); }
QAction* Redo(QMenu* menu) { return undoRedoItem(menu, false); }
QAction* Cut(QObject* parent) { return standardItem("Cut", "cut:", QKeySequence(Qt::CTRL | Qt::Key_X), parent); }
QAction* Copy(QObject* parent) { return standardItem("Copy", "copy:", QKeySequence(Qt::CTRL | Qt::Key_C), parent); }
QAction* Paste(QObject* parent) { return standardItem("Paste", "paste:", QKeySequence(Qt::CTRL | Qt::Key_V), parent); }
QAction* Delete(QObject* parent) { return selectorButton("Delete", "delete:", parent); }
QAction* SelectAll(QObject* parent) {
  return standardItem("Select All", "selectAll:", QKeySequence(Qt::CTRL | Qt::Key_A), parent);
}

}  // namespace EditMenu

namespace ViewMenu {

namespace {

// Follows every top-level window entering or leaving full screen.
class FullScreenFollower : public QObject {
 public:
  FullScreenFollower(QAction* action) : QObject(action), action_(action) { qApp->installEventFilter(this); }
  bool isFullScreen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowStateChange) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow()) return false;
    const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen;
    const bool is = widget->windowState() & Qt::WindowFullScreen;
    if (was != is) {
      isFullScreen = is;
      action_->setText(is ? QStringLiteral("Exit Full Screen") : QStringLiteral("Enter Full Screen"));
    }
    return false;
  }

 private:
  QAction* action_;
};

}  // namespace

QAction* FullScreen(QMenu* menu) {
  auto* action = new QAction(QStringLiteral("Enter Full Screen"), menu);
  // Ctrl+Alt in place of Super, which belongs to the desktop.
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
  new FullScreenFollower(action);
  auto update = [action] { action->setEnabled(allowsFullScreen(QApplication::activeWindow())); };
  update();
  QObject::connect(menu, &QMenu::aboutToShow, action, update);
  // Its key works without the menu being opened: a window's menu bar is
  // built before that window comes to the front, so the item also follows
  // the window in front.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, action, update, Qt::QueuedConnection);
  QObject::connect(action, &QAction::triggered, action, [] {
    QWidget* window = QApplication::activeWindow();
    if (window) window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
  });
  return action;
}

}  // namespace ViewMenu

QMenu* MenuBarMenus::menu(QMenuBar* menuBar, const QString& title) {
  if (!menuBar) return nullptr;
  for (QAction* item : menuBar->actions()) {
    if (item->text() == title) return item->menu();
  }
  return nullptr;
}

void MenuBarMenus::installViewMenuFullScreen(QMenuBar* menuBar) {
  QMenu* view = menu(menuBar, QStringLiteral("View"));
  if (!view) return;
  delete viewMenuFullScreen_.data();
  auto* hook = new QObject(view);
  viewMenuFullScreen_ = hook;
  QObject::connect(view, &QMenu::aboutToShow, hook, [view] {
    for (QAction* item : view->actions()) {
      if (item->objectName() == QLatin1String("toggleFullScreen:")) {
        view->removeAction(item);
        return;
      }
    }
  });
}

QMenu* MenuBarMenus::windowsMenu(QMenuBar* menuBar) { return menu(menuBar, QStringLiteral("Window")); }
QMenu* MenuBarMenus::helpMenu(QMenuBar* menuBar) { return menu(menuBar, QStringLiteral("Help")); }

}  // namespace pelora
