#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Concurrency/SystemRefusal.h"
#include "ImportClient/Service/ImageProcessing.h"
#include "IssueReporting/IssueReporting.h"
#include "ImportTestSupport.h"
#include "NativeDomainClient/DecodeLimiter.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Ids = std::vector<std::int64_t>;

// Photos of one image each whose import items are `notStarted`; the image
// ids are given, the item ids follow them.
class ImageProcessingQueueTest : public testing::ImportDatabaseTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    PhotoRenderingClient rendering;
    rendering.performImport = [](const ImageSourceReference&) {
      return PhotoRenderingClient::Info(PhotoRenderingInfoResponse::sampleDisplayDomain());
    };
    values.set<PhotoRenderingClient>(rendering);
    values.set<ImageInfoClient>(ImageInfoClient{});
    values.set<DecodeLimiterClient>(DecodeLimiterClient::forwardingTo(limiter));
  }

  void photo(std::int64_t imageId, const std::string& status = "notStarted") {
    database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (id, importBatchId, importFolderId, relativeUrl, contentType, status) "
                "VALUES (?, ?, ?, ?, 'public.jpeg', ?)",
                imageId + 100, batch, folder, "IMG_" + std::to_string(imageId) + ".JPG", status);
      c.execute("INSERT INTO projectItems (id, projectId) VALUES (?, 1)", imageId);
      c.execute("INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (?, ?, ?)", imageId, imageId + 100,
                imageId);
      c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", imageId, imageId);
    });
  }
  std::string status(std::int64_t imageId) {
    return database.read([&](Connection& c) {
      return *c.fetchOne<std::string>("SELECT status || '|' || coalesce(statusError, '') FROM importItems WHERE id = ?",
                                      imageId + 100);
    });
  }
  ImageProcessingQueue queue(std::int64_t projectId = 1) {
    return inContext([&] { return ImageProcessingQueue{projectId, 2, arrivals, std::nullopt, nullptr}; });
  }
  Ids imageIds(const std::vector<ImageProcessor::Input>& inputs) {
    Ids ids;
    for (const auto& input : inputs) ids.push_back(input.id);
    return ids;
  }
  std::optional<WatchedFolderImage> record(std::int64_t imageId, ImageProcessor::Outcome outcome) {
    return database.write([&](Connection& c) {
      return ImageProcessingQueue::record({imageId + 100, imageId, std::move(outcome)}, c, *arrivals);
    });
  }
  // A run of a queue of the project, on a task of its own.
  Task<void> startRun() {
    return inContext([&] {
      auto q = ImageProcessingQueue{1, 2, arrivals, std::nullopt,
                                    BatchedWriter<std::optional<WatchedFolderImage>>::make(500ms, [](auto) {})};
      return Task<void>([q] { q.run(); });
    });
  }
  // Whether `count` items are processed within 20 s of the test's clock.
  bool processedWithin(std::int64_t items) {
    for (int step = 0; step < 200; ++step) {
      advance(100ms);
      if (count("SELECT count(*) FROM importItems WHERE status = 'processed'") == items) return true;
    }
    return false;
  }
  ImageProcessor::Outcome processed() {
    const auto& info = PhotoRenderingInfoResponse::sampleDisplayDomain();
    return ImageProcessor::Outcome::processed(
        {std::nullopt, info, *info.pipelineDocument.current, BalanceContext::display(0, 0)});
  }

  std::int64_t batch = insertBatch("processing");
  RootURL root = RootURL::fromFileSystemPath("/no-such-watched-folder");
  std::int64_t folder = database.write(
      [&](Connection& c) { return insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = root}); });
  std::shared_ptr<ArrivalFolders> arrivals = std::make_shared<ArrivalFolders>();
  std::shared_ptr<DecodeLimiter> limiter = std::make_shared<DecodeLimiter>();
};

TEST_F(ImageProcessingQueueTest, ClaimsGoByImageIdAndOnlyToTheQueuesProject) {
  for (auto id : {3, 1, 2}) photo(id);
  photo(4, "processed");
  EXPECT_TRUE(queue(7).take(5).empty()) << "another project's queue";
  auto q = queue();
  EXPECT_EQ(imageIds(q.take(2)), (Ids{1, 2}));
  EXPECT_EQ(status(1), "processing|");
  EXPECT_EQ(status(3), "notStarted|");
  const auto rest = q.take(5);
  EXPECT_EQ(imageIds(rest), Ids{3});
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].importItemId, 103);
  EXPECT_EQ(rest[0].rootUrl, root);
  EXPECT_TRUE(std::holds_alternative<ImportItemFile>(*rest[0].location));
  EXPECT_FALSE(rest[0].hasExtractedMetadata);
  EXPECT_TRUE(q.take(5).empty());
}

