// The menu kit, offscreen: the standard items, the responder chain and the
// View menu hook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "MenuSupport/MenuSupport.h"
#include "UndoManager/UndoManager.h"

namespace pelora {

// A window content that answers one action, as a text field answers copy.
class Responder : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  int copies = 0;
  Q_INVOKABLE void copy() { ++copies; }
};

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "MenuSupportTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void activate(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// One named step whose undo files its redo.
void registerStep(UndoManager& manager, const std::string& name) {
  manager.beginUndoGrouping();
  manager.setActionName(name);
  manager.registerUndo(nullptr, [&manager] { manager.registerUndo(nullptr, [] {}); });
  manager.endUndoGrouping();
}

TEST(EditMenuItems, UndoAndRedoReadTheUndoManagerInForce) {
  application();
  QMenu menu;
  QAction* undo = EditMenu::Undo(&menu);
  QAction* redo = EditMenu::Redo(&menu);
  EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  // No document and no window: nothing to undo with.
  EXPECT_EQ(QApplication::activeWindow(), nullptr);
  EXPECT_EQ(undo->text(), "Undo");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(redo->text(), "Redo");
  EXPECT_FALSE(redo->isEnabled());

  QWidget window;
  auto* content = new QWidget(&window);
  auto manager = std::make_shared<UndoManager>();
  setUndoManager(content, manager);
  activate(window);
  emit menu.aboutToShow();
  EXPECT_EQ(undo->text(), "Undo");  // the manager cannot undo yet
  EXPECT_FALSE(undo->isEnabled());

  struct Case {
    std::string actionName;
    const char* undoTitle;
  };
  for (const Case& c : {Case{"", "Undo"}, Case{"Rename Look", "Undo Rename Look"}}) {
    registerStep(*manager, c.actionName);
    QCoreApplication::processEvents();  // the refresh is posted to the main queue
    EXPECT_EQ(undo->text(), c.undoTitle);
    EXPECT_TRUE(undo->isEnabled());
  }
  // Another window in front puts its own manager (none here) in force.
  QWidget other;
  activate(other);
  QCoreApplication::processEvents();  // focus refreshes are posted too
  EXPECT_EQ(undo->text(), "Undo");
  EXPECT_FALSE(undo->isEnabled());
  activate(window);
  QCoreApplication::processEvents();
  EXPECT_EQ(undo->text(), "Undo Rename Look");

  manager->undo();
  QCoreApplication::processEvents();
  EXPECT_EQ(redo->text(), "Redo Rename Look");
  EXPECT_TRUE(redo->isEnabled());
  EXPECT_EQ(undo->text(), "Undo");
}

TEST(EditMenuItems, AnAmpersandInAStepNameIsShownAsTyped) {
  application();
  QWidget window;
  auto manager = std::make_shared<UndoManager>();
  setUndoManager(&window, manager);
  activate(window);
  QMenu menu;
  QAction* undo = EditMenu::Undo(&menu);
  QAction* redo = EditMenu::Redo(&menu);
  registerStep(*manager, "Add to R&D");
  QCoreApplication::processEvents();
  // "&&" is how a menu item's text shows one "&".
  EXPECT_EQ(undo->text(), "Undo Add to R&&D");
  manager->undo();
  QCoreApplication::processEvents();
  EXPECT_EQ(redo->text(), "Redo Add to R&&D");
}

TEST(EditMenuItems, AChangeOnAnotherThreadRefreshesTheTitle) {
  application();
  QWidget window;
  auto manager = std::make_shared<UndoManager>();
  setUndoManager(&window, manager);
  activate(window);
  QMenu menu;
  QAction* undo = EditMenu::Undo(&menu);
  std::thread([manager] { registerStep(*manager, "Set Rating"); }).join();
  EXPECT_EQ(undo->text(), "Undo");  // not yet: the refresh waits for the main queue
  QCoreApplication::processEvents();
  EXPECT_EQ(undo->text(), "Undo Set Rating");
}

