// The project window's content, offscreen, and its menu bar over the
// window's own state and its sidebar's and imports': the cases that need no
// header of the primary area (ProjectMenusTests.cpp and
// ProjectMenusManyTests.cpp hold those).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "AppCommand/MenuCommandButton.h"
#include "AppWindowFeature/AppWindowView.h"
#include "FeatureStoreQt/ViewTask.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "ImportingFeature/ImportingFeature.h"
#include "ProjectFeature/MainMenu/MainMenu.h"
#include "ProjectFeature/MainMenu/ProjectCommands.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "ProjectFeatureViews/ToastViews.h"
#include "ProjectFeatureViews/WindowServicesViews.h"
#include "ProjectFixture.h"
#include "ProjectMenusSupport.h"
#include "ProjectViewFixture.h"
#include "SidebarFeature/SidebarFeature.h"

namespace pelora::projectviewtests {
namespace {

// The alert is written into the state, read back from the box the view builds for it, and closed
// through that box. Cancel carries no action of its own (std::nullopt), so its click arrives as
// the dismissal and not as a presented AlertAction.
TEST(ProjectView, TheAlertIsAMessageBoxWhoseCancelSendsTheDismissal) {
  Fixture f;
  EXPECT_EQ(f.view->alertBox(), nullptr);
  // Kept in a local as well as in the state, so that the end of the test can compare against the
  // value it put in.
  const F::PendingOperation pending{F::PendingOperation::removeFromProject{{1, 2}, std::nullopt}};
  f.apply([&](F::State& s) {
    s.alert = F::Alert{"Remove 2 Photos from Project?",
                       "Their files stay where they are.",
                       {{"Remove", ButtonRole::destructive, F::AlertAction::confirmRemoveFromProjectButtonTapped},
                        {"Cancel", ButtonRole::cancel, std::nullopt}}};
    s.pendingOperation = pending;
  });
  // The cast gives null both for no box and for a box of another type; the ASSERT then stops the
  // test before the pointer is used.
  auto* box = qobject_cast<QMessageBox*>(f.view->alertBox());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Remove 2 Photos from Project?");
  EXPECT_EQ(box->informativeText(), "Their files stay where they are.");
  // The box places its buttons by role, as the desktop arranges them.
  ASSERT_EQ(box->buttons().size(), 2);
  QAbstractButton* remove = nullptr;
  QAbstractButton* cancel = nullptr;
  // The conditional yields the variable to assign to: the button reading "Remove" goes to
  // `remove`, and one with another text goes to `cancel`. Two buttons with the same text would
  // leave one pointer null, which the next ASSERT catches. The text of `cancel` still has to be
  // checked for itself.
  for (QAbstractButton* button : box->buttons()) (button->text() == "Remove" ? remove : cancel) = button;
  ASSERT_TRUE(remove && cancel);
  EXPECT_EQ(box->buttonRole(remove), QMessageBox::DestructiveRole);
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_EQ(box->buttonRole(cancel), QMessageBox::RejectRole);

  cancel->click();
  // An ASSERT because back() on an empty vector is undefined behaviour.
  ASSERT_FALSE(f.recorder.sent->empty());
  EXPECT_EQ(f.recorder.sent->back(), F::Action(F::alert{PresentationAction<F::AlertAction>::dismiss()}));
  EXPECT_FALSE(f.store->state().alert.has_value());
  // Dismissing takes away the alert alone: the operation that was waiting for the answer stays in
  // the state.
  EXPECT_EQ(f.store->state().pendingOperation, pending);
  EXPECT_EQ(f.view->alertBox(), nullptr);
}

TEST(ProjectView, TheToastStackLiesOverEveryPaneTwentyPixelsBelowTheTop) {
  Fixture f;
  ToastsView* toasts = f.view->toasts();
  EXPECT_EQ(toasts->geometry(), QRect(0, 20, 1400, 780));
  EXPECT_TRUE(toasts->isVisible());
  // The stack covers the panes, so without this attribute it would take the mouse events meant for
  // them.
  EXPECT_TRUE(toasts->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Drawn after the frame, so above whatever the frame holds, the stage included.
  const auto children = f.view->children();
  // indexOf() gives -1 for a widget that is not a direct child, so this also fails when the stack
  // has another parent.
  EXPECT_GT(children.indexOf(toasts), children.indexOf(f.view->frame()));
  EXPECT_TRUE(f.view->frame()->isAncestorOf(f.view->frame()->stage()));
  const auto& panes = f.view->frame()->root()->panes();
  for (QWidget* pane : {panes.sidebar, panes.content, panes.inspector}) {
    // Both rectangles must be in the view's coordinates to be compared: the stack's geometry
    // already is, and mapTo() brings the pane's corner there. As the stack begins at y = 20, a
    // pane reaching above that would fail.
    const QRect inView(pane->mapTo(f.view.get(), QPoint(0, 0)), pane->size());
    EXPECT_TRUE(toasts->geometry().contains(inView)) << pane->objectName().toStdString();
  }
}

// Counts the starts and ends of the window's task. Minimising and restoring leave the first run
// going; hiding ends it, showing starts a second one, and destroying the view ends that.
TEST(ProjectView, HidingAndShowingRestartsTheWindowsWorkAndMinimisingDoesNot) {
  Fixture f;
  EXPECT_EQ(f.started(), 1);
  // Events are processed after each change of window state, so that a restart caused by one would
  // show in the count read afterwards.
  f.view->setWindowState(Qt::WindowMinimized);
  QCoreApplication::processEvents();
  f.view->setWindowState(Qt::WindowNoState);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.started(), 1);
  EXPECT_TRUE(f.view->task()->isRunning());

  f.view->hide();
  // The first run's end is awaited before the view is shown again, which keeps the two runs apart:
  // one end is counted here, and a second once the view is gone.
  f.waitForEnds(1);
  f.view->show();
  EXPECT_EQ(f.started(), 2);
  f.view.reset();  // the window goes: its work ends
  f.waitForEnds(2);
}

// The same keys are sent to the content pane under three states: nothing selected, a photo
// selected in all photos, and a photo selected in a group. Alt with either delete key rejects;
// without Alt the key removes, and only where a group is shown.
TEST(ProjectView, DeleteKeysRejectOrRemoveFromTheGroup) {
  Fixture f;
  f.view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.view.get()));
  QWidget* target = f.view->frame()->root()->panes().content;

