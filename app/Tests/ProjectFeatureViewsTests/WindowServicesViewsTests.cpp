// The sidebar pane offscreen: the projects menu's label and items by
// location and recent projects, the rename prompt, the help button, and the
// sections scrolling between the menu and the help bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "FeatureStoreQt/QtMainQueue.h"
#include "ProjectFeatureViews/Sidebar/ProjectsSidebarView.h"
#include "ProjectFeatureViews/WindowServicesViews.h"
#include "SidebarFeature/SidebarFeature.h"
#include "SidebarFeatureViews/SidebarOutlineViewController.h"
#include "SidebarFeatureViews/SidebarView.h"
#include "URL/URLCoding.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

using F = ProjectsSidebarFeature;
using namespace std::chrono_literals;

using viewtests::application;
using viewtests::eventually;

// The feature itself, recording every action it is sent.
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  // The store is handed its own Recorder, so the list sits behind a shared pointer: what the
  // store's Recorder appends is what the fixture's Recorder reads.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Recorded before the feature reduces it, so an action stands in the list ahead of anything
    // its own effect sends.
    sent->push_back(action);
    return F{}.reduce(state, action);
  }
};

// The number fixes the id, so a test can name the same project again by building the id from the
// same number. The name serves twice, as the package's file name and as the display name.
CatalogProject recent(int n, const std::string& name) {
  CatalogProject row;
  row.id = CatalogProject::ID(UUID::fromInteger(n));
  row.currentPackageUrl = RootURL::fromFileSystemPath("/Shoots/" + name + ".peloraproject");
  row.metadata.displayName = name;
  return row;
}

// Sets up one sidebar menu on a real store. A test sets the opened location, calls make, then
// triggers items and reads the recorder. Setting the location after make plays a change made while
// the menu is on screen.
struct Menu : ::testing::Test {
  Shared<std::optional<ProjectLocation>> opened{std::optional<ProjectLocation>()};
  Recorder recorder;
  std::unique_ptr<Store<Recorder>> store;
  std::unique_ptr<QWidget> window;
  // Owned by the window as its child; it is null until make has run and must not be deleted here.
  ProjectsSidebarView* view = nullptr;

  // The application has to exist before any widget is made. The recents are copied into the load
  // closure, and an empty list stands for a catalog without recent projects.
  void make(std::vector<CatalogProject> recents) {
    application();
    F::State state;
    state.openedProject = opened.reader();
    // Recent projects as a catalog would answer them.
    state.recentProjects.load([recents](Connection&) { return recents; }, Database::inMemory());
    store = std::make_unique<Store<Recorder>>(std::move(state), recorder, nullptr, QtMainQueue::make());
    window = std::make_unique<QWidget>();
    window->resize(240, 120);
    view = new ProjectsSidebarView(store->view(), window.get());
    // The window is 240 wide and the margins are 12 on each side, which leaves 216; the height is
    // whatever the label needs at that width.
    view->setGeometry(12, 10, 216, view->heightForWidth(216));
    window->show();
  }
  // The window takes the view down with it while the store the view was built on is still alive.
  ~Menu() override { window.reset(); }

  // Each item's title; separators as "---", sections as "[title]".
  QStringList items() const {
    // Read from the live menu in its order, so comparing the whole list checks order and grouping
    // as well as the titles.
    QStringList result;
    for (QAction* action : view->projectsMenu()->actions()) {
      if (action->isSeparator()) {
        // A Qt menu section is a separator that carries text, so the text alone tells a heading
        // from a plain line.
        result << (action->text().isEmpty() ? QStringLiteral("---") : "[" + action->text() + "]");
      } else {
        result << action->text();
      }
    }
    return result;
  }
  // The title is compared with the action's raw text, so an ellipsis or a doubled ampersand has to
  // be given as the menu holds it. Separators are passed over, so a section heading is never taken
  // for an item, and null comes back when nothing matches.
  QAction* item(const QString& title) const {
    for (QAction* action : view->projectsMenu()->actions())
      if (action->text() == title && !action->isSeparator()) return action;
    return nullptr;
  }
  // Counts the recorded actions that hold the given alternative; each match adds true, which is 1.
  template <class Case>
  int sentCount() const {
    int count = 0;
    for (const auto& action : *recorder.sent) count += std::holds_alternative<Case>(action);
    return count;
  }
};