TEST(EditMenuItems, ItemsGoToTheFirstResponderThatAnswers) {
  application();
  std::vector<std::string> sent;
  withDependencies(
      [&](DependencyValues& v) {
        v.set<ApplicationActions>({.send = [&](std::string_view s) {
          sent.emplace_back(s);
          return true;
        }});
      },
      [&] {
        QWidget window;
        auto* responder = new Responder(&window);
        auto* field = new QLineEdit("photos", responder);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(responder);
        activate(window);
        field->setFocus();
        QMenu menu;
        EditMenu::SelectAll(&menu)->trigger();
        EXPECT_EQ(field->selectedText(), "photos");  // the text field's own selectAll
        EditMenu::Copy(&menu)->trigger();
        EXPECT_EQ(responder->copies, 0);  // the text field copies first

        responder->setFocusPolicy(Qt::StrongFocus);
        responder->setFocus();
        EditMenu::Copy(&menu)->trigger();
        EXPECT_EQ(responder->copies, 1);
        // What every widget can do is no action: "hide:" passes the widgets by.
        AppMenu::HideApp("Pelora", &menu)->trigger();
        EXPECT_TRUE(responder->isVisible());
        EditMenu::Delete(&menu)->trigger();
      });
  EXPECT_EQ(sent, (std::vector<std::string>{"hide:", "delete:"}));
}

// A focused text field with typing of its own to undo comes before the
// window's steps; with none, Undo reaches the window's.
TEST(EditMenuItems, AFocusedTextFieldUndoesItsOwnTypingFirst) {
  application();
  QWidget window;
  auto* field = new QLineEdit(&window);
  auto manager = std::make_shared<UndoManager>();
  setUndoManager(&window, manager);
  registerStep(*manager, "Rename Look");
  activate(window);
  field->setFocus();
  QMenu menu;
  QAction* undo = EditMenu::Undo(&menu);
  emit menu.aboutToShow();
  EXPECT_EQ(undo->text(), "Undo Rename Look");
  QTest::keyClick(field, Qt::Key_T);
  emit menu.aboutToShow();
  EXPECT_EQ(undo->text(), "Undo");
  EXPECT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(manager->canUndo());
  EXPECT_EQ(undo->text(), "Undo Rename Look");
  undo->trigger();
  EXPECT_FALSE(manager->canUndo());
  EXPECT_FALSE(undo->isEnabled());
}

// Two project windows, each with its own menu bar and undo manager. A dialog
// comes and goes, and then no window, or the other one, is in front: each
// window's Undo still names its own step, and undoes that one.
TEST(EditMenuItems, UndoActsInItsOwnWindowWhicheverWindowIsInFront) {
  application();
  struct ProjectWindow {
    explicit ProjectWindow(const std::string& step) {
      auto* content = new QWidget;
      window.setCentralWidget(content);
      setUndoManager(content, manager);
      edit = window.menuBar()->addMenu("Edit");
      undo = EditMenu::Undo(edit);
      redo = EditMenu::Redo(edit);
      edit->addAction(undo);
      edit->addAction(redo);
      registerStep(*manager, step);
    }
    QMainWindow window;
    std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
    QMenu* edit = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
  };
  ProjectWindow a("Set Rating"), b("Move to Trash");
  activate(a.window);
  activate(b.window);
  {
    QMessageBox box(QMessageBox::Warning, "Pelora", "Couldn't Move", QMessageBox::Ok, &b.window);
    box.show();
    QCoreApplication::processEvents();
    box.close();
  }
  QApplication::setActiveWindow(nullptr);
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), nullptr);

  for (ProjectWindow* w : {&a, &b}) emit w->edit->aboutToShow();
  EXPECT_EQ(a.undo->text(), "Undo Set Rating");
  EXPECT_EQ(b.undo->text(), "Undo Move to Trash");
  ASSERT_TRUE(a.undo->isEnabled());
  a.undo->trigger();
  EXPECT_FALSE(a.manager->canUndo());
  EXPECT_TRUE(b.manager->canUndo()) << "the other window's step stays";
  // Disabled once its window has nothing to undo, and ready to redo.
  QCoreApplication::processEvents();
  EXPECT_FALSE(a.undo->isEnabled());
  EXPECT_EQ(a.redo->text(), "Redo Set Rating");

  // With the other window in front, too.
  activate(b.window);
  ASSERT_TRUE(a.redo->isEnabled());
  a.redo->trigger();
  EXPECT_FALSE(a.manager->canRedo());
  EXPECT_TRUE(b.manager->canUndo());
  b.undo->trigger();
  EXPECT_FALSE(b.manager->canUndo());
  EXPECT_TRUE(b.manager->canRedo());
}

