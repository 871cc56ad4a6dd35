#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <atomic>
#include <filesystem>

#include "Concurrency/AsyncStream.h"
#include "FeatureStore/Store.h"
#include "ProjectsFeature/ProjectsFeature.h"
#include "ProjectsFeatureViews/ProjectsView.h"
#include "ProjectsFeatureViews/ProjectsWindowController.h"
#include "PeloraStyles/Marks.h"

namespace pelora {
namespace {

using F = ProjectsFeature;

// Creates the one QApplication of the process on the first call and returns the same one
// afterwards. QApplication keeps references to argc and argv, so they are static rather than
// locals that would dangle. The platform variable must be set before the constructor reads it; a
// value already in the environment wins over offscreen.
QApplication& application() {
  static int argc = 1;
  static char name[] = "ProjectsFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never deleted, so no Qt teardown runs during static destruction at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Records what the views send and applies only bindings, rows and statuses,
// so a test sees exactly the views' own actions.
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  // The store holds its own copy of the recorder. The shared pointer makes both copies append to
  // one list, and also lets the const reduce write to it.
  std::shared_ptr<std::vector<std::string>> sent = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    std::string name = describeCase(action);
    // Drops a leading dot from the case name, so tests compare with plain names such as "task".
    // The test's own sends pass through here too and are recorded like those of the views.
    sent->push_back(name.starts_with('.') ? name.substr(1) : name);
    if (const auto* b = std::get_if<F::binding>(&action)) b->action.apply(state);
    if (const auto* r = std::get_if<F::rowsLoaded>(&action)) state.rows = r->rows;
    if (const auto* s = std::get_if<F::pathBindingStatus>(&action)) state.pathBindingStatus = s->status;
    // The name is "Alpha" whatever the row is called, so dialog texts in the tests say "Alpha"
    // even for a row named "Project 1".
    if (const auto* t = std::get_if<F::renameProjectButtonTapped>(&action)) state.renaming = F::RenamingState{t->id, "Alpha"};
    if (const auto* t = std::get_if<F::moveToTrashButtonTapped>(&action))
      state.movingToTrash = F::MovingToTrashState{t->id, "Alpha"};
    // No effect is returned, so no action arrives that neither the test nor a view sent.
    return {};
  }
};

// Builds a row whose id depends only on n, so the same n in a later rowsLoaded is the same project
// again. With the default folder the package path leads to no file on disk; a test that needs a
// cover passes a real folder.
CatalogProject project(std::uint64_t n, std::string name, std::optional<std::int64_t> count = std::nullopt,
                       std::string folder = "/nonexistent") {
  CatalogProject row;
  row.id = CatalogProject::ID(UUID::fromInteger(n));
  // Reads name before the line below moves it away.
  row.currentPackageUrl = RootURL::fromFileSystemPath(folder + "/" + name + ".peloraproject");
  row.metadata.displayName = std::move(name);
  row.metadata.imageCount = count;
  return row;
}

// Ids and names run from 1 to n while photo counts run from 0 to n - 1: projects(2) gives "Project
// 1" with 0 photos and "Project 2" with 1.
std::vector<CatalogProject> projects(int n) {
  std::vector<CatalogProject> rows;
  for (int i = 0; i < n; ++i) rows.push_back(project(i + 1, "Project " + std::to_string(i + 1), i));
  return rows;
}

// A store of `reducer` over its own in-memory preferences.
template <class Reducer>
std::unique_ptr<Store<Reducer>> windowStore(Reducer reducer) {
  // Made once, outside prepare, so the initial state and the store are both given these objects
  // instead of fresh ones per call.
  auto preferences = UserPreferences::inMemory();
  auto references = SharedReferences::make({});
  auto prepare = [=](DependencyValues& values) {
    values.set<UserPreferencesKey>(preferences);
    values.set<SharedReferencesKey>(references);
  };
  // The state is constructed inside the prepared dependencies, so whatever its members look up
  // while being built comes from the in-memory values.
  F::State state = withDependencies(prepare, [] { return F::State(); });
  return std::make_unique<Store<Reducer>>(std::move(state), std::move(reducer), prepare);
}

// A shown view over a recording store. Members are destroyed in reverse order, so the view goes
// before the store it observes; keep view declared after store.
struct Fixture {
  Recorder recorder;
  std::unique_ptr<Store<Recorder>> store;
  std::unique_ptr<ProjectsView> view;
  Fixture() {
    application();
    store = windowStore(recorder);
    view = std::make_unique<ProjectsView>(store->view());
    view->resize(800, 560);
    view->show();
    // Waits for the window to be exposed, so the geometry and clicks used by the tests refer to a
    // view that is laid out and on screen.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  std::vector<std::string>& sent() { return *recorder.sent; }
};

TEST(ProjectsViewTests, TheGridAlwaysFillsRowsOfFourWithAtLeastTwelveCells) {
  Fixture f;
  struct Case {
    int projects, cells, empty;
  };
  // One cell is the new-project cell, then the total is rounded up to a multiple of four, with
  // twelve as the least. 8 projects take 9 cells, filled up to 12 with 3 empty; 11 take exactly
  // 12; 12 take 13, which opens a fourth row: 16 cells, 3 of them empty.
  for (const Case c : {Case{0, 12, 11}, Case{8, 12, 3}, Case{11, 12, 0}, Case{12, 16, 3}}) {
    f.store->send(F::rowsLoaded{projects(c.projects)});
    ProjectsGrid* grid = f.view->grid();
    EXPECT_EQ(grid->cellCount(), c.cells) << c.projects;
    int empty = 0;
    for (int i = 0; i < grid->cellCount(); ++i) empty += grid->kind(i) == ProjectsGrid::CellKind::empty;
    EXPECT_EQ(empty, c.empty) << c.projects;
    EXPECT_EQ(grid->kind(0), ProjectsGrid::CellKind::newProject);
  }
  // 780 px of grid: four columns of at least 180 with gaps of 2.
  EXPECT_EQ(f.view->grid()->columns(), 4);
  // Four columns need 4 * 180 + 3 * 2 = 726 px, which fits in 780; five would need 908.
  EXPECT_GE(f.view->grid()->cellRect(0).width(), 180);
  // QRect::right() is the last pixel inside the rectangle, hence the extra - 1: a cell over pixels
  // 0 to 192 and a next one starting at 195 are 2 apart.
  EXPECT_EQ(f.view->grid()->cellRect(1).left() - f.view->grid()->cellRect(0).right() - 1, 2);
}

TEST(ProjectsViewTests, TheFooterFollowsTheFolderStatus) {
  Fixture f;
  f.store->send(F::rowsLoaded{projects(2)});
  // pending: all disabled, the button shown without a warning.
  EXPECT_FALSE(f.view->grid()->isAvailable());
  EXPECT_FALSE(f.view->showProjectsButton()->isHidden());
  EXPECT_FALSE(f.view->showProjectsButton()->isEnabled());
  EXPECT_TRUE(f.view->warningLabel()->isHidden());
  // Cell 0 is the new-project cell, so cell 1 is the first project. The cell rectangles are in
  // viewport coordinates, which is why clicks go to the viewport and not to the grid.
  const QRect cell = f.view->grid()->cellRect(1);
  QTest::mouseClick(f.view->grid()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(f.sent().back(), "rowsLoaded");  // no click went through

  // Offline swaps the footer: the button goes and the warning, naming the volume, takes its place.
  f.store->send(F::pathBindingStatus{PathBindingStatus::Offline{"Card"}});
  EXPECT_TRUE(f.view->showProjectsButton()->isHidden());
  EXPECT_FALSE(f.view->warningLabel()->isHidden());
  EXPECT_TRUE(f.view->warningLabel()->text().contains(
      "\"Card\" isn't connected. Reconnect it, or choose a different location in Settings."));

  // Only the status changes here. The rows sent at the start are still in the state, so the same
  // cell that ignored the click above now answers it.
  f.store->send(F::pathBindingStatus{PathBindingStatus::Open{}});
  EXPECT_TRUE(f.view->grid()->isAvailable());
  EXPECT_TRUE(f.view->showProjectsButton()->isEnabled());
  QTest::mouseClick(f.view->showProjectsButton(), Qt::LeftButton);
  EXPECT_EQ(f.sent().back(), "showProjectsInFileManagerButtonTapped");
  QTest::mouseClick(f.view->grid()->viewport(), Qt::LeftButton, {}, f.view->grid()->cellRect(1).center());
  EXPECT_EQ(f.sent().back(), "projectTapped");
  QTest::mouseClick(f.view->grid()->viewport(), Qt::LeftButton, {}, f.view->grid()->cellRect(0).center());
  EXPECT_EQ(f.sent().back(), "newProjectButtonTapped");
}

// Presses and releases separately to cover drags between cells. A drag from project to project, or
// between a project and the new-project cell in either direction, must send nothing.
TEST(ProjectsViewTests, ACellTakesOnlyAClickThatBothPressesAndReleasesOnIt) {
  Fixture f;
  f.store->send(F::rowsLoaded{projects(2)});
  f.store->send(F::pathBindingStatus{PathBindingStatus::Open{}});
  QWidget* viewport = f.view->grid()->viewport();
  const QPoint first = f.view->grid()->cellRect(1).center(), second = f.view->grid()->cellRect(2).center();
  const QPoint newProject = f.view->grid()->cellRect(0).center();
  struct Case {
    QPoint press, release;
    std::string sent;  // empty: nothing
  };
  for (const Case& c : {Case{first, second, ""}, Case{newProject, first, ""}, Case{first, newProject, ""},
                        Case{second, second, "projectTapped"}, Case{newProject, newProject, "newProjectButtonTapped"}}) {
    // Removes the setup actions and those of the previous case. The whole list is compared below,
    // so a click that sent its action twice would fail as well.
    f.sent().clear();
    QTest::mousePress(viewport, Qt::LeftButton, {}, c.press);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, c.release);
    EXPECT_EQ(f.sent(), c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent})
        << c.press.x() << "," << c.press.y() << " -> " << c.release.x() << "," << c.release.y();
  }
}

// The topmost row of a cell's padded content that holds white name ink.
int nameInkTop(const QImage& image, const QRect& cell) {
  // The 20 px inset keeps the scan off the cell's edges. The result is measured from the cell's
  // own top, so cells in different grid rows can be compared.
  const QRect content = cell.adjusted(20, 20, -20, -20);
  for (int y = content.top(); y <= content.bottom(); ++y)
    for (int x = content.left(); x <= content.right(); ++x)
      if (qGray(image.pixel(x, y)) > 240) return y - cell.top();
  // No bright pixel found. Callers assert a result above 0 before they calculate with it.
  return -1;
}

// Finds the number of lines from where the ink starts: a second line pushes the first one up, so
// the topmost white row moves by about one line height. Cell 1 holds the one-line name that the
// others are measured against.
TEST(ProjectsViewTests, ALongNameWrapsOntoASecondLineAndIsCutAfterIt) {
  Fixture f;
  // Names without a photo count, so only the name draws white.
  f.store->send(F::rowsLoaded{{project(1, "Short"), project(2, "Wedding of Anna and Bartholomew in the old town hall"),
                               project(3, "Supercalifragilisticexpialidociousprojectname"),
                               project(4, "Wedding of Anna and Bartholomew in the old town hall of Krak\u00F3w, "
                                          "the reception and the long night after it")}});
  ProjectsGrid* grid = f.view->grid();
  const QImage image = grid->viewport()->grab().toImage();
  const int oneLine = nameInkTop(image, grid->cellRect(1));
  ASSERT_GT(oneLine, 0);
  QFont font;
  font.setPixelSize(14);
  // With a line height of 18, the ink must start between 12 and 27 px above that of the short
  // name. One line would give about 0 and three lines about 36, both outside the range.
  const int lineSpacing = QFontMetrics(font).height();
  // Three ways to overflow: words that wrap, a single long word with no space to break at, and a
  // name too long even for two lines.
  for (int index : {2, 3, 4}) {
    const int top = nameInkTop(image, grid->cellRect(index));
    ASSERT_GT(top, 0) << index;
    // A second line above the first: the ink starts about a line higher, and
    // no third line starts above that.
    EXPECT_LE(top, oneLine - lineSpacing * 2 / 3) << index;
    EXPECT_GE(top, oneLine - lineSpacing * 3 / 2) << index;
  }
}

TEST(ProjectsViewTests, TheContextMenuWorksWhileTheFolderIsOffline) {
  Fixture f;
  f.store->send(F::rowsLoaded{projects(1)});
  f.store->send(F::pathBindingStatus{PathBindingStatus::Offline{std::nullopt}});
  // The same id that projects(1) gives its only row.
  const auto id = CatalogProject::ID(UUID::fromInteger(1));
  QMenu* menu = f.view->grid()->makeContextMenu(id, f.view.get());
  std::vector<std::string> titles, sent;
  for (QAction* action : menu->actions()) {
    titles.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    if (action->isSeparator()) continue;
    EXPECT_TRUE(action->isEnabled());
    // trigger() runs the handlers before it returns, so the last recorded action belongs to this
    // menu item.
    action->trigger();
    sent.push_back(f.sent().back());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Open Project", "Show in File Manager", "-", "Rename Project\u2026",
                                              "Move Project to Trash"}));
  EXPECT_EQ(sent, (std::vector<std::string>{"projectTapped", "revealInFileManagerButtonTapped", "renameProjectButtonTapped",
                                            "moveToTrashButtonTapped"}));
  delete menu;
  // Triggering the trash item set movingToTrash in the state, so its confirmation may still be
  // open; it is closed before the fixture takes the view down.
  if (auto* box = f.view->trashConfirmation()) box->close();
}