  QTest::keyClick(target, Qt::Key_Delete, Qt::AltModifier);  // nothing selected
  EXPECT_EQ(f.sentCount<F::rejectCommand>(), 0);

  f.apply([](F::State& s) { selectOnePhoto(s, SidebarItemID::allPhotos()); });
  QTest::keyClick(target, Qt::Key_Delete, Qt::AltModifier);
  QTest::keyClick(target, Qt::Key_Backspace, Qt::AltModifier | Qt::ControlModifier);  // Alt decides first
  EXPECT_EQ(f.sentCount<F::rejectCommand>(), 2);
  QTest::keyClick(target, Qt::Key_Delete);  // all photos: no group to remove from
  EXPECT_EQ(f.sentCount<F::removeCommand>(), 0);

  f.apply([](F::State& s) { selectOnePhoto(s, SidebarItemID::group(3)); });
  QTest::keyClick(target, Qt::Key_Delete);
  QTest::keyClick(target, Qt::Key_Backspace, Qt::ShiftModifier);
  QTest::keyClick(target, Qt::Key_Delete, Qt::ControlModifier);  // the menu's "Remove from Project"
  // The counts run from the start of the test. The two removals are plain Delete and
  // Shift+Backspace, Ctrl+Delete adding none; the two rejections are still the ones sent under all
  // photos.
  EXPECT_EQ(f.sentCount<F::removeCommand>(), 2);
  EXPECT_EQ(f.sentCount<F::rejectCommand>(), 2);
}

