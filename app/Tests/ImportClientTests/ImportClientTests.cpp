/*
 * Drives an import client against a test database and a controlled clock, checking how batches end
 * when they are cancelled, interrupted, failed or refused by the system. Batches are written as
 * rows in `imports`, `run()` picks them up, and results are read back both from the rows and from
 * the stream of import events. The photo library is replaced by functions that count their calls,
 * so a test can tell whether a batch was taken up. `settle()` comes before such checks because the
 * run works concurrently with the test body.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "Concurrency/SystemRefusal.h"
#include "ImportClient/ImportClient.h"
#include "ImportClient/Service/RefusedBatches.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportFolder.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// Shared by the folder row and the batch requests: cancelling a watched-folder batch pauses the
// folder with the same root, so the two must match.
const RootURL kClientWatched = RootURL::fromFileSystemPath("/photos/watched");

class ImportClientTest : public testing::ImportDatabaseTest {
 protected:
  // A library whose reads take 10 s on the test clock.
  void setUpDependencies(DependencyValues& values) override {
    ImageInfoClient slow = testing::libraryOf({"a"});
    // The init-capture copies the original function before the assignment replaces it, so `fast`
    // still answers from the library instead of calling this lambda again.
    slow.readPhotosAssetInfo = [clock = clock, reads = reads, fast = slow.readPhotosAssetInfo](const auto& ids) {
      // Counted before the sleep, so a test sees 1 while the read is still held up and the batch
      // is still being added.
      ++*reads;
      clock->sleep(10s);
      return fast(ids);
    };
    values.set<ImageInfoClient>(slow);
  }

  // Inserts a batch of project 1 asking for the single photo "a" and returns its row id. The
  // status is a parameter so that a test can place a batch in a later state without running it.
  std::int64_t applePhotosBatch(std::string status = "notStarted") {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO imports (projectId, status, request) VALUES (1, ?, ?)", status,
                std::string(R"({"applePhotos":{"_0":{"assetLocalIdentifiers":["a"]}}})"));
      return c.lastInsertedRowID();
    });
  }
  std::string statusOf(std::int64_t batch) {
    return database.read([&](Connection& c) {
      // A deleted row yields no value and reads as "gone", which lets one comparison tell removal
      // from any stored status.
      return c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", batch).value_or("gone");
    });
  }
  // The events of `stream` so far, up to a mark yielded through no one: the
  // stream is read until it would wait.
  std::vector<ImportEvent> drainFinished(AsyncStream<ImportEvent>& stream, std::size_t expected) {
    std::vector<ImportEvent> all;
    // Stops at `expected` events, or earlier if the stream ends. Further events stay in the stream
    // for a later call, so a test can take 1 event and then the next 3 from the same stream.
    while (all.size() < expected) {
      auto event = stream.next();
      if (!event) break;
      all.push_back(*event);
    }
    return all;
  }

  // The project id is the same 1 that the tests' rows carry.
  ImportClient client = ImportClient::forProject(database, 1, std::numeric_limits<std::int64_t>::max(), 2);
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
};

// No run is started here, so cancel has only the rows to go by. The three batches end differently:
// one is deleted along with its item, while the watched-folder batch and the one already
// processing are kept as "completed".
TEST_F(ImportClientTest, CancellingABatchThatIsNotRunning) {
  auto waiting = applePhotosBatch("inProgress");
  database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, contentType) VALUES (?, 'public.jpeg')", waiting);
    insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = kClientWatched, .watch = FolderWatch::active});
  });
  auto watched = database.write([](Connection& c) {
    return insert(c, ImportBatch::Draft{.projectId = 1, .status = ImportBatchStatus::notStarted,
                                        .request = WatchedFolderRequest{kClientWatched}});
  });
  auto processing = applePhotosBatch("processing");

  inContext([&] {
    client.cancel(waiting);
    client.cancel(watched);
    client.cancel(processing);
  });
  EXPECT_EQ(statusOf(waiting), "gone") << "its unprocessed item went, then the empty batch";
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), 0);
  EXPECT_EQ(statusOf(watched), "completed");
  EXPECT_EQ(count("SELECT count(*) FROM importFolders WHERE watch = 'paused'"), 1);
  EXPECT_EQ(statusOf(processing), "completed");
}

TEST_F(ImportClientTest, CancellingABatchBeingAddedStopsItFirst) {
  auto batch = applePhotosBatch();
  auto stream = inContext([&] { return client.run(); });
  // Lets the run reach the library's 10 s sleep. The test never advances the clock, so the batch
  // stays "importing" until it is cancelled.
  settle();
  ASSERT_EQ(reads->load(), 1);
  EXPECT_EQ(statusOf(batch), "importing");
  auto cancelling = inContext([&] { return Task<void>([&] { client.cancel(batch); }); });
  // Waits for the cancel to return before the event and the row are checked.
  cancelling.value();
  auto events = drainFinished(stream, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ImportEvent::Finished>(events[0].value).outcome, ImportBatchOutcome::cancelled());
  // The read never delivered its photo, so the batch has nothing to keep and its row is removed.
  EXPECT_EQ(statusOf(batch), "gone");
  // The stream outlives the batch. Ending it and settling lets the run wind down before the
  // fixture is torn down.
  stream.cancel();
  settle();
}

// The read count traces the handover: 1 when the first run starts, still 1 after the second is
// asked for, and 2 once the first has ended. The first run's ending must not clear the
// registration the second has made, or cancel would find no run for the batch.
TEST_F(ImportClientTest, ALaterRunStartsOnlyAfterTheEarlierOneEndedAndKeepsItsRegistration) {
  auto batch = applePhotosBatch();
  auto first = inContext([&] { return client.run(); });
  settle();
  ASSERT_EQ(reads->load(), 1);
  auto second = inContext([&] { return client.run(); });
  settle();
  EXPECT_EQ(reads->load(), 1) << "the second run waits for the first";

  first.cancel();  // terminating the first stream cancels the first run
  settle();
  EXPECT_EQ(reads->load(), 2) << "the second run took the interrupted batch up again";
  EXPECT_EQ(statusOf(batch), "importing");

  // The second run is still the registered one: cancel reaches its batch.
  auto cancelling = inContext([&] { return Task<void>([&] { client.cancel(batch); }); });
  cancelling.value();
  auto events = drainFinished(second, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ImportEvent::Finished>(events[0].value).outcome, ImportBatchOutcome::cancelled());
  second.cancel();
  settle();
}

TEST_F(ImportClientTest, ReImportAndTransferCopyFailures) {
  // Unknown item ids give an empty outcome, and a run id no batch carries is ignored without an
  // exception.
  EXPECT_EQ(inContext([&] { return client.reImport({1, 2}); }), ReImportOutcome{});
  EXPECT_NO_THROW(inContext([&] { client.failTransferCopy(UUID::fromInteger(9), "The card was removed."); }));
  auto copy = database.write([](Connection& c) {
    return insert(c, ImportBatch::Draft{.projectId = 1, .status = ImportBatchStatus::notStarted,
                                        .request = TransferCopyRequest{.runId = UUID::fromInteger(9),
                                                                       .destination = kClientWatched}});
  });
  database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (?, 'public.jpeg', 'processed')",
              copy);
  });
  // The run id 9 in the batch's request is what links this call to the row. The batch becomes
  // "failed" even though its one item is already processed.
  inContext([&] { client.failTransferCopy(UUID::fromInteger(9), "The card was removed."); });
  EXPECT_EQ(statusOf(copy), "failed");
}

// A library the system refuses ExifTool for while `refusing` holds.
class ImportClientRefusalTest : public ImportClientTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    ImageInfoClient library = testing::libraryOf({"a", "b"});
    // `reads` and `refusing` are captured as shared pointers, so a test can flip the refusal after
    // the library has been installed.
    library.readPhotosAssetInfo = [reads = reads, refusing = refusing, read = library.readPhotosAssetInfo](
                                      const auto& ids) {
      // Refused attempts count too, which is how a test notices a batch being tried again.
      ++*reads;
      if (*refusing)
        throw SystemRefusalError(EAGAIN, "The system refused to start /usr/bin/perl for now",
                                 SystemRefusalError::Refused::helperProgram);
      return read(ids);
    };
    values.set<ImageInfoClient>(library);
    // No decode room: the photos added are not processed here.
    DecodeLimiterClient limiter = values.get<DecodeLimiterClient>();
    // Nothing in these tests yields to this stream, so no total ever arrives.
    limiter.observeTotal = [totals = noTotals.stream] { return totals; };
    values.set<DecodeLimiterClient>(limiter);
  }
  std::string errorOf(std::int64_t batch) {
    return database.read([&](Connection& c) {
      // The outer optional is for a missing row, the inner one for a NULL column; both end up as
      // "none".
      return c.fetchOne<std::optional<std::string>>("SELECT statusError FROM imports WHERE id = ?", batch)
          .value_or(std::nullopt)
          .value_or("none");
    });
  }
  std::shared_ptr<std::atomic<bool>> refusing = std::make_shared<std::atomic<bool>>(true);
  AsyncStream<std::int64_t>::Pair noTotals = AsyncStream<std::int64_t>::makeStream();
};

// A batch the system refused waits in the run with its reason, and `retry`
// takes it up at once: once the system allows, it imports its photo as a
// first run does. A waiting batch that is cancelled ends, and is not taken
// up again when the pause ends.
TEST_F(ImportClientRefusalTest, ARefusedBatchWaitsUntilRetriedAndACancelledOneIsNotTakenUpAgain) {
  // Differs from the thrown message, which names a path: the batch stores and reports this general
  // wording instead.
  const std::string reason = "The system refused to start a helper program.";
  auto batch = applePhotosBatch();
  auto stream = inContext([&] { return client.run(); });
  settle();
  EXPECT_EQ(statusOf(batch), "notStarted");
  EXPECT_EQ(errorOf(batch), reason);
  auto events = drainFinished(stream, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], ImportEvent::refused(batch, reason));

  *refusing = false;
  // The clock has not been advanced since the refusal, so it is the retry and not the end of a
  // pause that takes the batch up.
  inContext([&] { client.retry(batch); });
  settle();
  events = drainFinished(stream, 3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], ImportEvent::resumed(batch)) << "told it goes on once its photo is written";
  EXPECT_TRUE(std::holds_alternative<ImportEvent::FirstPhoto>(events[1].value)) << "its window still moves to it";
  EXPECT_EQ(events[2],
            ImportEvent::finished(batch, ImportBatchOutcome::completed(ImportBatchFinish::reported({1, 0, 0}))));
  EXPECT_EQ(errorOf(batch), "none");

  *refusing = true;
  // Added while the first run is still going, which takes it up without another `run()`.
  auto cancelled = applePhotosBatch();
  settle();
  EXPECT_EQ(statusOf(cancelled), "notStarted");
  // Taken after the refused attempt, so only a further attempt could change the count.
  const int readsBefore = reads->load();
  inContext([&] { client.cancel(cancelled); });
  EXPECT_EQ(statusOf(cancelled), "gone");
  // Moves the clock by the longest pause, so a shorter one would have ended as well. The library
  // still refuses, but a new attempt would raise the count all the same.
  advance(RefusedBatches::longestPause);
  EXPECT_EQ(reads->load(), readsBefore);
  stream.cancel();
  settle();
}

}  // namespace
}  // namespace pelora
