/*
 * Checks how an ImportBatchAdder turns the parts of one batch into an outcome, stored rows, events
 * and log lines. The first fixture maps batch ids to hand-made parts, runs a new adder on the
 * calling thread for each add, and then reads the import database and the event stream to see what
 * was left behind. Its file scans throw on purpose, so failed parts can be mixed with readable
 * assets. The second fixture runs two batches as tasks on one adder and holds the first inside its
 * scan, which shows whether the second waits. There the batches and their parts must be set up
 * before the tasks start, since the tasks read the same map.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "ImportClient/Service/ImportBatchAdder.h"
#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "Logging/Logger.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/ProjectGroup.h"

namespace pelora {
namespace {

using testing::assets;

const RootURL kWatched = RootURL::fromFileSystemPath("/photos/watched");

class ImportBatchAdderTest : public testing::ImportDatabaseTest {
 protected:
  // The library knows only these names, so a part asking for "unknown" yields nothing readable.
  void setUpDependencies(DependencyValues& values) override {
    values.set<ImageInfoClient>(testing::libraryOf({"a", "b", "c", "huge"}));
  }

  // Builds a fresh adder for each call, which therefore picks up the current `events` pair and the
  // current `partsOf`. A batch without an entry in `partsOf` gets the parts its own request
  // produces, which is how the unsupported request reaches the real code.
  ImportBatchOutcome add(std::int64_t batch) {
    return inContext([&] {
      ImportBatchAdder adder(
          arrivals, events.continuation,
          [this](const ImportRequest& request, std::int64_t id) {
            auto found = partsOf.find(id);
            return found == partsOf.end() ? ImportPart::parts(request, id) : found->second;
          },
          [this](const ImportPart::Files&, PhotoWriter&) {
            // Counted before the throw, so a test can tell a scan that ran and failed from one
            // that never ran.
            ++filesRuns;
            throw std::runtime_error("the folder is gone");
          });
      return adder.add(batch);
    });
  }
  // Drains what was yielded since the last call. The stream is finished first because the loop
  // ends only when `next()` returns empty. A finished stream is of no further use, so a new pair
  // replaces it, and only adders built after that yield into the new one.
  std::vector<ImportEvent> takeEvents() {
    events.continuation.finish();
    std::vector<ImportEvent> all;
    while (auto event = events.stream.next()) all.push_back(*event);
    events = AsyncStream<ImportEvent>::makeStream();
    return all;
  }
  std::int64_t group(std::optional<ProjectGroupOrigin> origin = std::nullopt) {
    return database.write([&](Connection& c) {
      return insert(c, ProjectGroup::Draft{.projectId = 1, .name = "Trip", .origin = origin});
    });
  }
  std::int64_t batchWith(std::vector<ImportPart> parts, std::optional<std::int64_t> groupId = std::nullopt,
                         std::string status = "importing") {
    auto id = insertBatch(status, groupId);
    partsOf[id] = std::move(parts);
    return id;
  }
  // Returns "gone" when the row no longer exists, which is how the tests see that a batch was
  // removed.
  std::string statusOf(std::int64_t batch) {
    return database.read([&](Connection& c) {
      return c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", batch).value_or("gone");
    });
  }

  std::shared_ptr<ArrivalFolders> arrivals = std::make_shared<ArrivalFolders>();
  AsyncStream<ImportEvent>::Pair events = AsyncStream<ImportEvent>::makeStream();
  // Looked up when an adder runs, so a test may change a batch's parts between two runs of the
  // same id.
  std::map<std::int64_t, std::vector<ImportPart>> partsOf;
  int filesRuns = 0;
};

TEST_F(ImportBatchAdderTest, AMissingBatchOrAnUnsupportedRequestEndsBeforeAnyPart) {
  EXPECT_THROW(add(99), ImportBatchNotFoundError);
  auto watch = database.write([](Connection& c) {
    return insert(c, ImportBatch::Draft{.projectId = 1, .status = ImportBatchStatus::importing,
                                        .request = TransferWatchRequest{.runId = UUID::fromInteger(1)}});
  });
  // This batch has no entry in `partsOf`, so its parts are asked of the transfer watch request
  // itself.
  EXPECT_THROW(add(watch), UnsupportedImportRequestError);
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(statusOf(watch), "importing");
}

TEST_F(ImportBatchAdderTest, ABatchOfNewPhotosReportsItsFirstPhotoAndMovesToProcessing) {
  auto batch = batchWith({assets({"a", "b"})});
  auto outcome = add(batch);
  EXPECT_EQ(outcome, ImportBatchOutcome::completed(ImportBatchFinish::reported({2, 0, 0})));
  auto events = takeEvents();
  ASSERT_EQ(events.size(), 1u);
  const auto& first = std::get<ImportEvent::FirstPhoto>(events[0].value);
  EXPECT_EQ(first.importBatchId, batch);
  EXPECT_FALSE(first.groupHadPhotos);
  EXPECT_EQ(statusOf(batch), "processing");
  EXPECT_EQ(count("SELECT foundItemsCount FROM imports WHERE id = " + std::to_string(batch)), 2);

  // A re-run finds its items: quiet, no first photo, counts kept.
  database.write([&](Connection& c) { c.execute("UPDATE imports SET status = 'importing' WHERE id = ?", batch); });
  // Two of the three are already stored by the first run, so the outcome is {1, 2, 0}: "c" is new,
  // "a" and "b" are found again. The stored count below stays at 2 even so.
  partsOf[batch] = {assets({"a", "b", "c"})};
  EXPECT_EQ(add(batch), ImportBatchOutcome::completed(ImportBatchFinish::quiet({1, 2, 0})));
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(count("SELECT foundItemsCount FROM imports WHERE id = " + std::to_string(batch)), 2);
}

TEST_F(ImportBatchAdderTest, EmptyPartsAndOnlyStoredPhotosEndTheBatch) {
  auto empty = batchWith({});
  EXPECT_EQ(add(empty), ImportBatchOutcome::completed(ImportBatchFinish::removed({})));
  EXPECT_EQ(statusOf(empty), "gone");

  // Stores "a" and "b" first, so the next batch brings nothing new. That batch is removed, yet
  // both stored photos are filed in its group, and the outcome carries their number and the
  // group's name.
  add(batchWith({assets({"a", "b"})}));
  auto userGroup = group();
  auto again = batchWith({assets({"a", "b"})}, userGroup);
  EXPECT_EQ(add(again), ImportBatchOutcome::completed(ImportBatchFinish::removed({0, 2, 0}), FiledPhotos{2, "Trip"}));
  EXPECT_EQ(count("SELECT count(*) FROM projectGroupsItems WHERE projectGroupId = " + std::to_string(userGroup)), 2);
}

TEST_F(ImportBatchAdderTest, TheGroupHadPhotosOnlyWhenOthersBroughtThem) {
  auto trip = group(ProjectGroupOrigin::importBatch);
  auto earlier = batchWith({assets({"a"})}, trip);
  add(earlier);
  // Puts the finished batch back to waiting, so that the group's photo belongs to a batch that has
  // not had its turn.
  database.write([&](Connection& c) { c.execute("UPDATE imports SET status = 'notStarted' WHERE id = ?", earlier); });
  database.write([&](Connection& c) {
    // Files every stored photo in the group whether or not the import already did; OR IGNORE skips
    // the rows that exist.
    c.execute("INSERT OR IGNORE INTO projectGroupsItems (projectGroupId, projectItemId) SELECT ?, id FROM projectItems", trip);
  });
  // Discards the first batch's own event, so that the single event expected below can only come
  // from the next one.
  takeEvents();
  add(batchWith({assets({"b"})}, trip));
  auto events = takeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(std::get<ImportEvent::FirstPhoto>(events[0].value).groupHadPhotos)
      << "the group's photo came from a batch still waiting";

  database.write([&](Connection& c) { c.execute("UPDATE imports SET status = 'completed' WHERE id = ?", earlier); });
  add(batchWith({assets({"c"})}, trip));
  // The local `events` hides the fixture's member of that name; `takeEvents` still drains and
  // replaces the member.
  events = takeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::get<ImportEvent::FirstPhoto>(events[0].value).groupHadPhotos);
}

TEST_F(ImportBatchAdderTest, AWatchedBatchWithAFailedPartThatImportedPhotosCompletesAndPausesItsFolder) {
  LogCapture logs;
  // The folder row must have the same root as the batch's request, since the failed scan is
  // expected to pause this very folder.
  database.write([](Connection& c) {
    insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = kWatched, .watch = FolderWatch::active});
  });
  auto batch = database.write([&](Connection& c) {
    return insert(c, ImportBatch::Draft{.projectId = 1, .status = ImportBatchStatus::importing,
                                        .request = WatchedFolderRequest{kWatched}});
  });
  // The failing part comes first, so the photo from the second part shows that the adder goes on
  // after a failure.
  partsOf[batch] = {testing::watchedFiles(kWatched), assets({"a"})};
  EXPECT_EQ(add(batch), ImportBatchOutcome::completed(ImportBatchFinish::reported({1, 0, 0}), std::nullopt, 1));
  EXPECT_EQ(filesRuns, 1);
  EXPECT_EQ(count("SELECT count(*) FROM importFolders WHERE watch = 'paused'"), 1);
  auto lines = logs.messages("PhotoEditor", "Importing");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "ImportBatch " + std::to_string(batch) + " root " + kWatched.path() + " failed: the folder is gone"),
            lines.end());
}

TEST_F(ImportBatchAdderTest, FailuresThatLeaveTheBatchEmpty) {
  auto failed = batchWith({testing::watchedFiles(kWatched)});
  // The inner handler checks the message and rethrows, so that EXPECT_THROW can still check the
  // type. With no other part to bring photos, the scan's own error leaves `add` unchanged.
  EXPECT_THROW(
      try { add(failed); } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the folder is gone");
        throw;
      },
      std::runtime_error);
  EXPECT_EQ(statusOf(failed), "importing") << "nothing of the finishing write";
  EXPECT_THROW(add(batchWith({assets({"unknown"})})), ImportBatchFoundNothingReadableError);
}

TEST_F(ImportBatchAdderTest, AFailedCommitEndsTheRunWithIt) {
  auto batch = batchWith({assets({"huge", "a"})});
  database.writeWithoutTransaction([](Connection& c) {
    auto pages = *c.fetchOne<std::int64_t>("PRAGMA page_count");
    c.fetchOne<std::int64_t>("PRAGMA max_page_count = " + std::to_string(pages));
  });
  EXPECT_THROW(add(batch), PhotoWriterCommitError);
  EXPECT_EQ(statusOf(batch), "importing") << "no finishing write";
  // "a" is not stored either: the failed commit leaves no item of the batch behind.
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), 0);
}

// One adder's batches whose scans cover one folder, one root at or below the
// other, are scanned one after the other: the second waits (and can be
// stopped while it waits) until the first's adding has ended. Other folders,
// watched folders and transfer runs do not wait.
class OverlappingScansTest : public ImportBatchAdderTest {
 protected:
  // Shared by the test and the scans on their tasks. The mutex guards the flags and `ran`; `first`
  // is set without it, and so must be set before any task starts.
  struct Scans {
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t first = 0;  // the batch whose scan waits
    bool firstEntered = false, firstReleased = false, firstEnded = false;
    std::vector<std::string> ran;  // roots of the parts run, "(after the first)" marking those after it ended
  };
  // The scan of the first batch waits until released; every other part finds nothing.
  ImportBatchAdder::FilesSource source() {
    // Copies the shared pointer, so an adder keeps the state it was built with even after the test
    // puts a new one in `scans`.
    return [scans = scans](const ImportPart::Files& part, PhotoWriter& writer) {
      std::unique_lock lock(scans->mutex);
      if (writer.importBatchId() == scans->first) {
        scans->firstEntered = true;
        scans->changed.notify_all();
        // The wait gives up the mutex, so other scans can record themselves meanwhile. After two
        // minutes it goes on unreleased, so a broken test ends instead of hanging.
        scans->changed.wait_for(lock, std::chrono::minutes(2), [&] { return scans->firstReleased; });
        scans->firstEnded = true;
        return;
      }
      scans->ran.push_back(part.root.path() + (scans->firstEnded ? " (after the first)" : ""));
    };
  }
  void releaseFirst() {
    std::lock_guard lock(scans->mutex);
    scans->firstReleased = true;
    scans->changed.notify_all();
  }
  std::vector<std::string> ran() {
    std::lock_guard lock(scans->mutex);
    return scans->ran;
  }
  // An adder whose batches' parts are those given to `batchWith`.
  ImportBatchAdder adder() {
    // The adder keeps a pointer to the fixture's map and must not outlive it. `at` throws for a
    // batch that was not given parts.
    return inContext([&] {
      return ImportBatchAdder(
          arrivals, events.continuation,
          [parts = &partsOf](const ImportRequest&, std::int64_t id) { return parts->at(id); }, source());
    });
  }
  // Each task holds its own copy of the adder, so the waiting tested here has to work between
  // copies.
  Task<ImportBatchOutcome> adding(const ImportBatchAdder& adder, std::int64_t batch) {
    return inContext([&] { return Task<ImportBatchOutcome>([adder, batch] { return adder.add(batch); }); });
  }

  static inline const RootURL kTrip = RootURL::fromFileSystemPath("/photos/trip");
  std::shared_ptr<Scans> scans = std::make_shared<Scans>();
};

TEST_F(OverlappingScansTest, ABatchWaitsWhileAnotherScansAFolderAtAboveOrBelowItsOwn) {
  using Files = ImportPart::Files;
  struct Case {
    const char* name;
    ImportPart part;
    bool waits;
  };
  const RootURL day = RootURL::fromFileSystemPath("/photos/trip/day 1");
  const auto picked = FileScan::picked({URL::fileURL("/photos/trip/day 1/a.jpg")});
  // "/photos/trips" begins with the text "/photos/trip" but is a folder beside it, so roots must
  // be compared by whole path components. The last two cases have the same root as the first batch
  // and differ only in the kind of scan.
  for (const auto& c : {
           Case{"the same folder", {Files{kTrip, FileScan::folder(), {}}}, true},
           Case{"the folder above", {Files{RootURL::fromFileSystemPath("/photos"), FileScan::folder(), {}}}, true},
           Case{"files picked below", {Files{day, picked, {}}}, true},
           Case{"a folder beside it", {Files{RootURL::fromFileSystemPath("/photos/trips"), FileScan::folder(), {}}}, false},
           Case{"a watched folder", {Files{kTrip, FileScan::watchedFolder(), {}}}, false},
           Case{"a transfer run", {Files{kTrip, FileScan::transferRun(UUID::fromInteger(1)), {}}}, false},
       }) {
    SCOPED_TRACE(c.name);
    // Fresh flags for each case, replaced before `adder()` is called because the adder captures
    // the pointer then.
    scans = std::make_shared<Scans>();
    LogCapture log;
    const auto adder = this->adder();
    const auto first = scans->first = batchWith({ImportPart{Files{kTrip, FileScan::folder(), {}}}});
    // Added before the first task starts, because inserting into `partsOf` while a task reads it
    // would be a data race.
    const auto second = batchWith({c.part});
    auto firstAdding = adding(adder, first);
    {
      std::unique_lock lock(scans->mutex);
      // The second batch starts only once the first is inside its scan; otherwise it might scan
      // first and have nothing to wait for.
      ASSERT_TRUE(scans->changed.wait_for(lock, std::chrono::minutes(2), [&] { return scans->firstEntered; }));
    }
    auto secondAdding = adding(adder, second);
    const std::string root = std::get<Files>(c.part.value).root.path();
    if (c.waits) {
      // The log line shows that the second batch has reached its wait. Without it, an empty `ran`
      // could just mean that its task had not begun.
      ASSERT_TRUE(testing::importingLogged(
          log, "ImportBatch " + std::to_string(second) + " waits for the scan of /photos/trip to end"));
      EXPECT_TRUE(ran().empty());
      releaseFirst();
      secondAdding.value();
      EXPECT_EQ(ran(), std::vector<std::string>{root + " (after the first)"});
    } else {
      // Returns while the first is still held, which shows there was no wait. Had there been one,
      // the root would carry the "(after the first)" mark.
      secondAdding.value();
      EXPECT_EQ(ran(), std::vector<std::string>{root}) << "while the first still scans";
      releaseFirst();
    }
    // Joins the first task before the next case and rethrows any error it ended with.
    firstAdding.value();
  }
}

TEST_F(OverlappingScansTest, ABatchStoppedWhileItWaitsEndsCancelledAndTheOtherGoesOn) {
  LogCapture log;
  const auto adder = this->adder();
  const auto first = scans->first = batchWith({ImportPart{ImportPart::Files{kTrip, FileScan::folder(), {}}}});
  const auto second = batchWith({ImportPart{ImportPart::Files{kTrip, FileScan::folder(), {}}}});
  auto firstAdding = adding(adder, first);
  {
    std::unique_lock lock(scans->mutex);
    ASSERT_TRUE(scans->changed.wait_for(lock, std::chrono::minutes(2), [&] { return scans->firstEntered; }));
  }
  auto secondAdding = adding(adder, second);
  ASSERT_TRUE(testing::importingLogged(log, "ImportBatch " + std::to_string(second) + " waits for the scan of /photos/trip to end"));
  // Cancelled while the first scan is still held, so only the cancellation can end this wait.
  secondAdding.cancel();
  EXPECT_THROW(secondAdding.value(), CancellationError);
  EXPECT_EQ(statusOf(second), "importing") << "the batch queue decides what becomes of it";
  releaseFirst();
  EXPECT_EQ(firstAdding.value(), ImportBatchOutcome::completed(ImportBatchFinish::removed({})));
  // The first batch's scan does not record itself, so an empty list means the cancelled batch
  // never scanned.
  EXPECT_TRUE(ran().empty());
}

}  // namespace
}  // namespace pelora
