// Rebuilding a project's disk proxies: which photos are covered, what the
// render service is asked, how failures and cancellation end a run, and what
// the run logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/ConcurrencyLimiter.h"
#include "Concurrency/Task.h"
#include "Coding/Coding.h"
#include "ImageEngine/ProcessMemory.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "ProjectFeature/Internal/ProxyRegenerator.h"
#include "ProjectFixture.h"

namespace pelora {
namespace {

// Records every request; `onCall` runs inside the call with its 1-based
// number and may throw.
struct RecordingRenderer {
  struct Shared {
    std::mutex mutex;
    std::vector<GenerateNativeDomainDiskProxiesRequest> requests;
    std::atomic<int> running{0}, mostRunning{0}, calls{0};
    std::function<void(int, const GenerateNativeDomainDiskProxiesRequest&)> onCall;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  PhotoRenderingClient client() const {
    PhotoRenderingClient client;
    client.generateNativeDomainDiskProxies = [shared = shared](const GenerateNativeDomainDiskProxiesRequest& r) {
      int now = ++shared->running;
      for (int seen = shared->mostRunning; now > seen && !shared->mostRunning.compare_exchange_weak(seen, now);) {
      }
      struct Leave {
        Shared* s;
        ~Leave() { --s->running; }
      } leave{shared.get()};
      int call = ++shared->calls;
      {
        std::lock_guard lock(shared->mutex);
        shared->requests.push_back(r);
      }
      if (shared->onCall) shared->onCall(call, r);
    };
    return client;
  }
};

const std::string kOpenDomainDocument = encodeJSON(PipelineDocument::sample(PipelineDescriptor::libRAW2499()));
const std::string kMetadata = encodeJSON(ImageRenderingMetadata{});

class ProxyRegeneration : public ::testing::Test, protected testing::ProjectFixture {
 protected:
  ProxyRegeneration() { root = folder("file:///media/Disk/Trip/"); }

  // A photo of project `project` whose primary image is a file's import item
  // in `status` with these stored documents (NULL where none).
  std::int64_t stored(const std::string& name, const char* status = "processed",
                      std::optional<std::string> document = kOpenDomainDocument,
                      std::optional<std::string> metadata = kMetadata, std::int64_t project = 1,
                      std::optional<std::string> matrices = std::nullopt,
                      std::optional<std::string> lens = std::nullopt) {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status, "
                "pipelineDocument, pipelineImageMetadata, availableColorMatrices, lensCorrectionsSupport) "
                "VALUES (1, ?, ?, 'com.canon.cr3-raw-image', ?, ?, ?, ?, ?)",
                root, name, std::string(status), document, metadata, matrices, lens);
      auto item = c.lastInsertedRowID();
      c.execute("INSERT INTO projectItems (projectId) VALUES (?)", project);
      auto photo = c.lastInsertedRowID();
      c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
      c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", c.lastInsertedRowID(), photo);
      return photo;
    });
  }
  std::vector<std::int64_t> stored(int count) {
    std::vector<std::int64_t> ids;
    for (int n = 0; n < count; ++n) ids.push_back(stored("p" + std::to_string(n) + ".CR3"));
    return ids;
  }

  ProxyRegenerator regenerator(std::int64_t window) const {
    return ProxyRegenerator(database, renderer.client(), window);
  }
  std::vector<std::size_t> pageSizes(const ProxyRegenerator& r) const {
    std::vector<std::size_t> sizes;
    std::optional<std::int64_t> cursor;
    for (;;) {
      auto page = database.read([&](Connection& c) { return r.fetchPage(c, 1, cursor); });
      sizes.push_back(page.size());
      if (page.empty()) return sizes;
      cursor = page.back().id;
    }
  }
  std::vector<std::string> logged() const { return capture.messages("PhotoEditor", "ProxyRegenerator"); }
  static bool starts(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

  std::int64_t root = 0;
  RecordingRenderer renderer;
  LogCapture capture;
};

TEST_F(ProxyRegeneration, AProjectWithoutProcessedPhotosLogsAnEmptyRun) {
  stored("a.CR3", "notStarted");
  regenerator(50).run(1);
  auto lines = logged();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Starting proxy regeneration for project 1");
  EXPECT_TRUE(starts(lines[1], "Proxy regeneration covered 0 items in ")) << lines[1];
  EXPECT_EQ(renderer.shared->calls, 0);
}

TEST_F(ProxyRegeneration, PagesFollowTheWindowAndEveryPhotoIsCoveredOnce) {
  struct Case {
    int photos;
    std::vector<std::size_t> pages;
  };
  for (const Case& c : {Case{120, {50, 50, 20, 0}}, Case{50, {50, 0}}}) {
    sql("DELETE FROM projectItems; DELETE FROM importItems");
    renderer = RecordingRenderer();
    auto ids = stored(c.photos);
    auto r = regenerator(50);
    EXPECT_EQ(pageSizes(r), c.pages) << c.photos;
    r.run(1);
    EXPECT_EQ(renderer.shared->calls, c.photos);
    EXPECT_LE(renderer.shared->mostRunning, 50);
    EXPECT_TRUE(starts(logged().back(), "Proxy regeneration covered " + std::to_string(c.photos) + " items in "))
        << logged().back();
  }
}

TEST_F(ProxyRegeneration, OnlyProcessedPrimaryImagesOfTheProjectAreCovered) {
  auto covered = stored("a.CR3");
  stored("b.CR3", "notStarted");
  stored("c.CR3", "processingFailed");
  stored("d.CR3", "processing");
  sql("INSERT INTO projectItems (projectId) VALUES (1)");  // no primary image
  auto page = database.read([&](Connection& c) { return regenerator(50).fetchPage(c, 1, std::nullopt); });
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].id, covered);
  EXPECT_EQ(page[0].rootUrl, RootURL::fromFileSystemPath("/media/Disk/Trip"));
  // A database holds one project; another id matches none of its photos.
  EXPECT_TRUE(database.read([&](Connection& c) { return regenerator(50).fetchPage(c, 2, std::nullopt); }).empty());
}