TEST(ProjectsViewTests, EachEditOfTheFilterSendsTheWholeText) {
  Fixture f;
  f.sent().clear();
  // keyClicks types one character at a time, so "ab" makes two edits and must give two actions.
  QTest::keyClicks(f.view->searchField(), "ab");
  EXPECT_EQ(f.sent(), (std::vector<std::string>{"searchTextChanged", "searchTextChanged"}));
  EXPECT_EQ(f.store->state().searchText.get(), "");  // the recorder writes nothing: the view did not either
}

// Opens the rename dialog through the state, rejects it and checks the way back: the view sends a
// binding, the recorder applies it, and renaming becomes empty.
TEST(ProjectsViewTests, CancellingTheRenameSendsOnlyTheBindingToNil) {
  Fixture f;
  f.store->send(F::rowsLoaded{projects(1)});
  f.sent().clear();
  f.store->send(F::renameProjectButtonTapped{CatalogProject::ID(UUID::fromInteger(1))});
  // Lets the view react to the new state, so that the dialog is up before the search for it.
  QApplication::processEvents();
  QDialog* dialog = nullptr;
  // Looks among the top-level widgets and then among the children of the view's window, so the
  // test does not depend on how the dialog is parented. Only a visible dialog counts.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialog = d;
  for (QObject* child : f.view->window()->findChildren<QDialog*>())
    if (auto* d = qobject_cast<QDialog*>(child); d && d->isVisible()) dialog = d;
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  QApplication::processEvents();
  // The first entry is the test's own send. Exactly one more may follow, so rejecting must not
  // also send a rename.
  EXPECT_EQ(f.sent(), (std::vector<std::string>{"renameProjectButtonTapped", "binding"}));
  EXPECT_FALSE(f.store->state().renaming.has_value());
}

