// A Qt generic plugin that drives the real application's widgets from
// within its own process, as a person at the keyboard and mouse would: the
// journeys start the built executable with QT_QPA_GENERIC_PLUGINS naming
// this plugin and a file of steps, and read back what it did. The
// application knows nothing of it.
//
// Steps, one a line (each waits up to 60 s for what it needs):
//   click <objectName>   a shown, enabled button of that name, clicked
//   button <text>        a shown, enabled button of the working window
//                        showing that text, clicked
//   alert <text>         a shown message box whose text or informative text
//                        holds <text> (each of several, written
//                        "<text> | <text> ..."); its default (or first)
//                        button clicked
//   noalert              no message box shown
//   show <objectName>    a shown widget of that name
//   absent <objectName>  no shown widget of that name
//   window <title>       a shown top-level window of that title, made active
//   key <sequence>       the key sequence (e.g. Ctrl+N) typed to the focused
//                        widget of the working window (the active one, else
//                        the first shown main window, made active)
//   menu <title>         the working window's enabled menu item of that
//                        title (in its menu bar, else in the menus of its
//                        shown buttons), its menus opened on the way,
//                        triggered
//   enabled <title>      the same menu item shown enabled, not triggered
//                        (what a key of its shortcut needs)
//   choose <path>        a shown file panel answered with the file or folder
//   await <name>         the file <steps file>.<name> made by whoever runs
//                        the application (which checks what it must first)
//   wait <ms>            time passing with the event loop running
//   quit                 the application asked to quit
//   terminate            SIGTERM sent to the application's process
//   terminate-busy <ms>  SIGTERM sent while the main thread is held for <ms>
//                        by a long job that never returns to the event loop
// Each step done adds "done <step>" to <steps file>.log, a step that timed
// out "failed <step>" (and then the application quits); after the last one
// "finished".
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <thread>

#include "FilePanelAnswer.h"

namespace {

class WidgetDriver : public QObject {
 public:
  explicit WidgetDriver(const QString& stepsPath) : stepsPath_(stepsPath), log_(stepsPath + ".log") {
    QFile file(stepsPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (!line.trimmed().isEmpty()) steps_.push_back(line.trimmed());
      }
    }
    log_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    // The application object exists once the event loop runs.
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(50);
  }

 private:
  void write(const QString& line) {
    log_.write((line + "\n").toUtf8());
    log_.flush();
  }

  static bool shown(QWidget* widget) { return widget->isVisible() && widget->window()->isVisible(); }

