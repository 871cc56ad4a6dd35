#include <gtest/gtest.h>

#include "Database/DatabaseError.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/TaskPool.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ImportClient/Service/BatchWaits.h"
#include "ImportClient/Service/ImportBatchQueue.h"
#include "ImportClient/Service/WriteRetry.h"
#include "IssueReporting/IssueReporting.h"
#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "Logging/Logger.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportFolder.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/TestSupport.h"
#include "URL/DiskRoom.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using testing::assets;

const RootURL kQueuedWatched = RootURL::fromFileSystemPath("/photos/watched");

ImportPart slowFiles() { return ImportPart{ImportPart::Files{kQueuedWatched, FileScan::folder(), {}}}; }

class ImportBatchQueueTest : public testing::ImportDatabaseTest {
 protected:
  void setUpDependencies(DependencyValues& values) override { values.set<ImageInfoClient>(testing::libraryOf({"a", "b"})); }
  ~ImportBatchQueueTest() override { stop(); }

  void start(std::int64_t limit = std::numeric_limits<std::int64_t>::max()) {
    running = inContext([&] {
      ImportBatchAdder adder(
          std::make_shared<ArrivalFolders>(), events.continuation,
          [this](const ImportRequest& request, std::int64_t id) {
            if (missing.contains(id)) throw ImportBatchNotFoundError(id);
            if (failing) failing(id);
            auto found = partsOf.find(id);
            return found == partsOf.end() ? ImportPart::parts(request, id) : found->second;
          },
          [clock = clock](const ImportPart::Files&, PhotoWriter&) { clock->sleep(10s); });
      queue = std::make_shared<ImportBatchQueue>(1, limit, events.continuation, std::move(adder), nullptr);
      return Task<void>([queue = queue] { queue->run(); });
    });
    settle();
  }
  void stop() {
    if (!running) return;
    running->cancel();
    running->wait();
    running.reset();
  }
  // The `finished` events yielded so far, without waiting for more.
  std::vector<ImportEvent::Finished> finished() {
    events.continuation.yield(ImportEvent::watchedArrivals({}));  // a mark: read up to here
    while (auto event = events.stream.next()) {
      if (auto* done = std::get_if<ImportEvent::Finished>(&event->value)) {
        seen.push_back(*done);
      } else if (auto* refusal = std::get_if<ImportEvent::Refused>(&event->value)) {
        refusals.push_back(*refusal);
      } else if (auto* resumed = std::get_if<ImportEvent::Resumed>(&event->value)) {
        resumes.push_back(resumed->importBatchId);
      } else if (const auto* arrivals = std::get_if<ImportEvent::WatchedArrivals>(&event->value);
                 arrivals && arrivals->images.empty()) {
        break;
      }
    }
    return seen;
  }
  // The `finished` events once there are at least `count`, or what there is
  // after a deadline: an event that follows a write comes from the queue's
  // observation of it, on a worker, some time after the write.
  std::vector<ImportEvent::Finished> finishedAtLeast(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (finished().size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(2ms);
    return seen;
  }
  std::int64_t batchWith(std::vector<ImportPart> parts, std::string status = "notStarted") {
    auto id = insertBatch(status);
    partsOf[id] = std::move(parts);
    return id;
  }
  std::string statusOf(std::int64_t batch) {
    return database.read([&](Connection& c) {
      return c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", batch).value_or("gone");
    });
  }
  void write(const std::string& sql) {
    database.write([&](Connection& c) { c.execute(sql); });
    settle();
  }

  std::string errorOf(std::int64_t batch) {
    return database.read([&](Connection& c) {
      return c.fetchOne<std::optional<std::string>>("SELECT statusError FROM imports WHERE id = ?", batch)
          .value_or(std::nullopt)
          .value_or("none");
    });
  }

  AsyncStream<ImportEvent>::Pair events = AsyncStream<ImportEvent>::makeStream();
  std::shared_ptr<ImportBatchQueue> queue;
  std::vector<ImportEvent::Finished> seen;
  std::vector<ImportEvent::Refused> refusals;  // read with `finished()`
  std::vector<std::int64_t> resumes;           // read with `finished()`
  std::map<std::int64_t, std::vector<ImportPart>> partsOf;
  std::set<std::int64_t> missing;
  std::function<void(std::int64_t)> failing;  // called with the batch whose parts are asked for
  std::optional<Task<void>> running;
};

TEST_F(ImportBatchQueueTest, InterruptedBatchesAreTakenAgainInIdOrderOneAtATime) {
  auto first = batchWith({slowFiles(), assets({"a"})}, "importing");
  auto second = batchWith({assets({"b"})}, "importing");
  start(1);
  EXPECT_EQ(statusOf(first), "importing");
  EXPECT_EQ(statusOf(second), "notStarted") << "the one slot is taken";
  EXPECT_TRUE(finished().empty());
  advance(10s);
  auto done = finished();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].importBatchId, first);
  EXPECT_EQ(done[1].importBatchId, second);
  EXPECT_EQ(statusOf(first), "processing");
  EXPECT_EQ(statusOf(second), "processing");
}