// The window's menu bar in its layout, as the application installs it, over
// a window whose store does the selection writes of the real window.
TEST(ProjectView, CtrlShiftAClearsTheSelectionInOneUndoStep) {
  application();
  testing::ProjectFixture project;
  auto root = project.folder("file:///media/Disk/");
  const auto a = project.photo({project.file(root, "a.jpg")});
  const auto b = project.photo({project.file(root, "b.jpg")});
  project.show({a, b}, {a, b}, a);

  // A reducer that records what it is sent. The list sits behind a shared pointer, so the const
  // reduce() can append to it, and a copy of the struct writes to the same list the test reads
  // through `window`.
  struct Window {
    using State = F::State;
    using Action = F::Action;
    std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
    Effect<Action> reduce(State& state, const Action& action) const {
      sent->push_back(action);
      // Only this command reaches the real reducer. Others are recorded and have no effect, so
      // they can neither change the selection nor add an undo step.
      if (std::holds_alternative<F::selectNoneCommand>(action)) return F{}.reduce(state, action);
      return {};
    }
  };
  Window window;
  project.run([&] {
    F::State state;
    state.workingSet = SharedFetch<WorkingSet::Value>(project.workingSet());
    // Declared before the view, which is built on it: locals are destroyed in reverse order, so
    // the store outlives the view and its menu bar.
    Store<Window> store(std::move(state), window);
    ProjectView view(store.view(), nullptr, project.manager);
    auto* bar = new QMenuBar(&view);
    view.layout()->setMenuBar(bar);
    ProjectFeatureMainMenu{store.view()}.addMenus(bar);
    view.resize(1000, 700);
    view.show();
    view.activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so a key sent earlier
    // could miss the menu.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* focus = new KeyCounter(&view);
    focus->show();
    focus->setFocus();

    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(std::count(window.sent->begin(), window.sent->end(), F::Action(F::selectNoneCommand{})), 1);
    EXPECT_TRUE(project.workingSet().selectedIds.empty());
    EXPECT_EQ(project.manager->undoActionName(), "Deselect All");
    // A single undo has to bring back both ids. Were the photos deselected in a step each, it
    // would restore only one of them.
    project.manager->undo();
    EXPECT_EQ(project.workingSet().selectedIds, (WorkingSetIds{a, b}));
  });
}