TEST(ProjectsViewTests, TheTrashConfirmationSendsTheConfirmationOrClears) {
  Fixture f;
  f.store->send(F::rowsLoaded{projects(1)});
  // The first pass confirms and the second cancels, on the same view, which also shows that the
  // box can be opened again.
  for (bool confirm : {true, false}) {
    f.sent().clear();
    f.store->send(F::moveToTrashButtonTapped{CatalogProject::ID(UUID::fromInteger(1))});
    QMessageBox* box = f.view->trashConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "Move \u201CAlpha\u201D to Trash?");
    QAbstractButton* button = nullptr;
    // Picks by label: when confirming, the button that reads "Move to Trash", otherwise one that
    // does not.
    for (QAbstractButton* b : box->buttons())
      if ((b->text() == "Move to Trash") == confirm) button = b;
    button->click();
    QApplication::processEvents();
    EXPECT_EQ(f.sent().back(), confirm ? "moveToTrashConfirmationButtonTapped" : "binding");
    // The recorder leaves movingToTrash set after a confirmation, so the test clears it by hand.
    // When cancelling, the view's own binding has already done that.
    if (confirm) f.store->send(F::binding{BindingAction<F::State>::set(&F::State::movingToTrash, std::optional<F::MovingToTrashState>())});
  }
}