TEST_F(ImageProcessingQueueTest, OutcomesAreStoredOnlyForItemsStillProcessing) {
  for (auto id : {1, 2, 3, 4}) photo(id, "processing");
  arrivals->withValue([&](auto& folders) {
    for (auto id : {101, 102, 103, 104}) folders[id] = root;
  });
  EXPECT_EQ(record(1, processed()), (WatchedFolderImage{1, root})) << "the first edit: an arrival";
  EXPECT_EQ(status(1), "processed|");
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits WHERE projectImageId = 1"), 1);

  EXPECT_EQ(record(2, ImageProcessor::Outcome::failed("no source")), std::nullopt);
  EXPECT_EQ(status(2), "processingFailed|no source");
  EXPECT_EQ(record(3, ImageProcessor::Outcome::deferred()), std::nullopt);
  EXPECT_EQ(status(3), "processingDeferred|");
  EXPECT_FALSE(arrivals->value().contains(101)) << "processed and failed items leave the box";
  EXPECT_FALSE(arrivals->value().contains(102));
  EXPECT_TRUE(arrivals->value().contains(103)) << "a deferred item is processed again later: it stays";

  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'notStarted' WHERE id = 104"); });
  EXPECT_EQ(record(4, processed()), std::nullopt);
  EXPECT_EQ(status(4), "notStarted|") << "reset meanwhile: nothing stored";
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits WHERE projectImageId = 4"), 0);

  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'processing' WHERE id = 101"); });
  arrivals->withValue([&](auto& folders) { folders[101] = root; });
  EXPECT_EQ(record(1, processed()), std::nullopt) << "processed again: the edit exists, no arrival";
  EXPECT_FALSE(arrivals->value().contains(101));
}

TEST_F(ImageProcessingQueueTest, ARunResetsInterruptedItemsAndProcessesTheProjectsItems) {
  photo(1, "processing");  // left so by a run that ended
  photo(2);
  auto running = startRun();
  EXPECT_TRUE(processedWithin(2));
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits"), 2);
  running.cancel();
  running.value();
}

// Once no item is in work and none waits, the outcomes handed over are
// stored at once, not at the end of the writer's interval.
TEST_F(ImageProcessingQueueTest, TheLastOutcomesAreStoredAsSoonAsTheQueueRunsDry) {
  for (auto id : {1, 2, 3}) photo(id);
  auto running = inContext([&] {
    auto q = ImageProcessingQueue{1, 2, arrivals, std::nullopt,
                                  BatchedWriter<std::optional<WatchedFolderImage>>::make(500ms, [](auto) {})};
    return Task<void>([q] { q.run(); });
  });
  advance(0ms);
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'processed'"), 3)
      << "stored without the clock moving";
  advance(500ms);  // what would be stored otherwise, so that the run can end
  running.cancel();
  running.value();
}

