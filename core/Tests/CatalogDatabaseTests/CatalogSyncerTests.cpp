/*
 * Drives the catalog's syncer, its client and the directory observer from outside and judges them
 * by the catalog's rows and the text of their log messages. The fixture feeds configuration events
 * through a stream and holds time on a test clock; its helpers return when the activity tracker is
 * idle, so an assertion after them sees settled state. Rescans wait 250 ms of that clock, so tests
 * send an event first and advance afterwards. The tests that rely on real file notifications use a
 * counting signal with a timeout instead.
 */
#include "CatalogDatabase/Internal/CatalogSyncer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "CatalogDatabase/CatalogSyncClient.h"
#include "CatalogTestSupport.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Blocking.h"
#include "Database/DefaultDatabase.h"
#include "Database/Observation.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using testing::allRows;
using testing::insertRow;
using testing::projectsFolder;
using testing::rowDraft;

// Each configuration goes in with an empty optional beside it, so the event carries the folders
// alone. An empty list is valid too and makes every watched folder leave.
ProjectConfigurationEvent snapshot(const std::vector<ProjectConfiguration>& configurations) {
  ProjectConfigurationEvent::Snapshot event;
  for (const auto& configuration : configurations) event.snapshots.push_back({configuration, std::nullopt});
  return {event};
}

ProjectConfigurationEvent bindingState(const ProjectConfiguration& configuration, PathBindingState::Case state) {
  return {ProjectConfigurationEvent::BindingState{configuration, PathBindingState{std::move(state)}}};
}

// Two bound projects folders (A and B, on disk), one unbound (C), on a test
// clock, with the configuration events fed by the test.
struct SyncerFixture : ::testing::Test {
  // Declared first because the folder URLs below are initialised from it. It is therefore
  // destroyed last, after the syncer that watches the folders in it.
  testing::TemporaryDirectory temporary;
  RootURL folderA = RootURL::fromFileSystemPath((temporary.path() / "A").string());
  RootURL folderB = RootURL::fromFileSystemPath((temporary.path() / "B").string());
  // The number passed here becomes the identifiers: registration 1 gets template 101, which the
  // log prints in hex as a UUID ending in 65, and registration 2 gets one ending in 66.
  ProjectConfiguration a = projectsFolder(folderA, 1);
  ProjectConfiguration b = projectsFolder(folderB, 2);
  ProjectConfiguration c = projectsFolder(std::nullopt, 3);
  Database database = testing::migratedCatalog();
  std::shared_ptr<TestClock> clock = TestClock::make();
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  AsyncStream<ProjectConfigurationEvent>::Pair events = AsyncStream<ProjectConfigurationEvent>::makeStream();
  testing::MovableDate date;
  LogCapture logs;
  std::shared_ptr<CatalogSyncer> syncer;

  // A and B must exist on disk before a snapshot names them, because the live filesystem client
  // scans them. Only the database, the machine and the date are the test's own.
  SyncerFixture() {
    std::filesystem::create_directories(temporary.path() / "A");
    std::filesystem::create_directories(temporary.path() / "B");
    ProjectConfigurationsObserverClient configurations = ProjectConfigurationsObserverClient::testValue();
    configurations.events = [stream = events.stream] { return stream; };
    syncer = std::make_shared<CatalogSyncer>(
        CatalogReconciler{database, testing::onMachine("machine-a"), ProjectFilesystemClient::liveValue(),
                          date.generator()},
        configurations);
    // Started through inContext so that the syncer's work is tracked and its waits run on the test
    // clock; waitUntilIdle and advance depend on both.
    inContext([&] { syncer->start(); });
  }
  // The order matters: stop the syncer, end the stream, run the clock so that sleeping work wakes,
  // and only then wait. Waiting for idle first could hang on work asleep on a clock that nobody
  // moves.
  ~SyncerFixture() override {
    syncer->stop();
    events.continuation.finish();
    clock->run();
    tracker->waitUntilIdle();
  }