// A cover is loaded when its cell is painted and is kept until the row's cover date changes. The
// test counts loads over three versions of one row: the first, one with a new name, and one with a
// new date.
TEST(ProjectsViewTests, CellsCountPhotosHoverAndReloadCoversOnlyForANewCoverDate) {
  Fixture f;
  EXPECT_EQ(photoCountText(1), "1 photo");
  EXPECT_EQ(photoCountText(2), "2 photos");

  // The random part of the name keeps parallel runs apart. The package folder must be called
  // Alpha.peloraproject, since project() builds the row's path from the name given to it.
  auto folder = std::filesystem::temp_directory_path() / ("projects-view-" + UUID::random().uuidString());
  std::filesystem::create_directories(folder / "Alpha.peloraproject");
  QImage cover(40, 30, QImage::Format_RGB32);
  cover.fill(Qt::red);
  ASSERT_TRUE(cover.save(QString::fromStdString((folder / "Alpha.peloraproject" / "Project.jpg").string())));

  auto row = project(1, "Alpha", 3, folder.string());
  row.metadata.coverImageMtime = Date::fromSecondsSince1970(100);
  f.store->send(F::pathBindingStatus{PathBindingStatus::Open{}});
  f.store->send(F::rowsLoaded{{row}});
  ProjectsGrid* grid = f.view->grid();
  // repaint() paints before it returns, so the load count can be checked at once; the picture
  // itself may arrive later and is waited for.
  grid->viewport()->repaint();
  EXPECT_EQ(grid->coverLoads(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->hasCover(row.id); }));

  // Only the displayed name changes. The package path and the cover date stay the same, so the
  // count must stay at 1.
  row.metadata.displayName = "Alpha renamed";
  f.store->send(F::rowsLoaded{{row}});
  grid->viewport()->repaint();
  EXPECT_EQ(grid->coverLoads(), 1);

  // A new date with the same path: this alone must bring the second load.
  row.metadata.coverImageMtime = Date::fromSecondsSince1970(200);
  f.store->send(F::rowsLoaded{{row}});
  grid->viewport()->repaint();
  EXPECT_EQ(grid->coverLoads(), 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->hasCover(row.id); }));

  EXPECT_EQ(grid->dimming(1), 0.4);
  QTest::mouseMove(grid->viewport(), grid->cellRect(1).center());
  // Sent straight to the viewport, and sendEvent returns only after it is handled, so the hovered
  // cell can be checked on the next line.
  QMouseEvent move(QEvent::MouseMove, QPointF(grid->cellRect(1).center()), QPointF(grid->mapToGlobal(grid->cellRect(1).center())),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &move);
  EXPECT_EQ(grid->hoveredCell(), 1);
  EXPECT_EQ(grid->dimming(1), 0.1);

  // Saves a picture to look at when the variable is set; no check depends on it.
  if (const char* out = std::getenv("PELORA_GRAB_DIR"))
    f.view->grab().save(QString::fromStdString(std::string(out) + "/projects-view.png"));
  std::filesystem::remove_all(folder);
}