  static QWidget* shownNamed(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      if (top->objectName() == name) return top;
      for (QWidget* child : top->findChildren<QWidget*>(name)) {
        if (shown(child)) return child;
      }
    }
    return nullptr;
  }

  // A shown message box holding every one of `texts` ("a | b"); with no
  // texts, any shown message box.
  static QMessageBox* shownAlert(const QString& texts) {
    const QStringList wanted = texts.isEmpty() ? QStringList() : texts.split(QStringLiteral(" | "));
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (!box || !box->isVisible()) continue;
      bool holdsAll = true;
      for (const QString& text : wanted)
        holdsAll = holdsAll && (box->text().contains(text) || box->informativeText().contains(text));
      if (holdsAll) return box;
    }
    return nullptr;
  }

  // The window a person works in: the active one, else none yet while the
  // first shown main window is made active, as they would click it first
  // (the offscreen platform gives no window back when a panel closes).
  static QWidget* workingWindow() {
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && qobject_cast<QMainWindow*>(top)) {
        top->activateWindow();
        break;
      }
    }
    return nullptr;
  }

  // The item titled `title` among `actions` and their menus, each menu
  // told it is about to show as it opens (which fills some of them).
  static QAction* menuItem(const QList<QAction*>& actions, const QString& title) {
    for (QAction* action : actions) {
      if (action->isSeparator()) continue;
      if (QMenu* menu = action->menu()) {
        Q_EMIT menu->aboutToShow();
        if (QAction* found = menuItem(menu->actions(), title)) return found;
      } else if (action->text() == title) {
        return action;
      }
    }
    return nullptr;
  }

  // The working window's menu item titled `title`: in its menu bar, else in
  // the menus of its shown buttons.
  static QAction* workingMenuItem(const QString& title) {
    QWidget* window = workingWindow();
    if (!window) return nullptr;
    QAction* item = nullptr;
    if (QMenuBar* bar = window->findChild<QMenuBar*>()) item = menuItem(bar->actions(), title);
    for (QMenu* menu : window->findChildren<QMenu*>()) {
      if (item) break;
      if (auto* owner = qobject_cast<QAbstractButton*>(menu->parentWidget()); owner && shown(owner)) {
        Q_EMIT menu->aboutToShow();
        item = menuItem(menu->actions(), title);
      }
    }
    return item;
  }

  // Clicked from the event loop: a click that opens a modal loop does not
  // hold up the steps that answer it.
  static void clickLater(QAbstractButton* button) {
    QPointer<QAbstractButton> target(button);
    QTimer::singleShot(0, qApp, [target] {
      if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    });
  }

  // Whether the step is done now.
  bool attempt(const QString& step) {
    const QString verb = step.section(' ', 0, 0);
    const QString argument = step.section(' ', 1);
    if (verb == "click") {
      auto* button = qobject_cast<QAbstractButton*>(shownNamed(argument));
      if (!button || !button->isEnabled()) return false;
      clickLater(button);
      return true;
    }
    if (verb == "alert") {
      QMessageBox* box = shownAlert(argument);
      if (!box) return false;
      QAbstractButton* button = box->defaultButton();
      if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
      if (!button) return false;
      clickLater(button);
      return true;
    }
    if (verb == "noalert") return shownAlert(QString()) == nullptr;
    if (verb == "show") return shownNamed(argument) != nullptr;
    if (verb == "absent") return shownNamed(argument) == nullptr;
    if (verb == "button") {
      QWidget* window = workingWindow();
      if (!window) return false;
      for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (shown(button) && button->isEnabled() && button->text() == argument) {
          clickLater(button);
          return true;
        }
      }
      return false;
    }
    if (verb == "enabled") {
      QAction* item = workingMenuItem(argument);
      return item && item->isEnabled();
    }
    if (verb == "menu") {
      QAction* item = workingMenuItem(argument);
      if (!item || !item->isEnabled()) return false;
      // Triggered from the event loop: an item that opens a modal loop
      // does not hold up the steps that answer it.
      QPointer<QAction> target(item);
      QTimer::singleShot(0, qApp, [target] {
        if (target) target->trigger();
      });
      return true;
    }
    if (verb == "choose") {
      auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!panel || !panel->isVisible()) return false;
      pelora::journey::answerFilePanel(panel, argument.toStdString());
      return true;
    }
    if (verb == "await") return QFile::exists(stepsPath_ + "." + argument);
    if (verb == "window") {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == argument) {
          top->activateWindow();
          return true;
        }
      }
      return false;
    }
    if (verb == "key") {
      QWidget* window = workingWindow();
      if (!window) return false;
      const QKeySequence sequence(argument);
      // Keys go where a person's go: to the window's focused widget.
      QWidget* focused = QApplication::focusWidget();
      QPointer<QWidget> target(focused && focused->window() == window ? focused : window);
      QTimer::singleShot(0, qApp, [target, sequence] {
        if (target) QTest::keySequence(target, sequence);
      });
      return true;
    }
    if (verb == "wait") return clock_.elapsed() >= argument.toLongLong();
    if (verb == "terminate") {
      QTimer::singleShot(0, qApp, [] { ::kill(::getpid(), SIGTERM); });
      return true;
    }
    if (verb == "terminate-busy") {
      const auto busy = std::chrono::milliseconds(argument.toLongLong());
      QTimer::singleShot(0, qApp, [busy] {
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(busy);
      });
      return true;
    }
    if (verb == "quit") {
      QTimer::singleShot(0, qApp, &QApplication::quit);
      return true;
    }
    write("unknown " + step);
    return true;
  }

  void tick() {
    if (!qApp) return;
    while (next_ < steps_.size()) {
      if (!started_) {
        clock_.start();
        started_ = true;
      }
      const QString& step = steps_[next_];
      if (!attempt(step)) {
        if (clock_.elapsed() > 60000) {
          write("failed " + step);
          next_ = steps_.size();
          QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        break;
      }
      write("done " + step);
      ++next_;
      started_ = false;
      if (next_ == steps_.size()) write("finished");
      break;  // one step per tick: what it started shows before the next
    }
  }

  QString stepsPath_;
  QFile log_;
  QStringList steps_;
  qsizetype next_ = 0;
  bool started_ = false;
  QElapsedTimer clock_;
  QTimer timer_;
};

class WidgetDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WidgetDriverPlugin.json")

 public:
  QObject* create(const QString& key, const QString& parameters) override {
    if (key.compare(QLatin1String("peloradriver"), Qt::CaseInsensitive) != 0) return nullptr;
    return new WidgetDriver(parameters);
  }
};

}  // namespace

#include "WidgetDriverPlugin.moc"