  // The overrides are installed inside the tracked call, so `body` runs under both, and whatever
  // it sets off settles before control returns. `database` is the fixture's member here, even when
  // the calling test has a local of that name.
  template <class Body>
  void inContext(Body&& body) {
    tracker->run([&] {
      withDependencies(
          [&](DependencyValues& values) {
            values.set<ContinuousClockKey>(clock);
            values.set<CatalogDatabaseKey>(database);
          },
          body);
    });
    tracker->waitUntilIdle();
  }
  // Returns when the event has been handled as far as it can be without time passing. A rescan it
  // asked for is still waiting then and needs advance.
  void send(ProjectConfigurationEvent event) {
    events.continuation.yield(std::move(event));
    tracker->waitUntilIdle();
  }
  void advance(Clock::Duration duration) {
    clock->advance(duration);
    tracker->waitUntilIdle();
  }
  std::vector<std::string> messages() { return logs.messages("PhotoEditor", "CatalogSyncer"); }
  // Compares whole messages, so a message about folder B2 cannot count as one about B. The prefix
  // match in count() would not keep such paths apart.
  long exactly(const std::string& message) {
    auto all = messages();
    return std::count(all.begin(), all.end(), message);
  }
  long count(const std::string& prefix) {
    auto all = messages();
    return std::count_if(all.begin(), all.end(), [&](const std::string& m) { return m.starts_with(prefix); });
  }
  // Reads the registration number back from the last byte of its UUID, which holds it whole for
  // numbers below 256. The result is sorted because allRows does not order by registration, and a
  // registration with several rows appears several times.
  std::vector<std::uint8_t> registrationsInCatalog() {
    std::vector<std::uint8_t> out;
    for (const auto& row : allRows(database)) out.push_back(row.key.rootPathRegistrationId.rawValue.bytes()[15]);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(SyncerFixture, TheFirstSnapshotWatchesBoundFoldersRescansThemOnceAndSweeps) {
  // Two of the four rows have no folder to belong to: registration 4 is in no snapshot, and
  // registration 3 is in the snapshot but has no URL.
  auto orphan = projectsFolder(RootURL::fromFileSystemPath("/orphan"), 4);
  for (const auto& folder : {a, b, c, orphan}) insertRow(database, rowDraft(folder, "P.peloraproject/"));

  // rowDraft stamps rows with kMarch14, which is also the generator's first answer. Moving it a
  // minute makes the syncer's time later than theirs.
  date.advance(60);
  send(snapshot({a, b, c}));
  EXPECT_EQ(syncer->watchedFolders(), (std::vector<RootURL>{folderA, folderB}));
  EXPECT_EQ(count("watch start " + folderA.path()), 1);
  EXPECT_EQ(count("watch start " + folderB.path()), 1);
  // Rows 3 and 4 are gone before the clock has moved, so the sweep does not wait for the rescans.
  // Rows 1 and 2 have no package on disk either, but they stay until their folders are scanned.
  EXPECT_EQ(registrationsInCatalog(), (std::vector<std::uint8_t>{1, 2})) << "the sweep ran with all three";

  // The steps of 249 ms and 1 ms pin the delay to exactly 250 ms. The ten seconds further down
  // show that one snapshot gives one scan per folder and no repeats.
  advance(249ms);
  EXPECT_EQ(count("Reconcile project"), 0);
  advance(1ms);
  EXPECT_EQ(count("Reconcile project 00000000-0000-0000-0000-000000000065 at " + folderA.path()), 1);
  EXPECT_EQ(count("Reconcile project 00000000-0000-0000-0000-000000000066 at " + folderB.path()), 1);
  EXPECT_TRUE(allRows(database).empty()) << "both folders are empty";
  advance(10s);
  EXPECT_EQ(count("Reconcile project"), 2);

  // The same folders again: no new watch, a rescan of each, a sweep.
  insertRow(database, rowDraft(orphan, "P.peloraproject/"));
  date.advance(60);
  send(snapshot({a, b, c}));
  // Log counts are cumulative: the two starts of the first snapshot stay two, while the scans go
  // from two to four.
  EXPECT_EQ(count("watch start"), 2);
  EXPECT_TRUE(allRows(database).empty());
  advance(250ms);
  EXPECT_EQ(count("Reconcile project"), 4);
}

TEST_F(SyncerFixture, FoldersThatLeaveOrMoveLoseTheirWatch) {
  send(snapshot({a, b}));
  // B's binding now points elsewhere; its waiting rescan never runs.
  RootURL moved = RootURL::fromFileSystemPath((temporary.path() / "B2").string());
  std::filesystem::create_directories(moved.path());
  // Same registration and template as `b` with another URL, so the syncer has to notice the move
  // by the URL and not by the identifiers.
  auto b2 = projectsFolder(moved, 2);
  send(snapshot({a, b2}));
  EXPECT_EQ(exactly("watch stop " + folderB.path()), 1);
  EXPECT_EQ(exactly("watch start " + moved.path()), 1);
  EXPECT_EQ(syncer->watchedFolders(), (std::vector<RootURL>{folderA, moved}));
  advance(250ms);
  EXPECT_EQ(exactly("Reconcile project 00000000-0000-0000-0000-000000000066 at " + folderB.path()), 0);
  EXPECT_EQ(exactly("Reconcile project 00000000-0000-0000-0000-000000000066 at " + moved.path()), 1);

  insertRow(database, rowDraft(a, "P.peloraproject/"));
  send(snapshot({}));
  // The three stops are B at the move, then A and B2 now. The row goes with no clock step, because
  // the sweep comes with the snapshot.
  EXPECT_EQ(count("watch stop"), 3);
  EXPECT_TRUE(syncer->watchedFolders().empty());
  EXPECT_TRUE(allRows(database).empty());
}

TEST_F(SyncerFixture, BindingStatesMarkUnavailableOrRequestARescan) {
  send(snapshot({a, b, c}));
  advance(250ms);
  // Inserted after the first rescans, which would have removed a's row since its folder holds no
  // package. Binding states do not sweep, so c's row lasts as well.
  insertRow(database, rowDraft(a, "P.peloraproject/"));
  insertRow(database, rowDraft(c, "P.peloraproject/"));

  send(bindingState(a, PathBindingState::Offline{"Disk"}));
  send(bindingState(c, PathBindingState::Offline{"Disk"}));
  // Shares registration 3 with `c`, but its folder was in no snapshot. Of the three states sent,
  // only the one for `a` concerns a watched folder, hence one mark.
  send(bindingState(projectsFolder(RootURL::fromFileSystemPath("/unwatched"), 3), PathBindingState::Unresolvable{}));
  EXPECT_EQ(count("Mark unavailable"), 1);
  for (const auto& row : allRows(database))
    EXPECT_EQ(row.isAvailable, row.key.rootPathRegistrationId != a.pathRegistration.id);
  EXPECT_EQ(syncer->watchedFolders().size(), 2u) << "the watch stays";

  send(bindingState(a, PathBindingState::Open{}));
  send(bindingState(c, PathBindingState::Open{}));
  advance(250ms);
  // Two scans came from the snapshot and one from `a` opening. `c` opening adds none, as it has no
  // folder to scan.
  EXPECT_EQ(count("Reconcile project"), 3);
  EXPECT_EQ(count("watch start"), 2) << "a folder still watched is not watched again";
}

TEST_F(SyncerFixture, AFolderThatComesBackIsWatchedAgain) {
  RootURL later = RootURL::fromFileSystemPath((temporary.path() / "Later").string());
  auto d = projectsFolder(later, 4);
  send(snapshot({d}));
  // The start message is logged for an attempt that fails too. That is why the count below is two:
  // one failed try and one that worked.
  EXPECT_EQ(count("Could not watch " + later.path()), 1);
  std::filesystem::create_directories(later.path());
  send(bindingState(d, PathBindingState::Open{}));
  EXPECT_EQ(exactly("watch start " + later.path()), 2);
  // The folder is watched by now, so a second Open must not start another watch.
  send(bindingState(d, PathBindingState::Open{}));
  EXPECT_EQ(exactly("watch start " + later.path()), 2);
}

// A project open in this process writes its database with every edit; its
// row is refreshed now and then while it is edited, not at each write. (The
// changes are told to the syncer here; files made in the watched folder
// would be told by the watch as well, at times of its own.)
TEST_F(SyncerFixture, AnOpenProjectsOwnWritesRefreshItsRowOnlyNowAndThen) {
  // Both packages are made before the snapshot starts the watch, so creating them is not a change
  // in a watched folder.
  const auto package = testing::makePackage(temporary.path() / "A", "Trip.peloraproject");
  const auto other = testing::makePackage(temporary.path() / "A", "Other.peloraproject");
  const std::string database = (package / "Project.sqlite").string();
  send(snapshot({a}));
  advance(250ms);
  ASSERT_EQ(count("Reconcile project"), 1);
  // Tells the syncer of a change directly and inside the test's context, so that the delay it
  // starts runs on the test clock.
  auto change = [&](const std::string& item) { inContext([&] { syncer->directoryChanged(folderA, item); }); };

  // The database counts as open for as long as this handle is held; resetting it further down ends
  // that.
  auto opened = dependency<OpenProjectDatabasesKey>()->noteOpen(URL::fileURL(database, false));
  // Thirty seconds of edits: the database and its log written every second.
  for (int second = 0; second < 30; ++second) {
    // Even seconds touch the "-wal" file and odd ones the database itself, so both names must be
    // recognised as the open project's own writes.
    change(second % 2 ? database : database + "-wal");
    advance(1s);
  }
  // Takes off the scan made for the snapshot. Changes one second apart would give about thirty
  // scans under the plain 250 ms delay, so two or three shows the slower pace.
  const long whileEdited = count("Reconcile project") - 1;
  EXPECT_GE(whileEdited, 2) << "the row is refreshed while the project is open";
  EXPECT_LE(whileEdited, 3) << "at most one refresh per interval";
  // Twenty quiet seconds let a refresh that is still owed run, which makes `settled` a firm base
  // for the exact counts that follow.
  advance(20s);
  const long settled = count("Reconcile project");
  EXPECT_LE(settled - 1, 4) << "and once more after the last edit at most";

  // Another project's database, and the open one's other files, are changes
  // like any other.
  change((other / "Project.sqlite-wal").string());
  advance(250ms);
  EXPECT_EQ(count("Reconcile project"), settled + 1);
  change((package / "Project.json").string());
  advance(250ms);
  EXPECT_EQ(count("Reconcile project"), settled + 2);

  // Closed, its database's changes count at once again.
  opened.reset();
  change(database + "-wal");
  advance(250ms);
  EXPECT_EQ(count("Reconcile project"), settled + 3);
}

TEST_F(SyncerFixture, StoppingForgetsEveryFolder) {
  send(snapshot({a, b}));
  // The clock has not moved since the snapshot, so both rescans are still waiting here. The ten
  // seconds below show that stopping dropped them.
  syncer->stop();
  EXPECT_FALSE(syncer->isRunning());
  EXPECT_TRUE(syncer->watchedFolders().empty());
  // The prefix must open the message, so the two "watch stop" lines are not counted here.
  EXPECT_EQ(count("stop"), 1);
  EXPECT_EQ(count("watch stop"), 2);
  advance(10s);
  EXPECT_EQ(count("Reconcile project"), 0);
  send(snapshot({a, b}));
  EXPECT_TRUE(syncer->watchedFolders().empty()) << "no further events are consumed";
}

// Releasing a syncer while one of its folders is being scanned: the scan
// keeps the syncer (whose actor its end is handled on) alive until then.
TEST(CatalogSyncer, AScanInFlightKeepsAReleasedSyncerAlive) {
  testing::TemporaryDirectory temporary;
  auto clock = TestClock::make();
  auto tracker = ActivityTracker::make();
  std::atomic<int> scans{0};
  ProjectFilesystemClient files;
  // Sleeping on the test clock holds the scan in flight until the test advances a full second.
  // `scans` is captured by reference and so has to outlive the syncer's work.
  files.discoverProjects = [clock, &scans](const RootURL&) {
    ++scans;
    clock->sleep(1s);
    return std::vector<ProjectLocation>{};
  };
  auto [stream, continuation] = AsyncStream<ProjectConfigurationEvent>::makeStream();
  ProjectConfigurationsObserverClient configurations = ProjectConfigurationsObserverClient::testValue();
  configurations.events = [stream = stream] { return stream; };
  testing::MovableDate date;
  auto syncer = std::make_shared<CatalogSyncer>(
      CatalogReconciler{testing::migratedCatalog(), testing::onMachine("machine-a"), files, date.generator()},
      configurations);
  tracker->run([&] {
    withDependencies([&](DependencyValues& values) { values.set<ContinuousClockKey>(clock); },
                     [&] { syncer->start(); });
  });
  continuation.yield(snapshot({projectsFolder(RootURL::fromFileSystemPath(temporary.path().string()), 1)}));
  tracker->waitUntilIdle();
  clock->advance(250ms);
  tracker->waitUntilIdle();
  // Must hold before going on: with no scan in flight nothing would keep the syncer alive, and the
  // check after the release would mean nothing.
  ASSERT_EQ(scans.load(), 1);

  // A weak pointer observes the lifetime without extending it. After the reset the test owns no
  // reference, so an unexpired pointer means the scan's work holds one.
  std::weak_ptr<CatalogSyncer> released = syncer;
  syncer->stop();
  syncer.reset();
  EXPECT_FALSE(released.expired());
  clock->advance(1s);
  tracker->waitUntilIdle();
  EXPECT_TRUE(released.expired());
  EXPECT_EQ(scans.load(), 1);
  continuation.finish();
}

TEST(CatalogSyncClient, RunStartsTheSyncerUntilCancelled) {
  auto [stream, continuation] = AsyncStream<ProjectConfigurationEvent>::makeStream();
  ProjectConfigurationsObserverClient configurations = ProjectConfigurationsObserverClient::testValue();
  configurations.events = [stream = stream] { return stream; };
  LogCapture logs;
  auto tracker = ActivityTracker::make();
  // The task is created while the overrides are in force, and `client` is built in its capture for
  // the same reason. run() does not return by itself, so the test ends it by cancelling and then
  // waits before it reads the log.
  Task<void> running = tracker->run([&] {
    return withDependencies(
        [&](DependencyValues& values) {
          values.set<ProjectConfigurationsObserverClient>(configurations);
          values.set<CatalogDatabaseKey>(testing::migratedCatalog());
        },
        [] { return Task<void>([client = CatalogSyncClient::liveValue()] { client.run(); }); });
  });
  tracker->waitUntilIdle();
  running.cancel();
  running.wait();
  continuation.finish();
  EXPECT_EQ(logs.messages("PhotoEditor", "CatalogSyncer"), (std::vector<std::string>{"start", "stop"}));

  // Has to be in place before the call, because the test value reports an issue instead of
  // running.
  ExpectedIssues expected("Unimplemented: 'CatalogSyncClient.run'");
  CatalogSyncClient::testValue().run();
}

// Waits, up to ten seconds, for a condition that another thread makes true.
class Signal {
 public:
  void notify() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // count_ only grows, so a notification that came before the wait is not lost, and waitFor(2)
  // means two since construction, not two more. Returns false on timeout.
  bool waitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST(DirectoryObserver, LogsAMoveInsideTheFolderOnce) {
  testing::TemporaryDirectory temporary;
  std::filesystem::create_directories(temporary.path() / "A.peloraproject");
  LogCapture logs;
  Signal changes;
  RootURL root = RootURL::fromFileSystemPath(temporary.path().string());
  // `changes` is declared before the observer, so it outlives the callback that refers to it.
  DirectoryObserver observer(root, [&](const std::optional<std::string>&) { changes.notify(); });
  observer.start();
  std::filesystem::rename(temporary.path() / "A.peloraproject", temporary.path() / "B.peloraproject");
  ASSERT_TRUE(changes.waitFor(1));
  // A further change is awaited before stopping, so that the move messages are not counted right
  // after the first notification.
  std::ofstream(temporary.path() / "sentinel") << "x";
  ASSERT_TRUE(changes.waitFor(2));
  observer.stop();
  auto messages = logs.messages("PhotoEditor", "CatalogSyncer");
  std::string move = "subitem moved " + (temporary.path() / "A.peloraproject").string() + " → " +
                     (temporary.path() / "B.peloraproject").string();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), move), 1);
  EXPECT_EQ(messages.front(), "watch start " + root.path());
  EXPECT_EQ(messages.back(), "watch stop " + root.path());
}