// Answers `task` with an effect that runs until it is cancelled, as the
// feature's observations do, and tells how many of them run.
struct LongTask {
  using State = F::State;
  using Action = F::Action;
  // Shared by the store's copy of the reducer, the effects and the test, and atomic so that an
  // effect on another thread can change it while the test polls it.
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
  Effect<Action> reduce(State&, const Action& action) const {
    if (!std::holds_alternative<F::task>(action)) return {};
    // Copies the shared pointer into the effect, which therefore needs no pointer back to the
    // reducer.
    return Effect<Action>::run([running = running](Send<Action>) {
      ++*running;
      // Nothing is ever put into this stream, so next() has no element to hand out and the loop
      // ends only when the stream does. The count falls after the loop, so 0 means that the effect
      // has really left it.
      auto [stream, continuation] = AsyncStream<int>::makeStream();
      while (stream.next()) {
      }
      --*running;
    });
  }
};

// Shows and closes the window twice. Waiting for exactly 1 each time also catches an effect left
// over from the first showing, which would make it 2, and the second round proves that closing
// does not stop later showings from starting their own.
TEST(ProjectsViewTests, HidingTheWindowEndsTheEffectsItsShowingStarted) {
  application();
  auto file = std::filesystem::temp_directory_path() / ("frames-" + UUID::random().uuidString());
  LongTask reducer;
  auto store = windowStore(reducer);
  ProjectsWindowController window(store->view(), WindowFrameStore(file));
  for (int showing = 0; showing < 2; ++showing) {
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reducer.running->load() == 1; }));
    window.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reducer.running->load() == 0; })) << "showing " << showing;
  }
  std::filesystem::remove_all(file);
}