// Control-G (Meta on Linux) from anywhere in the window jumps the sidebar to
// the target group, through the View menu's command.
TEST(ProjectView, MetaGJumpsTheSidebarToTheTargetGroup) {
  application();
  Recorder recorder;
  F::State state;
  // The target stands in the middle of the rows, so taking the first or the last group instead
  // would send 4 or 2 and not 9.
  state.sidebar->groups.rows = SharedFetch<std::vector<GroupsFeature::Row>>(
      {{.id = 4, .name = "Trip"}, {.id = 9, .name = "Family", .isTarget = true}, {.id = 2, .name = "Work"}});
  Store<Recorder> store(std::move(state), recorder);
  ProjectView view(store.view());
  auto* bar = new QMenuBar(&view);
  view.layout()->setMenuBar(bar);
  ProjectFeatureMainMenu{store.view()}.addMenus(bar);
  view.resize(1000, 700);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  auto* focus = new KeyCounter(&view);
  focus->show();
  focus->setFocus();
  // Pressed as Ctrl+Alt+G, the chord that the View menu shows for its Group item.
  QTest::keyClick(focus, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(std::count(recorder.sent->begin(), recorder.sent->end(),
                       F::Action(F::sidebar{SidebarFeature::selectSidebarItemCommand{SidebarItemID::group(9)}})),
            1);
}

TEST(ProjectView, TheMenusPlaceTheWindowsCommands) {
  application();
  struct Case {
    const char* what;
    bool withStore;
  };
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  store.send(F::pasteCommand{});
  // With a window but no photo selected, only these act: on the window's
  // shell, its mode, the audition, the grid's columns and layout, and the
  // surround colour; and naming the project's first group, which may start
  // empty.
  const QStringList actWithoutSelection{"Hide Organizer", "Hide Inspector", "Open Lightbox", "Grid", "Develop", "Crop",
                                        "View", "Before Edits", "Select Adjustments…", "Hide Metadata", "Zoom In",
                                        "Zoom Out", "Darker Surround Color", "Lighter Surround Color", "All",
                                        "Starred", "Rejected", "Collect into Group…"};
  // Both rounds expect the same menus in the same order; they differ in which commands may be
  // enabled and in the titles that follow the window's state.
  for (const Case& c : {Case{"no window", false}, Case{"a window, nothing selected", true}}) {
    QMenuBar bar;
    ProjectFeatureMainMenu{c.withStore ? std::optional(store.view()) : std::nullopt}.addMenus(&bar);
    QStringList titles;
    for (QAction* menu : bar.actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"Edit", "View", "Photo", "Organize"})) << c.what;
    std::vector<QAction*> all;
    collectActions(bar.actions(), all);
    for (QAction* item : all) {
      // The cast leaves out separators, submenu headings and the standard items such as "Select
      // All", which stays enabled even without a window. Items on the list above are passed over
      // here and not checked for being enabled, so a command that newly acts without a selection
      // has to be added to that list.
      if (dynamic_cast<MenuCommandButton*>(item) && !(c.withStore && actWithoutSelection.contains(item->text()))) {
        EXPECT_FALSE(item->isEnabled()) << c.what << " " << item->text().toStdString();
      }
    }
    QMenu* edit = bar.actions()[0]->menu();
    EXPECT_EQ(menuTexts(edit).mid(0, 10), (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete",
                                                       "Select All", "Select None", "-"}))
        << c.what;
    // Positions count the separators: Undo is 0, the first "-" is 2, Cut is 3, and so "Select All"
    // is 7 and "Select None" 8. An item inserted before them shifts both indexes.
    EXPECT_TRUE(edit->actions()[7]->isEnabled());  // "Select All" beside the disabled "Select None"
    EXPECT_EQ(edit->actions()[8]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    // These two titles follow the panes' state: a fresh window shows both panes and offers to hide
    // them, while without a window the items read "Show".
    const QString organizer = c.withStore ? "Hide Organizer" : "Show Organizer";
    const QString inspector = c.withStore ? "Hide Inspector" : "Show Inspector";
    // The first 15 entries, separators included, are skipped: they run from "All" to the "-" after
    // the metadata item. An item added among them moves this number.
    EXPECT_EQ(menuTexts(bar.actions()[1]->menu()).mid(15),
              (QStringList{organizer, inspector, "-", "Open Lightbox", "Lightbox Screen", "-", "Enter Full Screen"}))
        << c.what;
    // Here 11 entries are skipped, from "Grid" to the "-" after "Rotate Left".
    EXPECT_EQ(menuTexts(bar.actions()[2]->menu()).mid(11), (QStringList{"Update Metadata from Files", "-", "Remove",
                                                                        "Reject", "Remove from Project", "-",
                                                                        "Move Files to Trash"}))
        << c.what;
  }
}

TEST(ProjectView, TheFileMenusImportItemsOpenTheWindowsImportDialog) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  QMenu file;
  ProjectFeatureMainMenu{store.view()}.addImportPhotos(&file);
  // An ASSERT, since the lines below index the menu's four items by position.
  ASSERT_EQ(menuTexts(&file),
            (QStringList{"Add Images…", "Add Images from Last Source…", "Add Images from Files…", "Import Looks…"}));
  // Without a last source its item is disabled.
  EXPECT_FALSE(file.actions()[1]->isEnabled());
  EXPECT_TRUE(file.actions()[3]->shortcut().isEmpty());
  // The item for the last source is not triggered: trigger() does nothing on a disabled action, so
  // back() would still give the action sent before it.
  file.actions()[0]->trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::importing{ImportingFeature::dialog{ImportDialogFeature::importCommand{}}}));
  file.actions()[2]->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::importing{ImportingFeature::dialog{ImportDialogFeature::importFilesCommand{}}}));
  file.actions()[3]->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::importing{ImportingFeature::dialog{ImportDialogFeature::importLooksCommand{}}}));
}