// A batch that fails while the database refuses writes cannot record its
// end at once; it is ended, failed with its cause, as soon as the database
// takes writes again.
TEST_F(ImportBatchQueueTest, AFailureThatCouldNotBeRecordedIsRecordedOnceWritesWorkAgain) {
  const auto batch = batchWith({assets({"a"})});
  // Some of the batch was stored before the disk filled up.
  write("INSERT INTO importItems (importBatchId, contentType, status) VALUES (" + std::to_string(batch) +
        ", 'public.jpeg', 'processed')");
  // The database refuses to record the batch's end while the trigger stands.
  write("CREATE TRIGGER refuseFailedEnds BEFORE UPDATE OF status ON imports WHEN NEW.status = 'failed' "
        "BEGIN SELECT RAISE(ABORT, 'no room to record the end'); END");
  failing = [](std::int64_t) { throw DatabaseError(10, "disk I/O error"); };
  {
    ExpectedIssues refused("no room to record the end");
    start();
    const auto done = finishedAtLeast(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, ImportBatchOutcome::failed());
  }
  EXPECT_EQ(statusOf(batch), "importing");

  write("DROP TRIGGER refuseFailedEnds");
  insertBatch("completed");  // a commit touching the batches: the queue looks again
  // The queue's loops run on their own tasks: give them until a deadline.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (statusOf(batch) != "failed" && std::chrono::steady_clock::now() < deadline) {
    advance(ImportBatchQueue::completionPause);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(statusOf(batch), "failed");
  EXPECT_EQ(database.read([&](Connection& c) {
              return c.fetchOne<std::string>("SELECT statusError FROM imports WHERE id = ?", batch).value_or("");
            }),
            "The project could not be saved: disk I/O error.");
}

// Once room is freed outside the program nothing else need commit: the
// queue tries the refused write again by itself, a while later.
TEST_F(ImportBatchQueueTest, AFailureThatCouldNotBeRecordedIsRecordedByTheRetryWithoutAnotherCommit) {
  const auto batch = batchWith({assets({"a"})});
  write("INSERT INTO importItems (importBatchId, contentType, status) VALUES (" + std::to_string(batch) +
        ", 'public.jpeg', 'processed')");
  write("CREATE TRIGGER refuseFailedEnds BEFORE UPDATE OF status ON imports WHEN NEW.status = 'failed' "
        "BEGIN SELECT RAISE(ABORT, 'no room to record the end'); END");
  failing = [](std::int64_t) { throw DatabaseError(10, "disk I/O error"); };
  ExpectedIssues refused("no room to record the end");
  start();
  ASSERT_EQ(finishedAtLeast(1).size(), 1u);
  EXPECT_EQ(statusOf(batch), "importing");
  advance(WriteRetry::pause);
  EXPECT_EQ(statusOf(batch), "importing") << "tried again while the database still refuses";

  write("DROP TRIGGER refuseFailedEnds");
  advance(WriteRetry::pause);
  EXPECT_EQ(statusOf(batch), "failed");
  EXPECT_EQ(database.read([&](Connection& c) {
              return c.fetchOne<std::string>("SELECT statusError FROM imports WHERE id = ?", batch).value_or("");
            }),
            "The project could not be saved: disk I/O error.");
}