// A claim takes the limit's worth of items in one write; the driver's next
// asks, mostly one item for the slot that an item freed, are served from
// them without a write of their own. Items claimed and not given when the
// run ends are processed by the next run.
TEST_F(ImageProcessingQueueTest, AClaimTakesTheLimitsWorthAndTheNextAsksNeedNoWrite) {
  for (auto id : {1, 2, 3, 4, 5}) photo(id);
  auto q = queue();
  q.limit->setValue(3);
  EXPECT_EQ(imageIds(q.take(1)), Ids{1});
  EXPECT_EQ(status(3), "processing|") << "claimed with the first";
  EXPECT_EQ(status(4), "notStarted|");

  database.write([](Connection& c) {
    c.execute("CREATE TRIGGER refuseAll BEFORE UPDATE ON importItems "
              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  });
  {
    ExpectedIssues refused("database or disk is full");
    EXPECT_EQ(imageIds(q.take(1)), Ids{2}) << "no write needed";
    EXPECT_EQ(imageIds(q.take(2)), Ids{3}) << "what was claimed, then a claim the disk refused";
    EXPECT_EQ(refused.matched(), 1);
  }
  database.write([](Connection& c) { c.execute("DROP TRIGGER refuseAll"); });
  EXPECT_EQ(imageIds(q.take(2)), (Ids{4, 5}));

  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'notStarted' WHERE id IN (104, 105)"); });
  EXPECT_EQ(imageIds(q.take(1)), Ids{4});
  auto running = inContext([&] {
    auto next = ImageProcessingQueue{1, 2, arrivals, std::nullopt,
                                     BatchedWriter<std::optional<WatchedFolderImage>>::make(500ms, [](auto) {})};
    return Task<void>([next] { next.run(); });
  });
  bool done = false;
  for (int step = 0; step < 200 && !done; ++step) {
    advance(100ms);
    done = count("SELECT count(*) FROM importItems WHERE status = 'processed'") == 5;
  }
  EXPECT_TRUE(done) << "the items given and those only claimed are processed by the next run";
  running.cancel();
  running.value();
}

// A hand-over gives the outcome to the writer and returns: no thread waits
// out the writer's interval for it. The outcomes are stored with the flush;
// one the flush could not store goes back to `notStarted` with the next
// claim, and the run waits for the outcomes handed over before it returns.
TEST_F(ImageProcessingQueueTest, AHandOverReturnsAtOnceAndAnOutcomeItsFlushRefusedIsClaimedAgain) {
  for (auto id : {1, 2, 3}) photo(id, "processing");
  auto q = inContext([&] {
    return ImageProcessingQueue{1, 2, arrivals, std::nullopt,
                                BatchedWriter<std::optional<WatchedFolderImage>>::make(500ms, [](auto) {})};
  });
  auto handing = inContext([&] {
    return Task<void>([&] {
      q.handOver({101, 1, processed()});
      q.handOver({102, 2, ImageProcessor::Outcome::failed("no source")});
    });
  });
  settle();
  EXPECT_TRUE(handing.isFinished()) << "the hand-overs wait for no flush";
  EXPECT_EQ(status(1), "processing|") << "stored only with the flush";
  advance(500ms);
  handing.value();
  EXPECT_EQ(status(1), "processed|");
  EXPECT_EQ(status(2), "processingFailed|no source");

  database.write([](Connection& c) {
    c.execute("CREATE TRIGGER refuseAll BEFORE UPDATE ON importItems "
              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  });
  ExpectedIssues refused("database or disk is full");
  auto waiting = inContext([&] {
    return Task<void>([&] {
      q.handOver({103, 3, processed()});
      q.waitForHandOvers();
    });
  });
  settle();
  EXPECT_FALSE(waiting.isFinished()) << "an outcome handed over is not written yet";
  advance(500ms);
  waiting.value();
  EXPECT_GE(refused.matched(), 1);
  database.write([](Connection& c) { c.execute("DROP TRIGGER refuseAll"); });
  EXPECT_EQ(imageIds(inContext([&] { return q.take(5); })), Ids{3}) << "the unstored item is claimed again";
}

// Items an earlier build stored failed for a full disk (the system's or
// SQLite's text says so) are processed again by the next run: the disk was
// at fault, not their file. Items failed for their file stay failed.
TEST_F(ImageProcessingQueueTest, ItemsStoredFailedForAFullDiskAreProcessedAgain) {
  const std::vector<std::string> forRoom = {
      "No space left on device",
      "filesystem error: cannot create directories: No space left on device [/home/me/.cache/Pelora/Proxies/ab]",
      "The project could not be saved: database or disk is full.",
      "Disk quota exceeded",
  };
  for (std::size_t i = 0; i < forRoom.size(); ++i) photo(static_cast<std::int64_t>(i) + 1, "processingFailed");
  photo(9, "processingFailed");
  database.write([&](Connection& c) {
    for (std::size_t i = 0; i < forRoom.size(); ++i)
      c.execute("UPDATE importItems SET statusError = ? WHERE id = ?", forRoom[i], static_cast<std::int64_t>(i) + 101);
    c.execute("UPDATE importItems SET statusError = 'The file could not be read as an image.' WHERE id = 109");
  });
  auto running = startRun();
  EXPECT_TRUE(processedWithin(4));
  EXPECT_EQ(status(9), "processingFailed|The file could not be read as an image.");
  running.cancel();
  running.value();
}

// A file item is claimed with the version of its file that its stored
// metadata was read from, or as of an unknown version when none was noted
// (left by an earlier session); an Apple Photos item, and every item of a
// queue that notes no versions, without. The version goes once the item's
// outcome is stored, unless the item was deferred.
TEST_F(ImageProcessingQueueTest, FileItemsAreClaimedWithTheVersionTheirMetadataWasReadFrom) {
  for (auto id : {1, 2, 3}) photo(id);
  database.write([](Connection& c) {
    c.execute("UPDATE importItems SET importFolderId = NULL, relativeUrl = NULL, assetLocalIdentifier = 'A/L0/1' "
              "WHERE id = 103");
  });
  const MetadataRead read{FileFootprint{.device = 1, .inode = 2, .size = 3}, XMPRating::four};
  const MetadataRead deferredRead{FileFootprint{.device = 1, .inode = 5, .size = 3}, std::nullopt};
  auto q = inContext([&] {
    return ImageProcessingQueue{1, 2, arrivals, std::nullopt,
                                BatchedWriter<std::optional<WatchedFolderImage>>::make(500ms, [](auto) {}),
                                std::make_shared<MetadataReads>()};
  });
  q.metadataReads->withValue([&](auto& reads) { reads[101] = read; });
  q.limit->setValue(3);
  auto inputs = q.take(3);
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].storedMetadata, read);
  EXPECT_EQ(inputs[1].storedMetadata, MetadataRead{}) << "not known";
  q.metadataReads->withValue([&](auto& reads) { reads[102] = deferredRead; });
  EXPECT_EQ(inputs[2].storedMetadata, std::nullopt) << "an asset's metadata is its library's";

  auto handing = inContext([&] {
    return Task<void>([&] {
      q.handOver({101, 1, processed()});
      q.handOver({102, 2, ImageProcessor::Outcome::deferred()});
      q.waitForHandOvers();
    });
  });
  settle();
  advance(500ms);
  handing.value();
  EXPECT_FALSE(q.metadataReads->value().contains(101));
  EXPECT_TRUE(q.metadataReads->value().contains(102)) << "deferred: processed again later";

  photo(4);
  auto plain = queue();
  plain.limit->setValue(1);
  const auto unjudged = plain.take(1);
  ASSERT_EQ(unjudged.size(), 1u);
  EXPECT_EQ(unjudged[0].storedMetadata, std::nullopt);
}

