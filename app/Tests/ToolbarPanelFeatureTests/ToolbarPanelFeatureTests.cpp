// The toolbar feature: what it writes to the window's shared values, what it
// asks of its parent, what it derives for the views and what it counts.
#include <gtest/gtest.h>

#include <memory>

#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "TestSupport/ManualQueue.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

namespace pelora {
namespace {

using F = ToolbarPanelFeature;

// With cropFrom, the session starts in that mode and then enters crop, so it remembers where crop
// came from; the mode argument is not used in that case. Example: session(crop, develop) starts in
// develop and ends in crop with develop as its previous mode.
NavSession session(ProjectMode mode, std::optional<ProjectMode> cropFrom = std::nullopt) {
  NavSession result(cropFrom.value_or(mode));
  if (cropFrom) result.enterCrop();
  return result;
}

// A toolbar over shared values the test holds, as the window's would be.
// Values a test store starts from are given here, before any store sees them.
struct Window {
  explicit Window(NavSession session = NavSession(ProjectMode::grid), PhotoGridColumns columns = {})
      : navSession(session), gridColumns(columns) {}

  Shared<NavSession> navSession;
  Shared<WorkingSet::Value> workingSet{WorkingSet::Value::empty};
  Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
  Shared<PhotoGridColumns> gridColumns;
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  Shared<bool> isFullScreen{false};

