/*
 * Checks how view settings travel between the in-memory form and the columns of the projects row.
 * The plain tests convert ViewSettings to ProjectedViewSettings and back. The fixture tests run
 * persistViewSettings on a task while a database trigger logs each update into writeLog. They
 * change the shared settings, block until the log has enough rows, then cancel and join the loop
 * before reading the results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Task.h"
#include "Database/Observation.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Project.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "ProjectStorageFeature/ProjectedViewSettings.h"

namespace pelora {
namespace {

TEST(ProjectedViewSettings, DerivesEveryFieldWithDefaultsForAbsentColumns) {
  ProjectedViewSettings empty{ViewSettings{}};
  EXPECT_EQ(empty.navSession.mode(), ProjectMode::grid);
  EXPECT_EQ(empty.navSession.previousModeForCrop(), std::nullopt);
  EXPECT_EQ(empty.canvasColor, CanvasColor::darkGray);
  EXPECT_EQ(empty.gridColumns.count(), 4);
  EXPECT_EQ(empty.gridColumns.maxColumns(), std::nullopt);
  EXPECT_EQ(empty.gridMode, PhotoGridMode::extended);
  EXPECT_EQ(empty.zoomSettings, (ZoomSettings{ZoomSettings::Mode::inset, ZoomSettings::Inset::small,
                                              ZoomSettings::Pixels::actual}));

  ViewSettings stored{CanvasColor::white, ZoomSettings::Inset::large, ZoomSettings::Pixels::pct200, 9,
                      PhotoGridMode::regular, ProjectMode::crop};
  ProjectedViewSettings full{stored};
  EXPECT_EQ(full.navSession.mode(), ProjectMode::crop);
  // The stored row holds no mode to return to, so a crop read from it falls back to single when it
  // is written again below.
  EXPECT_EQ(full.navSession.previousModeForCrop(), std::nullopt);
  EXPECT_EQ(full.gridColumns.count(), 9);
  EXPECT_EQ(full.zoomSettings.mode, ZoomSettings::Mode::inset);
  // A stored crop persists as single, everything else round-trips.
  ViewSettings back = full.viewSettings();
  EXPECT_EQ(back.projectMode, ProjectMode::single);
  // Patching the one field that differs lets a whole-struct comparison cover the other five.
  back.projectMode = ProjectMode::crop;
  EXPECT_EQ(back, stored);
}

TEST(ProjectedViewSettings, CropPersistsAsTheModeItReturnsTo) {
  struct Case {
    ProjectMode before;
    std::optional<ProjectMode> stored;
  };
  // Develop and single survive a crop, but grid, then crop, is stored as single, not as grid.
  for (const Case& c : {Case{ProjectMode::develop, ProjectMode::develop}, Case{ProjectMode::single, ProjectMode::single},
                        Case{ProjectMode::grid, ProjectMode::single}}) {
    ProjectedViewSettings settings;
    settings.navSession.setMode(c.before);
    settings.navSession.enterCrop();
    ASSERT_EQ(settings.navSession.mode(), ProjectMode::crop);
    EXPECT_EQ(settings.viewSettings().projectMode, c.stored) << enumText(c.before);
  }
}

// Counts every write of the view-settings columns and blocks until a number
// of them has happened, so the tests need no sleeps.
class ViewSettingsWriteBack : public ::testing::Test {
 protected:
  // The row has to exist first, because the trigger fires on updates alone. SQLite fires it for a
  // column named in the SET clause even when the value stays the same, so a redundant write would
  // also add a row.
  void SetUp() override {
    database.write([](Connection& c) {
      Project::upsert(c, "Trip", std::nullopt);
      c.executeScript(
          "CREATE TABLE writeLog(gridColumnCount INTEGER, projectMode TEXT, canvasColor TEXT);"
          "CREATE TRIGGER logViewSettings AFTER UPDATE OF gridColumnCount, projectMode, canvasColor, zoomInset, "
          "zoomPixels, gridMode ON projects BEGIN INSERT INTO writeLog VALUES (new.gridColumnCount, new.projectMode, "
          "new.canvasColor); END;");
    });
  }

  // The count is a total since SetUp, not a number of further writes. The observation reports the
  // current count at once, so a total already reached returns without blocking; there is no time
  // limit.
  void waitForWrites(std::int64_t count) {
    auto [stream, continuation] = AsyncStream<std::int64_t>::makeStream();
    auto token = ValueObservation<std::int64_t>([](Connection& c) {
                   return *c.fetchOne<std::int64_t>("SELECT count(*) FROM writeLog");
                 }).start(database, [](std::function<void()> f) { f(); },
                          [continuation](const std::int64_t& n) { continuation.yield(n); }, {},
                          ObservationScheduling::immediate);
    while (auto n = stream.next())
      if (*n >= count) return;
  }

  std::int64_t writeCount() {
    return database.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT count(*) FROM writeLog"); });
  }

  Task<void> startLoop() {
    // The observation starts here, so no change below can come before it.
    auto changes = settings.changes();
    // The starting value is read on the caller's thread, before the task runs. The lambda is
    // mutable because it moves the stream out of its own capture, so its body can run just once.
    return Task<void>([start = settings.get().viewSettings(), changes, database = database]() mutable {
      persistViewSettings(start, std::move(changes), database);
    });
  }

  Database database = testing::openProjectFixtureDatabase();
  Shared<ProjectedViewSettings> settings{ProjectedViewSettings{ViewSettings{}}};
};

TEST_F(ViewSettingsWriteBack, WritesOnlyChangesOfThePersistableForm) {
  auto loop = startLoop();
  // Not persisted: the zoom mode, the column bound, entering crop from
  // develop (which stores develop, unchanged).
  settings.withLock([](ProjectedViewSettings& s) { s.navSession.setMode(ProjectMode::develop); });
  // Waiting here ties the first log row to the develop change before the next changes are made.
  waitForWrites(1);
  settings.withLock([](ProjectedViewSettings& s) { s.zoomSettings.mode = ZoomSettings::Mode::pixels; });
  settings.withLock([](ProjectedViewSettings& s) { s.gridColumns.setMaxColumns(8); });
  settings.withLock([](ProjectedViewSettings& s) { s.navSession.enterCrop(); });
  // This is the change that must produce the second row. Had any of the three before it been
  // written, the log would hold more than three rows at the end.
  settings.withLock([](ProjectedViewSettings& s) { s.gridColumns.setCount(6); });
  waitForWrites(2);
  settings.withLock([](ProjectedViewSettings& s) { s.navSession.setMode(ProjectMode::single); });
  waitForWrites(3);
  // Cancel, then join, so that the loop is no longer writing when the log is read.
  loop.cancel();
  loop.wait();

  auto rows = database.read([](Connection& c) {
    return c.fetchAll<std::tuple<std::int64_t, std::string, std::string>>(
        "SELECT gridColumnCount, projectMode, canvasColor FROM writeLog ORDER BY rowid");
  });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], std::make_tuple(std::int64_t{4}, std::string("develop"), std::string("darkGray")));
  // The mode in memory is crop at this point, yet the row says develop, the mode that crop was
  // entered from.
  EXPECT_EQ(rows[1], std::make_tuple(std::int64_t{6}, std::string("develop"), std::string("darkGray")));
  EXPECT_EQ(rows[2], std::make_tuple(std::int64_t{6}, std::string("single"), std::string("darkGray")));
  // All six columns are filled, even those that were NULL.
  auto stored = database.read([](Connection& c) { return ViewSettings::projectQuery().fetchOne(c); });
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, settings.get().viewSettings());
}

TEST_F(ViewSettingsWriteBack, OpeningWritesNothingAndAFailedWriteDoesNotStopTheLoop) {
  // ABORT undoes the refused update, so the logging trigger leaves no row for it, while other
  // colors still pass.
  database.write([](Connection& c) {
    c.executeScript(
        "CREATE TRIGGER refuseWhite BEFORE UPDATE OF canvasColor ON projects WHEN new.canvasColor = 'white' "
        "BEGIN SELECT RAISE(ABORT, 'no white'); END;");
  });
  auto loop = startLoop();
  {
    ExpectedIssues failure("no white");
    settings.withLock([](ProjectedViewSettings& s) { s.canvasColor = CanvasColor::white; });
    // The refused write leaves no row to wait for; wait for its report.
    while (failure.matched() == 0) std::this_thread::yield();
    settings.withLock([](ProjectedViewSettings& s) { s.canvasColor = CanvasColor::black; });
    waitForWrites(1);
    // Still one issue after the black write, so the loop went on without a second failure.
    EXPECT_EQ(failure.matched(), 1);
  }
  loop.cancel();
  loop.wait();
  // The single row is the black write; starting the loop added none of its own.
  EXPECT_EQ(writeCount(), 1);
  auto stored = database.read([](Connection& c) { return ViewSettings::projectQuery().fetchOne(c); });
  EXPECT_EQ(stored->canvasColor, CanvasColor::black);
}

}  // namespace
}  // namespace pelora