TEST_F(Menu, WithoutALocationThePlaceholderShowsAndSavingComesFirst) {
  make({});
  EXPECT_FALSE(view->projectName());
  EXPECT_EQ(items(), (QStringList{"Save Project\u2026", "---", "All Projects", "---", "New Project"}));
  item("Save Project\u2026")->trigger();
  // Read straight after the trigger with no waiting, so the item has to send its action
  // synchronously.
  EXPECT_EQ(sentCount<F::saveProjectButtonTapped>(), 1);
  EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
  // With an instant popup a press anywhere on the button opens the menu; the button has no action
  // of its own.
  EXPECT_EQ(view->popupMode(), QToolButton::InstantPopup);
  // Pictures are written only when the variable names a folder; no expectation depends on them.
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) window->grab().save(QString(out) + "/projects-menu-placeholder.png");
}

TEST_F(Menu, ALocationWithoutRecentProjects) {
  opened.set(ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath("/Shoots/Trip.peloraproject")}));
  make({});
  // The label is the package's file name without its extension.
  EXPECT_EQ(view->projectName(), QString("Trip"));
  EXPECT_EQ(items(),
            (QStringList{"Show in File Manager", "Rename\u2026", "---", "All Projects", "---", "New Project"}));
}

TEST_F(Menu, RecentProjectsHaveTheirSectionAndOpenWhenChosen) {
  opened.set(ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath("/Shoots/Trip.peloraproject")}));
  make({recent(1, "Wedding"), recent(2, "Birds"), recent(3, "Coast")});
  // The section heading takes the place of the separator that follows the Rename item when there
  // are no recent projects.
  EXPECT_EQ(items(), (QStringList{"Show in File Manager", "Rename\u2026", "[Recent Projects]", "Wedding", "Birds",
                                  "Coast", "All Projects", "---", "New Project"}));
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) {
    view->projectsMenu()->popup(view->mapToGlobal(QPoint(0, view->height())));
    view->projectsMenu()->grab().save(QString(out) + "/projects-menu-recent.png");
    view->projectsMenu()->hide();
  }
  item("Birds")->trigger();
  // The tap is answered by a delegate action that may arrive later, hence the wait.
  ASSERT_TRUE(eventually([&] { return sentCount<F::delegate>() == 1; }));
  // Index 0 also shows that neither building nor showing the view sent anything before the tap.
  EXPECT_EQ(std::get<F::recentProjectButtonTapped>((*recorder.sent)[0]).id, CatalogProject::ID(UUID::fromInteger(2)));
  // The label follows a rename.
  opened.set(ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath("/Shoots/Trip B.peloraproject")}));
  // The view learns of the new location by observing it, so the label is polled instead of read at
  // once.
  EXPECT_TRUE(eventually([&] { return view->projectName() == QString("Trip B"); }));
}

TEST_F(Menu, ARecentProjectsNameIsShownAsItIs) {
  opened.set(ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath("/Shoots/Trip.peloraproject")}));
  make({recent(1, "Smith & Jones"), recent(2, "R&D")});
  // An ampersand is the menu's mark of a shortcut letter: a name's own is
  // doubled, so the menu draws it and makes no shortcut of it.
  const QList<QAction*> actions = view->projectsMenu()->actions();
  // Two location items and the section heading come first, so the recent projects start at index
  // 3. The lambda indexes only when called, which lets the size check below run first; 5 is those
  // three and the two projects.
  const auto named = [&](int n) { return actions[3 + n]; };
  ASSERT_GE(actions.size(), 5);
  EXPECT_EQ(named(0)->text().toStdString(), "Smith && Jones");
  EXPECT_EQ(named(1)->text().toStdString(), "R&&D");
  // Undoubled, "R&D" would give Alt+D as its mnemonic; with "&&" Qt finds none.
  EXPECT_TRUE(QKeySequence::mnemonic(named(1)->text()).isEmpty());
  named(1)->trigger();
  ASSERT_TRUE(eventually([&] { return sentCount<F::delegate>() == 1; }));
}