TEST(ProjectView, TheDebugHUDMenuButtonTogglesTheOverlay) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  ToggleDebugHUDMainMenuButton button(store.view());
  EXPECT_EQ(button.text(), "Toggle Debug HUD");
  EXPECT_EQ(button.shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H));
  EXPECT_TRUE(button.isEnabled());
  button.trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::toggleDebugHUDCommand{}));

  // The button can be built without a store; it is then there but disabled, like the commands of
  // the menu bar.
  ToggleDebugHUDMainMenuButton withoutWindow(std::nullopt);
  EXPECT_FALSE(withoutWindow.isEnabled());
}

}  // namespace
}  // namespace pelora::projectviewtests

namespace pelora::projectmenutests {
namespace {

// The whole Edit menu in order, "-" standing for a separator. It is compared for equality, so an
// item added to, moved in or taken from the menu has to be changed here too.
const QStringList kEditItems{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "Select All", "Select None", "-",
                             "Copy Adjustments", "Paste Adjustments", "Adjust From Previous Photo",
                             "Select Adjustments…", "-", "Paste Balance", "Balance From Previous Photo", "-",
                             "Reset Balance", "Reset All Adjustments"};
const QStringList kPhotoItems{"Grid",       "Develop", "Crop", "View",  "-", "Stars", "Looks",
                              "-",          "Rotate Right", "Rotate Left", "-", "Update Metadata from Files", "-",
                              "Remove",     "Reject",  "Remove from Project", "-", "Move Files to Trash"};

// Compares whole menus where the ProjectView case looks at parts, and goes down into the submenus
// for their keys.
TEST(ProjectMenus, WithoutAWindowEveryCommandIsThereAndDisabled) {
  application();
  QMenuBar bar;
  // The keyboard is passed in explicitly, because the key texts expected below depend on it.
  ProjectFeatureMainMenu{}.addMenus(&bar, usKeyboard());
  QStringList titles;
  for (QAction* menu : bar.actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"Edit", "View", "Photo", "Organize"}));

  EXPECT_EQ(texts(submenu(bar, "Edit")), kEditItems);
  EXPECT_EQ(texts(submenu(bar, "View")),
            (QStringList{"All", "Starred", "Rejected", "Group", "-", "Zoom In", "Zoom Out", "Image Size", "-", "Before Edits", "-", "Darker Surround Color",
                         "Lighter Surround Color", "Show Metadata", "-", "Show Organizer", "Show Inspector", "-",
                         "Open Lightbox", "Lightbox Screen", "-", "Enter Full Screen"}));
  EXPECT_EQ(texts(submenu(bar, "Photo")), kPhotoItems);
  EXPECT_EQ(texts(submenu(bar, "Organize")), (QStringList{"Collect into Group\u2026", "-", "Filter", "Show Filters"}));
  // keyed() joins an item's text and its shortcut with a space, so an item without a key ends in a
  // bare space, as "Base Look " does below.
  EXPECT_EQ(keyed(submenu(submenu(bar, "Organize"), "Filter")),
            (QStringList{"Reset Filters Ctrl+Alt+Shift+F", "★ Ctrl+Alt+1", "★★ Ctrl+Alt+2", "★★★ Ctrl+Alt+3",
                         "★★★★ Ctrl+Alt+4", "★★★★★ Ctrl+Alt+5", "No Stars Ctrl+Alt+0"}));
  // No look items without the project's looks; the steps have no keys.
  EXPECT_EQ(keyed(submenu(submenu(bar, "Photo"), "Looks")),
            (QStringList{"Base Look ", "Previous Look ", "Next Look "}));
  // Ratings take the digits, as while ratings own the number row.
  EXPECT_EQ(keyed(submenu(submenu(bar, "Photo"), "Stars")),
            (QStringList{"★ 1", "★★ 2", "★★★ 3", "★★★★ 4", "★★★★★ 5", "No Stars 0"}));
  // Without a window there is no state to read the choice from, and this entry is the one ticked.
  EXPECT_TRUE(item(submenu(submenu(bar, "View"), "Lightbox Screen"), "Same as Project")->isChecked());