// The start's reset of an interrupted batch and the taking up of waiting
// ones, refused, are done by the retry once the database takes them.
TEST_F(ImportBatchQueueTest, ARefusedResetAndRefusedTakesAreTriedAgainWithoutAnotherCommit) {
  const auto interrupted = batchWith({assets({"a"})}, "importing");
  const auto waiting = batchWith({assets({"b"})});
  write("CREATE TRIGGER refuseAll BEFORE UPDATE ON imports "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  ExpectedIssues refused("database or disk is full");
  start();
  EXPECT_EQ(statusOf(interrupted), "importing");
  EXPECT_EQ(statusOf(waiting), "notStarted");
  EXPECT_GE(refused.matched(), 2) << "the reset and the take";

  write("DROP TRIGGER refuseAll");
  advance(WriteRetry::pause);
  const auto done = finishedAtLeast(2);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(statusOf(interrupted), "processing");
  EXPECT_EQ(statusOf(waiting), "processing");
}

// The system refuses, for a while, what adding a batch needs (here ExifTool's
// process): no fault of the batch. It is neither failed nor finished but
// waits with the reason in words, told once, and is taken up again when a
// pause ends (5 s, then 10 s, growing), at once when asked, and for good
// once the system allows it.
TEST_F(ImportBatchQueueTest, ABatchTheSystemRefusedWaitsWithItsReasonAndIsTakenUpAgainUntilItGoesOn) {
  const auto batch = batchWith({assets({"a"})});
  // Shared with the queue's tasks, which outlive the test's body.
  auto asked = std::make_shared<std::atomic<int>>(0);
  auto refusing = std::make_shared<std::atomic<bool>>(true);
  failing = [asked, refusing](std::int64_t) {
    ++*asked;
    if (*refusing)
      throw SystemRefusalError(EAGAIN, "The system refused to start /usr/bin/perl for now",
                               SystemRefusalError::Refused::helperProgram);
  };
  const std::string reason = "The system refused to start a helper program.";
  start();
  EXPECT_EQ(*asked, 1);
  EXPECT_EQ(statusOf(batch), "notStarted");
  EXPECT_EQ(errorOf(batch), reason);
  EXPECT_TRUE(finished().empty()) << "it did not finish";
  EXPECT_EQ(refusals, (std::vector<ImportEvent::Refused>{{batch, reason}}));

  advance(RefusedBatches::firstPause - 1ms);
  EXPECT_EQ(*asked, 1) << "held while the pause lasts";
  advance(1ms);
  EXPECT_EQ(*asked, 2) << "taken up again when it ends";
  EXPECT_EQ(errorOf(batch), reason) << "and refused again";
  advance(RefusedBatches::firstPause);
  EXPECT_EQ(*asked, 2) << "the next pause is longer";
  advance(RefusedBatches::firstPause);
  EXPECT_EQ(*asked, 3);

  EXPECT_TRUE(queue->refused()->release(batch));  // "Try Again"
  settle();
  EXPECT_EQ(*asked, 4) << "taken up at once when asked";
  EXPECT_TRUE(finished().empty());
  EXPECT_EQ(refusals.size(), 1u) << "told once";

  *refusing = false;
  advance(RefusedBatches::longestPause);
  EXPECT_EQ(*asked, 5);
  const auto done = finished();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, ImportBatchOutcome::completed(ImportBatchFinish::reported({1, 0, 0})));
  EXPECT_EQ(statusOf(batch), "processing");
  EXPECT_EQ(errorOf(batch), "none");
  EXPECT_FALSE(queue->refused()->release(batch)) << "no longer waiting";
}