TEST_F(Menu, ALongNameWrapsOnceThenIsCutInTheMiddle) {
  opened.set(ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath(
      "/Shoots/A very long project name from the summer holidays by the sea in the north of Scotland.peloraproject")}));
  make({});
  const QStringList lines = view->nameLines();
  // A fatal check, because the lines are indexed right after it.
  ASSERT_EQ(lines.size(), 2) << lines.join("|").toStdString();
  EXPECT_TRUE(lines[0].startsWith("A very"));
  EXPECT_TRUE(lines[1].contains(QChar(0x2026))) << lines[1].toStdString();
  // The ellipsis stands inside the second line and the name's last word is kept, so the cut falls
  // in the middle and not at the end.
  EXPECT_TRUE(lines[1].endsWith("Scotland")) << lines[1].toStdString();
  // At 2000 the name fits on one line and at 216 it takes two. Exactly double holds only while the
  // height is a whole number of line heights with no fixed margin added.
  EXPECT_EQ(view->heightForWidth(216), 2 * view->heightForWidth(2000));
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) window->grab().save(QString(out) + "/projects-menu-long.png");
}

struct RenamePrompt : Menu {
  // Polls for the dialog by object name until it is visible, since it appears only after the state
  // change has reached the view. Null comes back when no such dialog turned up in time.
  QDialog* prompt() {
    QDialog* found = nullptr;
    eventually([&] {
      found = window->findChild<QDialog*>("textFieldAlert");
      return found && found->isVisible();
    });
    return found;
  }
};

TEST_F(RenamePrompt, CancellingSendsOnlyTheBindingToNone) {
  opened.set(ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath("/Shoots/Trip.peloraproject")}));
  make({});
  item("Rename\u2026")->trigger();
  QDialog* dialog = prompt();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("textField")->text(), "Trip");
  EXPECT_EQ(dialog->findChild<QLabel*>("title")->text(), "Rename Project");
  dialog->findChild<QPushButton*>("cancelButton")->click();
  ASSERT_TRUE(eventually([&] { return !store->state().renaming; }));
  EXPECT_EQ(sentCount<F::renameConfirmationButtonTapped>(), 0);
  // One binding is the closing alone: the Rename item opens the prompt through a different action.
  EXPECT_EQ(sentCount<F::binding>(), 1);
  EXPECT_EQ(view->projectName(), QString("Trip"));
}