TEST(CatalogSyncer, APackageCreatedInAWatchedFolderGetsItsRow) {
  testing::TemporaryDirectory temporary;
  RootURL root = RootURL::fromFileSystemPath(temporary.path().string());
  Database database = openTemporaryDatabase(catalogDatabaseConfiguration());
  catalogDatabaseMigrator().migrate(database);
  Signal rows;
  std::mutex mutex;
  std::vector<CatalogProject> seen;
  // Jobs run inline on whichever thread delivers a value, so `seen` needs the mutex. The lock is
  // released before notify, and an empty result is stored without waking the test.
  auto token = ValueObservation<std::vector<CatalogProject>>([](Connection& c) {
                 return Select<CatalogProject>::all().fetchAll(c);
               }).start(database, [](std::function<void()> job) { job(); }, [&](const std::vector<CatalogProject>& value) {
                 {
                   std::lock_guard lock(mutex);
                   seen = value;
                 }
                 if (!value.empty()) rows.notify();
               });

  auto [stream, continuation] = AsyncStream<ProjectConfigurationEvent>::makeStream();
  ProjectConfigurationsObserverClient configurations = ProjectConfigurationsObserverClient::testValue();
  configurations.events = [stream = stream] { return stream; };
  auto syncer = std::make_shared<CatalogSyncer>(
      CatalogReconciler{database, testing::onMachine("machine-a"), ProjectFilesystemClient::liveValue(),
                        DateGenerator{[] { return Date::now(); }}},
      configurations);
  // Real time here: the rescan delay actually passes, and the wait below is bounded by the
  // signal's ten seconds.
  withDependencies([](DependencyValues& values) { values.set<ContinuousClockKey>(ContinuousClock::make()); },
                   [&] { syncer->start(); });
  continuation.yield(snapshot({projectsFolder(root, 1)}));
  // The package may appear before or after the watch is up. Either the snapshot's rescan or the
  // watch leads to its row, so the test does not depend on which comes first.
  testing::makePackage(temporary.path(), "Trip.peloraproject");
  EXPECT_TRUE(rows.waitFor(1));
  syncer->stop();
  continuation.finish();
  token.cancel();
  std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].key.packagePath.rawValue(), "Trip.peloraproject/");
}

}  // namespace
}  // namespace pelora