// The disk holding the project has no room for what adding a batch writes:
// no fault of its files. It is neither failed nor finished but waits with
// the reason, and so does every other batch of the project, each told once;
// taken up again after its pause while the disk stays full, nothing more is
// told. Once the disk takes the photos of one, both go on, the other at
// once rather than after its pause, and each is told so.
TEST_F(ImportBatchQueueTest, BatchesThatFindTheDiskFullWaitWithTheReasonAndGoOnOnceThereIsRoom) {
  const auto first = batchWith({assets({"a"})});
  const auto second = batchWith({assets({"b"})});
  auto full = std::make_shared<std::atomic<bool>>(true);
  auto asked = std::make_shared<std::atomic<int>>(0);
  failing = [full, asked](std::int64_t) {
    ++*asked;
    if (*full) throw PhotoWriterCommitError(std::make_exception_ptr(DatabaseError(13, "database or disk is full")));
  };
  const std::string reason = BatchWaits::fullDiskReason(database);
  EXPECT_EQ(reason, "The disk holding the project is full.");
  start(1);
  EXPECT_TRUE(finished().empty()) << "none failed, none finished";
  EXPECT_EQ(statusOf(first), "notStarted");
  EXPECT_EQ(errorOf(first), reason);
  EXPECT_EQ(refusals, (std::vector<ImportEvent::Refused>{{first, reason}, {second, reason}}));

  advance(RefusedBatches::firstPause);
  const int askedWhileFull = *asked;
  EXPECT_GE(askedWhileFull, 2) << "each taken up while the disk is still full";
  EXPECT_EQ(refusals.size(), 2u) << "told once";
  EXPECT_TRUE(finished().empty());

  // Room again; "Try Again" on the first alone, with no time passing.
  *full = false;
  EXPECT_TRUE(queue->refused()->release(first));
  settle();
  const auto done = finishedAtLeast(2);
  ASSERT_EQ(done.size(), 2u);
  for (const auto& finish : done)
    EXPECT_EQ(finish.outcome, ImportBatchOutcome::completed(ImportBatchFinish::reported({1, 0, 0})));
  EXPECT_EQ(*asked, askedWhileFull + 2) << "the second taken up with the room the first found, not after a pause";
  EXPECT_EQ(std::set<std::int64_t>(resumes.begin(), resumes.end()), (std::set<std::int64_t>{first, second}));
  EXPECT_EQ(statusOf(first), "processing");
  EXPECT_EQ(errorOf(second), "none");
}

// The reason names the project by its package, whether its file is the
// database's own or attached to a session's scratch database, as an open
// project's is.
TEST(BatchWaitsReason, TheDiskIsNamedByTheProjectItHolds) {
  testing::TemporaryDirectory scratch;
  const auto package = scratch.path() / "Trip.peloraproject";
  std::filesystem::create_directories(package);
  const std::string file = (package / "Project.sqlite").string();
  Database::openSingle(file).write([](Connection& c) { c.execute("CREATE TABLE t (x)"); });
  EXPECT_EQ(BatchWaits::fullDiskReason(Database::openSingle(file)), "The disk holding “Trip” is full.");
  const Database session = Database::openSingle((scratch.path() / "host.sqlite").string());
  session.attach(file, "project");
  EXPECT_EQ(BatchWaits::fullDiskReason(session), "The disk holding “Trip” is full.");
  EXPECT_EQ(BatchWaits::fullDiskReason(Database::inMemory()), "The disk holding the project is full.");
  // Either is told apart from the system's refusals, which end by themselves.
  EXPECT_TRUE(isFullDiskReason(BatchWaits::fullDiskReason(session)));
  EXPECT_TRUE(isFullDiskReason(BatchWaits::fullDiskReason(Database::inMemory())));
  EXPECT_FALSE(isFullDiskReason("The system refused to start a helper program."));
}

// A full disk that takes a small write in its last few bytes has no room
// yet: the batches waiting for room are not told they go on (nor is the
// batch whose photos found those bytes), lest each write that fits and the
// next that does not tell them so in turn; once the disk has room, each is
// told it goes on, once, and the batches held for room are let go.
TEST(BatchWaitsRoom, BatchesWaitingForRoomGoOnOnlyOnceTheDiskHasRoom) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  testing::ScratchVolume disk(24 << 20);
  const auto package = disk.path() / "Trip.peloraproject";
  std::filesystem::create_directories(package);
  const Database project = Database::openSingle((package / "Project.sqlite").string());
  project.write([](Connection& c) {
    c.execute("CREATE TABLE imports (id INTEGER PRIMARY KEY, projectId INTEGER, status TEXT)");
    c.execute("INSERT INTO imports (projectId, status) VALUES (1, 'importing'), (1, 'processing')");
  });
  auto [stream, continuation] = AsyncStream<ImportEvent>::makeStream();
  const auto told = [&stream = stream, &continuation = continuation] {
    continuation.yield(ImportEvent::watchedArrivals({}));  // a mark: read up to here
    std::vector<ImportEvent> events;
    while (auto event = stream.next()) {
      if (*event == ImportEvent::watchedArrivals({})) break;
      events.push_back(std::move(*event));
    }
    return events;
  };
  BatchWaits waits(continuation, project, 1);
  int rooms = 0;
  waits.onRoom([&rooms] { ++rooms; });
  const std::string reason = "The disk holding “Trip” is full.";
  {
    std::ofstream ballast(disk.path() / "ballast", std::ios::binary);
    const std::string block(4096, 'x');
    const auto free = [&] { return diskRoom(disk.path().string()).value_or(DiskRoom{}).available; };
    while (free() > (64 << 10) && ballast.write(block.data(), static_cast<std::streamsize>(block.size())))
      ballast.flush();
  }
  waits.diskFull();
  EXPECT_EQ(told(), (std::vector<ImportEvent>{ImportEvent::refused(1, reason), ImportEvent::refused(2, reason)}));
  waits.wrote();
  waits.resumed(1);
  EXPECT_TRUE(told().empty()) << "a few bytes are no room";
  EXPECT_TRUE(waits.waitsForRoom());
  EXPECT_EQ(rooms, 0);

  std::filesystem::remove(disk.path() / "ballast");
  waits.wrote();
  waits.resumed(1);
  waits.wrote();
  EXPECT_EQ(told(), (std::vector<ImportEvent>{ImportEvent::resumed(1), ImportEvent::resumed(2)}));
  EXPECT_FALSE(waits.waitsForRoom());
  EXPECT_EQ(rooms, 1);
}