  std::vector<QAction*> all;
  collectActions(bar.actions(), all);
  int commands = 0;
  for (QAction* action : all) {
    if (!dynamic_cast<MenuCommandButton*>(action)) continue;
    ++commands;
    EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  }
  // Keeps the loop from passing on nothing: if the cast matched no item, no EXPECT in it would
  // have run.
  EXPECT_GE(commands, 40);
  // The kit's standard items stay usable.
  EXPECT_TRUE(item(submenu(bar, "Edit"), "Select All")->isEnabled());
}

// The View menu's sidebar jumps on Control chords, which take Ctrl+Alt on
// Linux (Super belongs to the desktop), apart from the command-key chords
// (Ctrl) of the other items; the Group item follows the project's groups.
TEST(ProjectMenus, TheSidebarJumpsTakeControlChordsAndTheGroupFollowsTheGroups) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  QMenuBar bar;
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QMenu* view = submenu(bar, "View");
  EXPECT_EQ(keyed(view).mid(0, 4),
            (QStringList{"All Ctrl+Alt+A", "Starred Ctrl+Alt+S", "Rejected Ctrl+Alt+D", "Group Ctrl+Alt+G"}));
  EXPECT_TRUE(item(view, "All")->isEnabled());
  EXPECT_FALSE(item(view, "Group")->isEnabled());  // no groups yet

  // The groups arrive after the menus were built, and the same `view` menu is looked at again: its
  // item has to follow the state without addMenus() being called a second time.
  apply(store, recorder, [](F::State& s) {
    s.sidebar->groups.rows = SharedFetch<std::vector<GroupsFeature::Row>>(
        {{.id = 4, .name = "A"}, {.id = 9, .name = "B", .isTarget = true}, {.id = 2, .name = "C"}});
  });
  // An ASSERT because triggering a disabled item sends nothing, and back() below would then be
  // called on a list that may be empty.
  ASSERT_TRUE(item(view, "Group")->isEnabled());
  item(view, "Group")->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::sidebar{SidebarFeature::selectSidebarItemCommand{SidebarItemID::group(9)}}));
  item(view, "Starred")->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::sidebar{SidebarFeature::selectSidebarItemCommand{{SidebarItemID::Starred{}}}}));
}

// No two visible items of the bar share a key, with or without a window: a
// shared key would fire only one of them.
TEST(ProjectMenus, NoTwoVisibleItemsShareAShortcut) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  // Each round builds its own bar and its own map, so a key used in one round does not count as
  // taken in the other.
  for (bool withStore : {false, true}) {
    QMenuBar bar;
    ProjectFeatureMainMenu{withStore ? std::optional(store.view()) : std::nullopt}.addMenus(&bar, usKeyboard());
    std::vector<QAction*> all;
    collectActions(bar.actions(), all);
    std::map<QString, QString> owners;
    for (QAction* action : all) {
      // Items without a key must be skipped, or the second of them would clash with the first on
      // the empty string. Disabled items are still compared, which is what gives the round without
      // a window its worth.
      if (!action->isVisible() || action->shortcut().isEmpty()) continue;
      // The portable form spells a key the same on every platform, unlike the native one.
      const QString key = action->shortcut().toString(QKeySequence::PortableText);
      // emplace() leaves an existing entry alone. When a second item brings a key already in the
      // map, `inserted` is false and `at` points to the first owner, so the message can name both
      // items.
      const auto [at, inserted] = owners.emplace(key, action->text());
      EXPECT_TRUE(inserted) << key.toStdString() << ": " << at->second.toStdString() << " and "
                            << action->text().toStdString();
    }
  }
}

}  // namespace
}  // namespace pelora::projectmenutests