TEST_F(ProxyRegeneration, RequestsCarryTheStoredValuesAndIncompletePhotosAreSkipped) {
  AvailableColorMatrices matrices;
  LensCorrectionsSupport lens(std::nullopt, {});
  stored("raw.CR3", "processed", kOpenDomainDocument, kMetadata, 1, encodeJSON(matrices), encodeJSON(lens));
  stored("noDocument.CR3", "processed", std::nullopt);
  stored("noCurrent.CR3", "processed", encodeJSON(PipelineDocument::empty()));
  stored("noMetadata.CR3", "processed", kOpenDomainDocument, std::nullopt);
  auto asset = database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType, status, pipelineDocument, "
              "pipelineImageMetadata) VALUES (1, 'A1', 'public.heic', 'processed', ?, ?)",
              encodeJSON(PipelineDocument::sample(PipelineDescriptor::make(PipelineInputType::displayDomainInput(),
                                                                           std::nullopt)
                                                      .value())),
              kMetadata);
    return c.lastInsertedRowID();
  });
  photo({asset});

  regenerator(2).run(1);
  auto lines = logged();
  ASSERT_EQ(lines.size(), 2u) << "skipped photos log nothing";
  EXPECT_TRUE(starts(lines[1], "Proxy regeneration covered 5 items in ")) << lines[1];

  auto& requests = renderer.shared->requests;
  ASSERT_EQ(requests.size(), 2u);
  // Files first.
  std::sort(requests.begin(), requests.end(), [](const auto& a, const auto& b) {
    return (a.source.file() != nullptr) > (b.source.file() != nullptr);
  });
  const auto& raw = requests[0];
  ASSERT_TRUE(raw.source.file());
  EXPECT_EQ(raw.source.file()->url, URL::fromString("file:///media/Disk/Trip/raw.CR3"));
  EXPECT_EQ(raw.pipelineInputType, PipelineInputType::usingLibRAW());
  EXPECT_EQ(raw.availableColorMatrices, matrices);
  EXPECT_EQ(raw.lensCorrectionsSupport, lens);
  const auto& library = requests[1];
  ASSERT_TRUE(library.source.photosAsset());
  EXPECT_EQ(library.source.photosAsset()->localIdentifier.rawValue, "A1");
  EXPECT_EQ(library.pipelineInputType, PipelineInputType::displayDomainInput());
  EXPECT_FALSE(library.availableColorMatrices);
  EXPECT_FALSE(library.lensCorrectionsSupport);
}

TEST_F(ProxyRegeneration, AFailingGenerationIsLoggedAndTheOthersGoOn) {
  auto ids = stored(6);
  renderer.shared->onCall = [&](int, const GenerateNativeDomainDiskProxiesRequest& r) {
    if (r.source.file()->url.lastPathComponent() == "p2.CR3") throw std::runtime_error("disk full");
    if (r.source.file()->url.lastPathComponent() == "p4.CR3") throw CancellationError();
  };
  regenerator(4).run(1);
  EXPECT_EQ(renderer.shared->calls, 6);
  auto lines = logged();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Proxy regeneration failed for item " + std::to_string(ids[2]) + ": disk full");
  EXPECT_TRUE(starts(lines[2], "Proxy regeneration covered 6 items in ")) << lines[2];
}