// A full disk may refuse the write that puts a batch back to waiting too:
// the batch is left `importing` in the database, and the next take stores
// the postponement and takes the batch up again.
TEST_F(ImportBatchQueueTest, APostponementTheDatabaseRefusedIsStoredWithTheNextTake) {
  const auto batch = batchWith({assets({"a"})});
  auto full = std::make_shared<std::atomic<bool>>(true);
  failing = [full](std::int64_t) {
    if (full->exchange(false)) throw DatabaseError(13, "database or disk is full");
  };
  write("CREATE TRIGGER refusePostponing BEFORE UPDATE OF status ON imports WHEN NEW.status = 'notStarted' "
        "BEGIN SELECT RAISE(ABORT, 'no room to postpone'); END");
  {
    ExpectedIssues refused("no room to postpone");
    start();
    EXPECT_EQ(statusOf(batch), "importing");
    EXPECT_TRUE(finished().empty());
    EXPECT_EQ(refusals, (std::vector<ImportEvent::Refused>{{batch, "The disk holding the project is full."}}))
        << "told though the database could not store it";
  }
  write("DROP TRIGGER refusePostponing");
  advance(RefusedBatches::firstPause);
  const auto done = finishedAtLeast(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, ImportBatchOutcome::completed(ImportBatchFinish::reported({1, 0, 0})));
  EXPECT_EQ(statusOf(batch), "processing");
}

// A batch completes once its items are processed or failed, or deferred
// with their file gone; an item deferred while its folder's volume is
// offline holds its batch back until the folder is no longer offline (its
// file then found gone, or processed again). A folder that comes back is a
// commit the queue looks again at, half a second later.
TEST_F(ImportBatchQueueTest, ProcessedBatchesComplete) {
  auto done = insertBatch("processing"), deferred = insertBatch("processing"), gone = insertBatch("processing"),
       failed = insertBatch("processing");
  const auto folder = database.write([](Connection& c) {
    const auto id = insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath("/media/me/Card")});
    c.execute("INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (?, 'Card')", id);
    return id;
  });
  const auto item = [&](std::int64_t batch, const std::string& status, std::optional<std::int64_t> in) {
    database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status) "
                "VALUES (?, ?, 'a.jpg', 'public.jpeg', ?)",
                batch, in, status);
    });
  };
  item(done, "processed", std::nullopt);
  item(deferred, "processingDeferred", folder);
  item(gone, "processingDeferred", std::nullopt);
  item(failed, "processingDeferred", folder);
  start();
  EXPECT_EQ(statusOf(done), "completed");
  EXPECT_EQ(statusOf(gone), "completed") << "its file is gone: the item ends as missing";
  EXPECT_EQ(statusOf(deferred), "processing") << "an item deferred on an offline volume holds its batch back";
  write("UPDATE importItems SET status = 'processingFailed' WHERE importBatchId = " + std::to_string(failed));
  EXPECT_EQ(statusOf(failed), "processing") << "checks wait 0.5 s";
  advance(500ms);
  EXPECT_EQ(statusOf(failed), "completed");
  EXPECT_EQ(statusOf(deferred), "processing");
  write("DELETE FROM offlineImportFolders");
  advance(500ms);
  EXPECT_EQ(statusOf(deferred), "completed") << "the folder is back and the file is not";
}