// A full disk refuses the start's reset and every claim; once room is
// freed outside the program, no commit need come: the queue tries again by
// itself a while later and processes every item, the interrupted one too.
TEST_F(ImageProcessingQueueTest, ClaimsRefusedByAFullDiskAreTriedAgainWithoutAnotherCommit) {
  photo(1, "processing");  // left so by a run that ended
  photo(2);
  photo(3);
  database.write([](Connection& c) {
    c.execute("CREATE TRIGGER refuseAll BEFORE UPDATE ON importItems "
              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  });
  ExpectedIssues refused("database or disk is full");
  auto running = inContext([&] {
    auto q = ImageProcessingQueue{1, 2, arrivals, std::nullopt,
                                  BatchedWriter<std::optional<WatchedFolderImage>>::make(500ms, [](auto) {})};
    return Task<void>([q] { q.run(); });
  });
  advance(100ms);
  EXPECT_GE(refused.matched(), 2) << "the reset and a claim";
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'notStarted'"), 2);
  const int refusals = refused.matched();
  advance(WriteRetry::pause);
  EXPECT_GT(refused.matched(), refusals) << "tried again while the disk is still full";

  database.write([](Connection& c) { c.execute("DROP TRIGGER refuseAll"); });
  advance(WriteRetry::pause);
  advance(500ms);  // the outcomes' flush
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'processed'"), 3);
  running.cancel();
  running.value();
}

// A render service that the system refuses a thread or a process the first
// `refusals` times it is asked for a photo's information.
class ImageProcessingRefusalTest : public ImageProcessingQueueTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    ImageProcessingQueueTest::setUpDependencies(values);
    PhotoRenderingClient rendering;
    rendering.performImport = [refusals = refusals,
                               stillChanging = stillChanging](const ImageSourceReference&) -> PhotoRenderingClient::Info {
      if (refusals->fetch_sub(1) > 0) {
        if (*stillChanging) throw ImageProcessor::FileStillChangingError("its file is still changing");
        throw SystemRefusalError(EAGAIN, "The system refused to start ExifTool for now");
      }
      return PhotoRenderingClient::Info(PhotoRenderingInfoResponse::sampleDisplayDomain());
    };
    values.set<PhotoRenderingClient>(rendering);
  }
  void refusesForAPause();
  std::shared_ptr<std::atomic<int>> refusals = std::make_shared<std::atomic<int>>(2);
  std::shared_ptr<std::atomic<bool>> stillChanging = std::make_shared<std::atomic<bool>>(false);
};

// The refusal is no outcome of the photo's: the item is not failed, waits a
// retry's pause (not asked again at once, over and over), and is processed
// once the system lets it. A file that does not keep still is waited for
// the same way.
TEST_F(ImageProcessingRefusalTest, AnItemTheSystemRefusedIsProcessedAgainAPauseLaterInsteadOfFailing) {
  refusesForAPause();
}
TEST_F(ImageProcessingRefusalTest, AnItemWhoseFileDoesNotKeepStillIsProcessedAgainAPauseLater) {
  *stillChanging = true;
  refusesForAPause();
}