TEST_F(ProxyRegeneration, CancellingStopsReadingAndStartingAndReportsWhatStarted) {
  stored(40);
  std::stop_source stop;
  renderer.shared->onCall = [&](int call, const GenerateNativeDomainDiskProxiesRequest&) {
    if (call == 3) stop.request_stop();
  };
  withStopToken(stop.get_token(), [&] { regenerator(4).run(1); });
  const int calls = renderer.shared->calls;
  EXPECT_GE(calls, 3);
  EXPECT_LT(calls, 40);
  EXPECT_TRUE(starts(logged().back(), "Proxy regeneration covered " + std::to_string(calls) + " items in "))
      << logged().back();

  // Already cancelled: nothing is read or started.
  renderer = RecordingRenderer();
  withStopToken(stop.get_token(), [&] { regenerator(4).run(1); });
  EXPECT_EQ(renderer.shared->calls, 0);
  EXPECT_TRUE(starts(logged().back(), "Proxy regeneration covered 0 items in "));
}

// A photo is admitted to a decode slot before its generation starts: while
// the limiter's two slots are taken, the other photos wait as one request of
// the run, not as tasks of their own, and every generation runs holding its
// slot.
TEST_F(ProxyRegeneration, GenerationsStartOnlyOnceTheyHoldADecodeSlot) {
  stored(20);
  auto limiter = std::make_shared<DecodeLimiter>();  // two slots, both open to background work
  // Generations wait here, at a wait the tracker sees, until the test lets
  // them through one after another.
  auto gate = std::make_shared<ConcurrencyLimiter>(1, ConcurrencyLimiter::Order::fifo);
  gate->acquireSlot();
  std::atomic<int> heldTheirSlot{0};
  renderer.shared->onCall = [&](int, const GenerateNativeDomainDiskProxiesRequest&) {
    const auto& scope = NativeDomainAccess::current.get();
    if (scope && scope->isHeld()) ++heldTheirSlot;
    gate->acquireSlotIgnoringCancellation();
    gate->releaseSlot();
  };
  const ProxyRegenerator regenerator(database, renderer.client(), 50, DecodeLimiterClient::forwardingTo(limiter));
  auto tracker = ActivityTracker::make();
  Task<void> run = tracker->run([&] { return Task<void>([&] { regenerator.run(1); }); });
  tracker->waitUntilIdle();
  // Both slots held by the two generations that started; the run waits for
  // a third, and nothing else waits.
  EXPECT_EQ(limiter->usage(), (DecodeLimiterUsage{2, 1}));
  EXPECT_EQ(renderer.shared->calls, 2);
  gate->releaseSlot();
  run.wait();
  EXPECT_EQ(renderer.shared->calls, 20);
  EXPECT_LE(renderer.shared->mostRunning, 2);
  EXPECT_EQ(heldTheirSlot, 20);
  EXPECT_EQ(limiter->usage(), (DecodeLimiterUsage{0, 0})) << "every slot given back";
  EXPECT_TRUE(starts(logged().back(), "Proxy regeneration covered 20 items in ")) << logged().back();
}

// The allocator's free pages go back once a window of generations has
// ended, in one trim on the releaser's thread, and what the run left kept
// goes back when it ends: a trim after each generation queued on the
// allocator's locks with the other generations', and held up every thread
// that allocates.
TEST_F(ProxyRegeneration, FreedMemoryGoesBackOncePerWindowAndWhenTheRunEnds) {
  ASSERT_TRUE(waitForFreedMemoryReleases(std::chrono::seconds(30)));
  stored(120);
  const auto before = freedMemoryReleaseStatistics();
  regenerator(10).run(1);
  ASSERT_TRUE(waitForFreedMemoryReleases(std::chrono::seconds(30)));
  const auto after = freedMemoryReleaseStatistics();
  EXPECT_EQ(renderer.shared->calls, 120);
  // At most one trim for each of the 12 windows and the run's closing
  // release (with its own trim), and one more in case the engine's idle
  // release fell into the run.
  EXPECT_LE(after.trims - before.trims, 12u + 2u);
  EXPECT_GE(after.releases - before.releases, 1u);
}

TEST_F(ProxyRegeneration, AMalformedDocumentEndsTheRunAtItsPage) {
  stored(3);
  stored("bad.CR3", "processed", std::string("{\"current\": 7"));
  stored(3);
  regenerator(3).run(1);
  EXPECT_EQ(renderer.shared->calls, 3) << "only the page before the bad row";
  auto lines = logged();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(starts(lines[1], "Proxy regeneration failed: ")) << lines[1];
}

TEST_F(ProxyRegeneration, AWindowBelowOneIsReportedAndCountsAsOne) {
  stored(2);
  ExpectedIssues issue("window size of 0");
  regenerator(0).run(1);
  EXPECT_GE(issue.matched(), 1);
  EXPECT_EQ(renderer.shared->calls, 2);
}

// One page per photo at a window of one: the bad setting is still one issue
// per run, not one per page read.
TEST_F(ProxyRegeneration, AWindowBelowOneIsReportedOncePerRun) {
  stored(5);
  ExpectedIssues issue("window size of -3");
  regenerator(-3).run(1);
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(renderer.shared->calls, 5);
}

}  // namespace
}  // namespace pelora