TEST_F(RenamePrompt, ARefusedNameIsAskedForAgainWithWhy) {
  opened.set(ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath("/Shoots/Trip.peloraproject")}));
  make({});
  item("Rename\u2026")->trigger();
  QDialog* dialog = prompt();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>("textField")->setText("x/y");
  dialog->findChild<QPushButton*>("confirmButton")->click();
  // The prompt comes back with the text typed and the refusal. The first
  // prompt is deleted, and the new one may be given its very address.
  const QPointer<QDialog> first = dialog;
  QDialog* again = nullptr;
  ASSERT_TRUE(eventually([&] {
    // While the first prompt lives it is ruled out by its address; once the pointer has cleared
    // itself, any visible prompt is a new one.
    for (auto* d : window->findChildren<QDialog*>("textFieldAlert"))
      if (d->isVisible() && (first.isNull() || d != first.data())) again = d;
    return again != nullptr;
  }));
  EXPECT_EQ(again->findChild<QLineEdit*>("textField")->text(), "x/y");
  EXPECT_EQ(again->findChild<QLabel*>("message")->text(), "\u201Cx/y\u201D can\u2019t be used as a project name.");
  // A refused name stays inside the feature; nothing is requested from the parent until a name is
  // accepted.
  EXPECT_EQ(sentCount<F::delegate>(), 0);
  again->findChild<QLineEdit*>("textField")->setText("Trip B");
  again->findChild<QPushButton*>("confirmButton")->click();
  ASSERT_TRUE(eventually([&] { return sentCount<F::delegate>() == 1; }));
  // The prompt's closing binding may follow the request.
  const auto request = std::find_if(recorder.sent->rbegin(), recorder.sent->rend(),
                                    [](const auto& action) { return std::holds_alternative<F::delegate>(action); });
  ASSERT_NE(request, recorder.sent->rend());
  // The request carries the name as typed, without folder or extension.
  EXPECT_EQ(std::get<F::delegate>(*request).message, F::Delegate{F::Delegate::didRequestRenameProject{"Trip B"}});
}

TEST(HelpView, IsFlatUnfocusedAndOpensTheDocumentation) {
  application();
  HelpView help;
  EXPECT_EQ(help.focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(help.autoRaise());
  EXPECT_EQ(help.toolTip(), "Pelora Documentation");
  // Searching backwards from position 0 can match only at the start, so the result is 0 for that
  // prefix and npos otherwise.
  EXPECT_EQ(peloraDocumentationURL().toString().toStdString().rfind("https://", 0), 0u);
  EXPECT_TRUE(peloraDocumentationURL().path().endsWith("/docs/"));
}

TEST(ProjectSidebarView, TheSectionsScrollBetweenTheMenuAndTheHelpBar) {
  application();
  ProjectFeature::State state;
  // Many rows in the outline.
  std::vector<GroupsFeature::Row> groups;
  // Two hundred rows cannot fit a window 400 high, so the outline has to scroll. The ids start at
  // 1.
  for (int i = 0; i < 200; ++i) groups.push_back({.id = i + 1, .name = "Group " + std::to_string(i)});
  state.sidebar->groups.rows = SharedFetch<std::vector<GroupsFeature::Row>>(groups);
  Store<ProjectFeature> store(std::move(state), ProjectFeature{}, nullptr, QtMainQueue::make());
  // Declared after the store, so the window and the pane it owns are destroyed before it.
  QWidget window;
  window.resize(240, 400);
  auto* pane = new ProjectSidebarView(store.view(), &window);
  pane->setGeometry(window.rect());
  window.show();
  // Lets the pending show and layout events run; the geometries read below are settled only after
  // that.
  QCoreApplication::processEvents();
  QAbstractScrollArea* outline = pane->sections()->outlineView();
  const QRect menu = pane->projectsMenu()->geometry(), help = pane->help()->geometry();
  const QRect sections = pane->sections()->geometry();
  EXPECT_EQ(menu.top(), 10);
  EXPECT_EQ(menu.left(), 12);
  // QRect's right and bottom are the last pixel inside: a menu 216 wide at 12 ends at 227, and 240
  // - 1 - 227 is 12.
  EXPECT_EQ(pane->width() - 1 - menu.right(), 12);
  EXPECT_EQ(help.left(), 10);
  EXPECT_EQ(pane->height() - 1 - help.bottom(), 10);
  EXPECT_LE(menu.bottom(), sections.top());
  EXPECT_LE(sections.bottom(), help.top());
  // Scrolling moves the rows, not the menu or the help bar.
  ASSERT_GT(outline->verticalScrollBar()->maximum(), 0);
  outline->verticalScrollBar()->setValue(outline->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  EXPECT_EQ(pane->projectsMenu()->geometry(), menu);
  EXPECT_EQ(pane->help()->geometry(), help);
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) window.grab().save(QString(out) + "/project-sidebar.png");
}

}  // namespace
}  // namespace pelora