void ImageProcessingRefusalTest::refusesForAPause() {
  photo(1);
  auto running = inContext([&] {
    auto q = ImageProcessingQueue{1, 2, arrivals, std::nullopt,
                                  BatchedWriter<std::optional<WatchedFolderImage>>::make(500ms, [](auto) {})};
    return Task<void>([q] { q.run(); });
  });
  advance(100ms);
  EXPECT_EQ(refusals->load(), 1) << "refused once, and not asked again before the pause";
  EXPECT_EQ(status(1), "processing|");
  advance(WriteRetry::pause);
  EXPECT_EQ(refusals->load(), 0);
  EXPECT_EQ(status(1), "processing|");
  advance(WriteRetry::pause);
  advance(500ms);  // the outcome's flush
  EXPECT_EQ(status(1), "processed|");
  running.cancel();
  running.value();
}

// A queue whose decode totals the test gives, over a render service whose
// every `performImport` waits until the test lets it go.
class ImageProcessingLimitTest : public ImageProcessingQueueTest {
 protected:
  struct Held {
    std::mutex mutex;
    std::deque<AsyncStream<int>::Continuation> waiting;
    std::size_t count() {
      std::lock_guard lock(mutex);
      return waiting.size();
    }
    void release(std::size_t n) {
      std::lock_guard lock(mutex);
      for (; n > 0 && !waiting.empty(); --n) {
        waiting.front().finish();
        waiting.pop_front();
      }
    }
  };

  void setUpDependencies(DependencyValues& values) override {
    ImageProcessingQueueTest::setUpDependencies(values);
    PhotoRenderingClient rendering;
    rendering.performImport = [held = held](const ImageSourceReference&) {
      auto [stream, continuation] = AsyncStream<int>::makeStream();
      {
        std::lock_guard lock(held->mutex);
        held->waiting.push_back(continuation);
      }
      while (stream.next()) {
      }
      return PhotoRenderingClient::Info(PhotoRenderingInfoResponse::sampleDisplayDomain());
    };
    values.set<PhotoRenderingClient>(rendering);
    DecodeLimiterClient decodes = DecodeLimiterClient::forwardingTo(limiter);
    decodes.observeTotal = [totals = totals] { return std::move(totals->stream); };
    values.set<DecodeLimiterClient>(decodes);
  }
  ~ImageProcessingLimitTest() override { held->release(held->count()); }

  // Lets `n` items in work finish and their outcomes be flushed.
  void finishWork(std::size_t n) {
    held->release(n);
    settle();
    advance(500ms);
  }
  std::int64_t processing() { return count("SELECT count(*) FROM importItems WHERE status = 'processing'"); }

  std::shared_ptr<Held> held = std::make_shared<Held>();
  std::shared_ptr<AsyncStream<std::int64_t>::Pair> totals =
      std::make_shared<AsyncStream<std::int64_t>::Pair>(AsyncStream<std::int64_t>::makeStream());
};

TEST_F(ImageProcessingLimitTest, TheDecodeTotalAndTheSlotsAboveItBoundTheItemsInWork) {
  for (std::int64_t id = 1; id <= 10; ++id) photo(id);
  auto running = inContext([&] {
    auto q = ImageProcessingQueue{1, 2, arrivals, std::nullopt,
                                  BatchedWriter<std::optional<WatchedFolderImage>>::make(500ms, [](auto) {})};
    return Task<void>([q] { q.run(); });
  });
  settle();
  EXPECT_EQ(held->count(), 0u) << "no total yet: the limit is 0";
  EXPECT_EQ(processing(), 0);

  totals->continuation.yield(4);
  settle();
  EXPECT_EQ(held->count(), 6u) << "4 decodes + 2 slots";
  EXPECT_EQ(processing(), 6);

  totals->continuation.yield(1);  // a limit of 3
  settle();
  finishWork(2);
  EXPECT_EQ(held->count(), 4u);
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'processed'"), 2);
  finishWork(1);
  EXPECT_EQ(held->count(), 3u) << "3 in work is the limit: nothing claimed";
  finishWork(1);
  EXPECT_EQ(held->count(), 3u) << "2 in work: one more claimed";
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'processed'"), 4);
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'notStarted'"), 1)
      << "the claim took the limit's worth: one in work, two for the next freed slots";

  running.cancel();
  finishWork(held->count());
  running.value();
}

}  // namespace
}  // namespace pelora