TEST(FileMenuItems, CloseNeedsACloseButtonAndSaveADocument) {
  application();
  struct Case {
    const char* what;
    Qt::WindowFlags flags;
    bool enabled;
  };
  for (const Case& c : {Case{"plain window", Qt::Window, true},
                        Case{"no close button", Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint, false}}) {
    QWidget window(nullptr, c.flags);
    QMenu menu;
    QAction* close = FileMenu::Close("Close", &window, &menu);
    emit menu.aboutToShow();
    EXPECT_EQ(close->isEnabled(), c.enabled) << c.what;
  }
  QMenu menu;
  QAction* save = FileMenu::Save("Save", &menu);
  emit menu.aboutToShow();
  EXPECT_FALSE(save->isEnabled());  // no document controller, no current document
  EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST(ViewMenuItems, FullScreenTogglesTheActiveWindowWhenItAllowsFullScreen) {
  application();
  QMenu menu;
  QAction* fullScreen = ViewMenu::FullScreen(&menu);
  EXPECT_EQ(fullScreen->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
  QWidget projects;  // the projects window: no full screen
  activate(projects);
  emit menu.aboutToShow();
  EXPECT_FALSE(fullScreen->isEnabled());

  QWidget project;
  setAllowsFullScreen(&project, true);
  activate(project);
  emit menu.aboutToShow();
  ASSERT_TRUE(fullScreen->isEnabled());
  EXPECT_EQ(fullScreen->text(), "Enter Full Screen");
  fullScreen->trigger();
  EXPECT_TRUE(project.isFullScreen());
  EXPECT_EQ(fullScreen->text(), "Exit Full Screen");
  // Another window in front keeps the title: a window is in full screen.
  activate(projects);
  EXPECT_EQ(fullScreen->text(), "Exit Full Screen");
  project.setWindowState(project.windowState() & ~Qt::WindowFullScreen);
  EXPECT_EQ(fullScreen->text(), "Enter Full Screen");
}

// A window's menu bar is built before the window shows, while another
// window (or none) is active. Its full-screen key must work in the window
// once it is in front, without the View menu having been opened.
TEST(ViewMenuItems, TheFullScreenKeyWorksInANewWindowBeforeItsMenuWasOpened) {
  application();
  QWidget projects;  // the projects window, in front while the project opens
  activate(projects);
  QWidget project;
  setAllowsFullScreen(&project, true);
  auto* layout = new QVBoxLayout(&project);
  auto* bar = new QMenuBar(&project);
  layout->setMenuBar(bar);
  QMenu* view = bar->addMenu("View");
  QAction* fullScreen = ViewMenu::FullScreen(view);
  view->addAction(fullScreen);
  activate(project);
  QTest::qWait(0);
  EXPECT_TRUE(fullScreen->isEnabled());
  QTest::keyClick(&project, Qt::Key_F, Qt::AltModifier | Qt::ControlModifier);
  QTest::qWait(0);
  EXPECT_TRUE(project.isFullScreen());
  project.setWindowState(project.windowState() & ~Qt::WindowFullScreen);
  // The projects window in front again: the item follows it.
  activate(projects);
  QTest::qWait(0);
  EXPECT_FALSE(fullScreen->isEnabled());
}

TEST(MenuBarMenus, TheViewHookRemovesOneFullScreenItemPerOpening) {
  application();
  QMenuBar bar;
  QMenu* lower = bar.addMenu("view");
  QMenu* view = bar.addMenu("View");
  for (QMenu* menu : {lower, view}) {
    for (int i = 0; i < 2; ++i) menu->addAction("Enter Full Screen")->setObjectName("toggleFullScreen:");
    menu->addAction("Zoom In");
  }
  MenuBarMenus menus;
  menus.installViewMenuFullScreen(&bar);
  menus.installViewMenuFullScreen(&bar);  // a second install replaces the first hook
  EXPECT_EQ(MenuBarMenus::menu(&bar, "View"), view);
  EXPECT_EQ(MenuBarMenus::windowsMenu(&bar), nullptr);
  emit view->aboutToShow();
  EXPECT_EQ(view->actions().size(), 2);
  emit view->aboutToShow();
  ASSERT_EQ(view->actions().size(), 1);
  EXPECT_EQ(view->actions()[0]->text(), "Zoom In");
  emit lower->aboutToShow();
  EXPECT_EQ(lower->actions().size(), 3);  // "view" is not the View menu
}

}  // namespace
}  // namespace pelora

#include "MenuSupportTests.moc"