  // Builds a state tied to this window's values. The mode session, the working set and the full
  // screen flag are handed over as readers, while the canvas colour, grid columns and zoom are
  // handed over as the shared values themselves, so that writes made through the feature show up
  // in the window's members.
  F::State state() const {
    F::State s;
    s.projectId = 1;
    s.navSession = navSession.reader();
    s.workingSet = workingSet.reader();
    s.canvasColor = canvasColor;
    s.gridColumns = gridColumns;
    s.zoomSettings = zoomSettings;
    s.isFullScreen = isFullScreen.reader();
    return s;
  }
};

// A request is held between 2 and the grid's own bound, or 12 when there is none. With a bound of
// 5, asking for 8 gives 5 and asking for -3 gives 2.
TEST(ToolbarPanelFeature, GridColumnsAreClampedToTheColumnRange) {
  struct Case {
    std::optional<std::int64_t> maxColumns;
    std::int64_t requested;
    std::int64_t expected;
  };
  // A bound below 2 is refused by the columns value itself, so the lowest
  // bound the grid can write is 2, which offers exactly one count.
  const Case cases[] = {
      {std::nullopt, 1, 2}, {std::nullopt, 20, 12}, {std::nullopt, 7, 7}, {5, 8, 5}, {5, -3, 2}, {2, 8, 2},
  };
  for (const Case& c : cases) {
    // A "max 0" in the trace stands for no bound.
    SCOPED_TRACE(::testing::Message() << "max " << c.maxColumns.value_or(0) << ", asked " << c.requested);
    Window window(NavSession(ProjectMode::grid), PhotoGridColumns(4, c.maxColumns));
    TestStore<F> store(window.state());
    store.send(F::gridColumnsChanged{c.requested}, [&](F::State& s) {
      // Sets the clamped count, not the requested one, as the change the store should find.
      s.gridColumns.withLock([&](PhotoGridColumns& columns) { columns.setCount(c.expected); });
    });
    EXPECT_EQ(window.gridColumns.get().count(), c.expected);
    EXPECT_EQ(window.gridColumns.get().maxColumns(), c.maxColumns) << "the bound is the grid's, never changed";
    // The written count must also be one the control offers, so the clamping and the offered range
    // cannot drift apart.
    EXPECT_TRUE(store.state().gridColumnsRange().contains(c.expected));
    store.finish();
  }
  Window bounded(NavSession(ProjectMode::grid), PhotoGridColumns(4, 2));
  EXPECT_EQ(bounded.state().gridColumnsRange(), (PhotoGridColumnRange{2, 2}));
  EXPECT_EQ(Window().state().gridColumnsRange(), (PhotoGridColumnRange{2, 12}));
}

TEST(ToolbarPanelFeature, ZoomIsWrittenOutsideTheGridOnly) {
  ZoomSettings filled;
  filled.zoomToFill();
  // Crop is among the modes that accept a zoom write, although the zoom controls are hidden there;
  // the write depends only on the mode not being grid.
  for (ProjectMode mode : {ProjectMode::grid, ProjectMode::crop, ProjectMode::develop, ProjectMode::single}) {
    SCOPED_TRACE(enumText(mode));
    Window window{NavSession(mode)};
    TestStore<F> store(window.state());
    if (mode == ProjectMode::grid) {
      // Sent without a change closure: in the grid the action must leave the state as it was.
      store.send(F::zoomSettingsChanged{filled});
      EXPECT_EQ(window.zoomSettings.get(), ZoomSettings());
    } else {
      store.send(F::zoomSettingsChanged{filled}, [&](F::State& s) { s.zoomSettings.set(filled); });
      EXPECT_EQ(window.zoomSettings.get(), filled);
    }
    store.finish();
  }
}

// Each tap changes no state and yields one delegate action carrying the same payload, which is
// received before the next tap is sent.
TEST(ToolbarPanelFeature, ButtonsAskTheParentAndTheCurrentModeIsForwardedToo) {
  Window window;
  TestStore<F> store(window.state());
  // The window starts in grid, so this tap picks the mode already showing. It must still reach the
  // parent.
  store.send(F::modeButtonTapped{ProjectMode::grid});
  store.receive(F::delegate{F::Delegate{F::Delegate::didSelectMode{ProjectMode::grid}}});
  store.send(F::modeButtonTapped{ProjectMode::crop});
  store.receive(F::delegate{F::Delegate{F::Delegate::didSelectMode{ProjectMode::crop}}});
  const UUID id = UUID::fromString("00000000-0000-4000-8000-000000000001").value();
  store.send(F::cancelExportButtonTapped{id});
  store.receive(F::delegate{F::Delegate{F::Delegate::didCancelExport{id}}});
  store.send(F::cancelImportButtonTapped{7});
  store.receive(F::delegate{F::Delegate{F::Delegate::didCancelImport{7}}});
  store.send(F::retryImportButtonTapped{7});
  store.receive(F::delegate{F::Delegate{F::Delegate::didRetryImport{7}}});
  EXPECT_EQ(window.navSession.get(), NavSession(ProjectMode::grid)) << "the parent writes the mode, not the toolbar";
  store.finish();
}

TEST(ToolbarPanelFeature, SurroundAndAuditionAreWrittenForEveryHolder) {
  Window window;
  TestStore<F> store(window.state());
  store.send(F::canvasColorChanged{CanvasColor::white}, [](F::State& s) { s.canvasColor.set(CanvasColor::white); });
  EXPECT_EQ(window.canvasColor.get(), CanvasColor::white);

  // Clearing with no audition leaves none.
  store.send(F::clearAuditioningButtonTapped{});
  // The audition is one value shared beyond this window, so this holds only if no earlier test
  // left one running. The test itself ends with it cleared for the same reason.
  EXPECT_EQ(sharedAudition().get(), std::nullopt);
  // A running audition ends for every view that shows it.
  store.state().audition.set(Audition{AuditionTrigger::toggle});
  store.send(F::clearAuditioningButtonTapped{}, [](F::State& s) { s.audition.set(std::nullopt); });
  EXPECT_EQ(sharedAudition().get(), std::nullopt);
  store.finish();
}

TEST(ToolbarPanelFeature, ThePanelContextAndTheControlsFollowModeAndFullScreen) {
  struct Case {
    NavSession session;
    bool fullScreen;
    ToolbarPanelContext context;
    bool zoom, grid;
  };
  // The canvas context needs develop, or crop entered from develop, and no full screen; develop in
  // full screen falls back to toolbar. Zoom controls show in develop and single, grid controls in
  // grid alone, so crop shows neither wherever it came from.
  const Case cases[] = {
      {session(ProjectMode::develop), false, ToolbarPanelContext::canvas, true, false},
      {session(ProjectMode::develop), true, ToolbarPanelContext::toolbar, true, false},
      {session(ProjectMode::crop, ProjectMode::develop), false, ToolbarPanelContext::canvas, false, false},
      {session(ProjectMode::crop, ProjectMode::single), false, ToolbarPanelContext::toolbar, false, false},
      {session(ProjectMode::crop, ProjectMode::grid), false, ToolbarPanelContext::toolbar, false, false},
      {session(ProjectMode::single), false, ToolbarPanelContext::toolbar, true, false},
      {session(ProjectMode::grid), false, ToolbarPanelContext::toolbar, false, true},
  };
  for (const Case& c : cases) {
    // The mode crop was entered from is optional, and a dash stands in for it so that it is not
    // dereferenced when absent.
    SCOPED_TRACE(::testing::Message() << enumText(c.session.mode()) << " from "
                                    << (c.session.previousModeForCrop() ? enumText(*c.session.previousModeForCrop())
                                                                        : std::string_view("-"))
                                    << (c.fullScreen ? " in full screen" : ""));
    Window window;
    window.navSession.set(c.session);
    window.isFullScreen.set(c.fullScreen);
    const F::State state = window.state();
    EXPECT_EQ(state.panelContext(), c.context);
    EXPECT_EQ(state.showsZoomControls(), c.zoom);
    EXPECT_EQ(state.showsGridControls(), c.grid);
  }
}

TEST(ToolbarPanelFeature, TheSelectionStatusPlacesThePrimaryPhoto) {
  struct Case {
    const char* name;
    ProjectMode mode;
    WorkingSet::Value set;
    SelectionInfo expected;
  };
  const WorkingSetIds all{10, 11, 12, 13, 14};
  // The expected fields are: a single photo is shown (false only in grid), the primary's index in
  // the selection, the selected count, its index in the working set, and the set's size. Indexes
  // count from 0 and are absent when the photo is not there. In the first case 13 is second of
  // {12, 13}, giving 1, and fourth of the five ids, giving 3.
  const Case cases[] = {
      {"grid, primary selected", ProjectMode::grid, {all, {12, 13}, 13}, {false, 1, 2, 3, 5}},
      {"single, primary outside the selection", ProjectMode::single, {all, {10, 11}, 14}, {true, {}, 2, 4, 5}},
      {"primary outside the working set", ProjectMode::develop, {all, {99}, 99}, {true, 0, 1, {}, 5}},
      {"nothing selected", ProjectMode::grid, {all, {}, {}}, {false, {}, 0, {}, 5}},
      {"empty working set", ProjectMode::crop, {}, {true, {}, 0, {}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.navSession.set(NavSession(c.mode));
    window.workingSet.set(c.set);
    EXPECT_EQ(window.state().status().selection, c.expected);
  }
}

TEST(ToolbarPanelFeature, TheStatusCarriesTheCountsAndTheParentsSessions) {
  Window window;
  F::State state = window.state();
  // The parent owns the running sessions and writes them into the state; status has to pass them
  // on unchanged.
  state.importing.sessions = {{4, 0.5, 20}};
  const UUID id = UUID::fromString("00000000-0000-4000-8000-000000000002").value();
  state.exporting.sessions = {{id, 0.1, 3}};
  const ToolbarPanelStatus status = state.status();
  // This state was built without a project database, so its counts are still the zero defaults.
  EXPECT_EQ(status.project, ProjectInfo{});
  EXPECT_EQ(status.importing, state.importing);
  EXPECT_EQ(status.exporting, state.exporting);
}

// The three counts read the project's database and follow its commits.
class ToolbarPanelCounts : public ::testing::Test {
 protected:
  // The database is opened with the manual queue's poster, so its background work waits until a
  // test runs it. The queue is declared before the database, so it is constructed first and
  // destroyed after it.
  ToolbarPanelCounts() : database(testing::openProjectFixtureDatabase(background.poster())) {
    bootstrapDefaultProjectDatabase(values, database);
    // Project 1, import 1 and folder 1 are the rows that photo refers to by fixed id.
    sql("INSERT INTO projects (id, name) VALUES (1, 'Trip');"
        "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}');"
        "INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/')");
  }
  void sql(const std::string& script) const {
    database.write([&](Connection& c) { c.executeScript(script); });
  }
  // A photo of one new file, with this rating.
  void photo(int rating) const {
    // The three inserts share one write, so the counts never see a photo half made. Each row id is
    // read straight after its own insert, because the next insert replaces it.
    database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
                "VALUES (1, 1, 'p.jpg', 'public.jpeg')");
      const auto file = c.lastInsertedRowID();
      c.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", rating);
      const auto item = c.lastInsertedRowID();
      c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", file, item);
    });
  }
  // Runs the pending database work first and then advances the main queue, which hands the results
  // to the state. In the other order the new results would still be waiting. It relies on the main
  // queue dependency being a TestScheduler.
  void deliver() {
    background.runAll();
    withDependencies(values, [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }
  F::State make() {
    // The state is created inside these dependencies so that its counts read this fixture's
    // database.
    return withDependencies(values, [&] {
      return F::State(1, window.navSession.reader(), window.workingSet.reader(), window.canvasColor,
                      window.gridColumns, window.zoomSettings, window.isFullScreen.reader());
    });
  }

  testing::ManualQueue background;
  Database database;
  DependencyValues values = DependencyValues::current();
  Window window;
};

TEST_F(ToolbarPanelCounts, ANewProjectCountsNothing) {
  F::State state = make();
  // Without this the zeros below would only prove the starting values, not the result of the
  // queries.
  deliver();
  EXPECT_EQ(state.status().project, ProjectInfo{});
  EXPECT_EQ(state.unavailableCounts.get(), (UnavailableImportItemCounts::Value{0, 0}));
}

TEST_F(ToolbarPanelCounts, CountsEveryPhotoUnavailableFilesAndPendingMigrations) {
  F::State state = make();
  EXPECT_EQ(state.projectItemsCount.get(), 0) << "before the first result";
  photo(0);
  photo(-1);  // rejected photos are photos of the project too
  photo(5);
  // The three photos lie in folder 1, so one offline folder makes three files unavailable.
  sql("INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (1, 'Disk')");
  // Gives the first file an older data version, the only migration pending. Raising the files to 2
  // further down brings that count back to 0.
  sql("UPDATE importItems SET dataVersion = 1 WHERE id = 1");
  deliver();
  // The fields are photos, pending migrations, offline files and missing files, in that order.
  EXPECT_EQ(state.status().project, (ProjectInfo{3, 1, 3, 0}));

  // With the folder online again, file 2 alone is listed as missing, which moves the count from
  // the offline field to the missing one.
  sql("DELETE FROM offlineImportFolders; INSERT INTO missingImportItems (importItemId) VALUES (2)");
  sql("UPDATE importItems SET dataVersion = 2");
  // The image row refers to the project item, so it is deleted first. Its import item stays behind
  // and must not count as a photo.
  sql("DELETE FROM projectImages WHERE projectItemId = 3; DELETE FROM projectItems WHERE id = 3");
  // One delivery covers all three commits made since the last one.
  deliver();
  // Two photos are left, nothing is pending or offline, and one file is missing.
  EXPECT_EQ(state.status().project, (ProjectInfo{2, 0, 0, 1}));
}

}  // namespace
}  // namespace pelora