TEST(ProjectsViewTests, TheWindowHidesOnCloseSendsTaskOnShowAndKeepsItsFrame) {
  application();
  auto file = std::filesystem::temp_directory_path() / ("frames-" + UUID::random().uuidString());
  Recorder recorder;
  auto store = windowStore(recorder);
  {
    // Lives in its own block, so this window is gone before a second one reads the frame file. The
    // store is outside the block and serves both.
    ProjectsWindowController window(store->view(), WindowFrameStore(file));
    EXPECT_EQ(window.windowTitle(), "Projects");
    // The whole window is in the dark appearance, its toolbar's filter field
    // included, on a background of white 0.08.
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    EXPECT_LT(window.projectsView()->searchField()->palette().color(QPalette::Base).lightnessF(), 0.5);
    EXPECT_GT(window.projectsView()->searchField()->palette().color(QPalette::Text).lightnessF(), 0.5);
    EXPECT_GE(window.centralWidget()->minimumWidth(), 800);
    EXPECT_GE(window.centralWidget()->minimumHeight(), 500);
    window.show();
    EXPECT_EQ(recorder.sent->back(), "task");
    ::testing::internal::CaptureStdout();
    // The window must leave full screen before setWindowState returns, as no events are processed
    // in between. The captured output shows it entering and leaving, in that order.
    window.setWindowState(Qt::WindowFullScreen);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "windowWillEnterFullScreen\nwindowDidEnterFullScreen\nwindowWillExitFullScreen\nwindowDidExitFullScreen\n");
    window.close();
    EXPECT_FALSE(window.isVisible());
    // Cleared so that the second showing is checked for exactly one "task" and nothing else.
    recorder.sent->clear();
    window.show();
    EXPECT_EQ(*recorder.sent, (std::vector<std::string>{"task"}));
    if (const char* out = std::getenv("PELORA_GRAB_DIR"))
      window.grab().save(QString::fromStdString(std::string(out) + "/projects-window.png"));
    window.setGeometry(40, 50, 900, 640);
    window.saveFrame();
  }
  // A new controller with a new frame store over the same file, so the size has to come back from
  // what saveFrame wrote.
  ProjectsWindowController again(store->view(), WindowFrameStore(file));
  EXPECT_EQ(again.geometry().size(), QSize(900, 640));
  std::filesystem::remove_all(file);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// The brightest grey level drawn over `widget`, as its window shows it.
int brightestLevel(QWidget* widget) {
  // Grabs the whole window and not just the widget, so the background that the parents paint
  // behind it is part of the picture; the widget's area is then mapped into window coordinates.
  QWidget* top = widget->window();
  const QImage image = top->grab().toImage();
  const QRect area(widget->mapTo(top, QPoint(0, 0)), widget->size());
  int brightest = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) brightest = std::max(brightest, qGray(image.pixel(x, y)));
  return brightest;
}

TEST(ProjectsViewTests, AFrameSavedOnAScreenThatIsGoneOpensCentredInstead) {
  application();
  auto file = std::filesystem::temp_directory_path() / ("frames-" + UUID::random().uuidString());
  WindowFrameStore frames(file);
  // Far outside any ordinary screen. The save is asserted because a window opened without a stored
  // frame would not test the fallback.
  ASSERT_TRUE(frames.save("Projects", WindowFrame{40000, 30000, 900, 640}));
  auto store = windowStore(Recorder{});
  ProjectsWindowController window(store->view(), frames);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Checks that the window's centre lies on the primary screen, not the exact position.
  EXPECT_TRUE(screen.contains(window.geometry().center())) << window.geometry().x() << "," << window.geometry().y();
  std::filesystem::remove_all(file);
}

TEST(ProjectsViewTests, TheViewIsDressedInTheDarkEditorSchemeAndItsFooterButtonReadsOnIt) {
  Fixture f;
  // The dark editor scheme's background (white 0.13) fills the padding
  // around the grid.
  const QImage image = f.view->grab().toImage();
  // 0.13 * 255 is 33.15, hence 33. With a view 800 px wide and a grid of 780, x = 4 at half height
  // falls in the padding on the left.
  EXPECT_EQ(QColor(image.pixel(4, image.height() / 2)), QColor(33, 33, 33));
  // The footer button's title reads on that background whether the button
  // can be pressed or not, dimmer while it cannot; its icon too.
  QLabel* title = f.view->showProjectsButton()->findChild<QLabel*>();
  ASSERT_NE(title, nullptr);
  // Must be measured before Open is sent, while the button is still disabled.
  const int pending = brightestLevel(title);
  f.store->send(F::pathBindingStatus{PathBindingStatus::Open{}});
  ASSERT_TRUE(f.view->showProjectsButton()->isEnabled());
  const int open = brightestLevel(title);
  EXPECT_GE(open, 230);
  // The disabled title has to stand well above the background's 33 and still be darker than the
  // enabled one.
  EXPECT_GE(pending, 90);
  EXPECT_LT(pending, open);
  EXPECT_GE(brightestLevel(f.view->showProjectsButton()->findChild<RevealInFileManagerIcon*>()), 230);
}

}  // namespace
}  // namespace pelora