TEST_F(ImportBatchQueueTest, NothingReadableAndVanishedBatches) {
  LogCapture logs;
  auto unreadable = batchWith({assets({"unknown"})});
  auto vanished = batchWith({assets({"a"})});
  missing.insert(vanished);
  database.write([](Connection& c) {
    insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = kQueuedWatched, .watch = FolderWatch::active});
  });
  start();
  auto done = finished();
  std::map<std::int64_t, ImportBatchOutcome> outcomes;
  for (const auto& event : done) outcomes.emplace(event.importBatchId, event.outcome);
  EXPECT_EQ(outcomes.at(unreadable), ImportBatchOutcome::nothingReadable());
  EXPECT_EQ(outcomes.at(vanished), ImportBatchOutcome::cancelled());
  EXPECT_EQ(statusOf(unreadable), "gone");
  EXPECT_EQ(statusOf(vanished), "importing") << "a vanished batch is not written";
  auto lines = logs.messages("PhotoEditor", "Importing");
  auto failedLines = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("ImportBatch ") && line.find(" failed: ") != std::string::npos;
  });
  EXPECT_EQ(failedLines, 1);

  // The watch plan started a batch for the watched folder; its scan finds
  // nothing readable: it stays failed and its folder is paused.
  auto watched = database.read([](Connection& c) {
    return *c.fetchOne<std::int64_t>(R"(SELECT id FROM imports WHERE json_type(request, '$.watchedFolder') IS NOT NULL)");
  });
  EXPECT_EQ(statusOf(watched), "importing");
  partsOf.clear();
  stop();
  partsOf[watched] = {assets({"unknown"})};
  start();
  EXPECT_EQ(statusOf(watched), "failed");
  EXPECT_EQ(count("SELECT count(*) FROM importFolders WHERE watch = 'paused'"), 1);
}

TEST_F(ImportBatchQueueTest, APlanThatEndsABatchBeingAddedCancelsItFirst) {
  database.write([](Connection& c) {
    insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = kQueuedWatched, .watch = FolderWatch::active});
  });
  start();
  auto watched = database.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT id FROM imports"); });
  EXPECT_EQ(statusOf(watched), "importing") << "its watched scan is running";
  write("UPDATE importFolders SET watch = NULL");
  auto done = finishedAtLeast(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, ImportBatchOutcome::cancelled());
  EXPECT_EQ(statusOf(watched), "completed");
  EXPECT_EQ(count("SELECT count(*) FROM imports"), 1) << "nothing new started";
}

// The retry waits for a refusal without a thread, wakes its queue a pause
// after each one, and ends with its cancellation. It runs in a copy of the
// test process: the pool's count of blocked threads is shared, and work
// earlier tests left (ExifTool's idle timer sleeps for a minute) would
// change it between the looks.
TEST(WriteRetryDeathTest, AFollowerWaitsForRefusalsWithoutAThreadAndWakesAPauseAfterEach) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(120);  // a hang fails the test
        const auto fail = [](const char* what) {
          std::fprintf(stderr, "%s\n", what);
          std::_Exit(1);
        };
        auto clock = TestClock::make();
        DependencyValues values;
        values.set<ContinuousClockKey>(std::static_pointer_cast<Clock>(clock));
        withDependencies(std::move(values), [&] {
          const WriteRetry retry;
          auto tracker = ActivityTracker::make();
          std::atomic<int> wakes = 0;
          if (!TaskPool::shared().waitUntilQuiet(30s)) fail("the pool does not go quiet");
          const std::size_t blockedBefore = TaskPool::shared().statistics().blocked;
          const Task<void> following = tracker->run([&] { return retry.follow([&] { ++wakes; }); });
          tracker->waitUntilIdle();
          if (TaskPool::shared().statistics().blocked != blockedBefore) fail("the follower holds a thread");
          retry.refused();
          clock->waitForSleepers(1);
          clock->advance(WriteRetry::pause - std::chrono::milliseconds(1));
          tracker->waitUntilIdle();
          if (wakes != 0) fail("woken before the pause ended");
          clock->advance(std::chrono::milliseconds(1));
          tracker->waitUntilIdle();
          if (wakes != 1) fail("not woken once at the pause's end");
          if (TaskPool::shared().statistics().blocked != blockedBefore) fail("the follower holds a thread after a wake");
          following.cancel();
          following.wait();
          if (following.error() != nullptr) fail("the follower's cancellation is an error");
        });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pelora
