/*
 * Exercises a byte-limited cache that turns a producer's picture into a bitmap and keeps it under
 * a key of identity and scale. resolveImage renders on a miss and shares one render among equal
 * keys, while fulfillImage only looks up. The concurrency tests hold the producer at a gate, so
 * they can act while a render is still under way. Bitmap data pointers tell a shared picture from
 * one rendered again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/ReleasableMemory.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskPool.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "StaticImageView/Internal/PassiveDisplayImageCache.h"

namespace pelora {
namespace {

// The crop gives the picture its pixel size; an uncropped constant makes resolveImage throw, as
// FailuresKeepNothing expects.
ImagePtr picture(int width, int height) {
  return Image::constant({0.5f, 0.25f, 0.125f, 1})->croppedTo(Rect{0, 0, double(width), double(height)});
}

std::vector<std::string> cacheMessages(const LogCapture& capture) {
  return capture.messages("PhotoEditor", "PassiveDisplayImage");
}

TEST(PassiveDisplayImageCache, CostCountsBytesPerComponent) {
  // 1024 × 768 pixels × 4 components is 3,145,728 bytes at one byte each; rgba16 takes two bytes
  // each and so doubles it.
  EXPECT_EQ(passiveDisplayImageCost(Bitmap(PixelFormat::rgba8, 1024, 768)), 3'145'728);
  EXPECT_EQ(passiveDisplayImageCost(Bitmap(PixelFormat::rgba16, 1024, 768)), 6'291'456);
  EXPECT_EQ(passiveDisplayImageSizeText(Bitmap(PixelFormat::rgba8, 1024, 768)), "(1024 \u00D7 768)");
}

TEST(PassiveDisplayImageCache, KeysCompareIdentityTypeValueAndScale) {
  const PassiveDisplayImageCacheKey a(std::string("photo"), 1.0);
  EXPECT_EQ(a, PassiveDisplayImageCacheKey(std::string("photo"), 1.0));
  EXPECT_EQ(a.hashValue(), PassiveDisplayImageCacheKey(std::string("photo"), 1.0).hashValue());
  EXPECT_NE(a, PassiveDisplayImageCacheKey(std::string("photo"), 0.5));
  EXPECT_NE(a, PassiveDisplayImageCacheKey(std::string("other"), 1.0));
  // Both hold the number 1, but int and long are different types and so must not share an entry.
  EXPECT_NE(PassiveDisplayImageCacheKey(1, 1.0), PassiveDisplayImageCacheKey(1L, 1.0));
  // 0.0 and -0.0 compare equal though their bits differ, so a hash taken from the raw bits would
  // give equal keys different hashes.
  EXPECT_EQ(PassiveDisplayImageCacheKey(1, 0.0).hashValue(), PassiveDisplayImageCacheKey(1, -0.0).hashValue());
}

TEST(PassiveDisplayImageCache, ConcurrentEqualKeysRenderOnce) {
  LogCapture capture;
  PassiveDisplayImageCache cache(std::int64_t{1} << 30);
  const PassiveDisplayImageCacheKey key(std::string("photo"), 1.0);
  std::mutex mutex;
  std::condition_variable condition;
  bool entered = false, released = false;
  std::atomic<int> produced{0};
  auto producer = [&] {
    ++produced;
    std::unique_lock lock(mutex);
    entered = true;
    condition.notify_all();
    condition.wait(lock, [&] { return released; });
    return picture(1024, 768);
  };
  // Started alone and awaited below, so that the render is surely in progress before the second
  // request is made.
  Task<Bitmap> first([&] { return cache.resolveImage(key, producer); });
  {
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return entered; });
  }
  Task<Bitmap> second([&] { return cache.resolveImage(key, producer); });
  first.cancel();
  // The producer is still held here, so the cancelled request ends without waiting for it, and the
  // render goes on for the second.
  EXPECT_THROW(first.value(), CancellationError);
  {
    std::lock_guard lock(mutex);
    released = true;
    condition.notify_all();
  }
  const Bitmap bitmap = second.value();
  EXPECT_EQ(produced, 1);
  EXPECT_EQ(bitmap.width(), 1024);
  EXPECT_EQ(bitmap.format(), PixelFormat::rgba8);
  ASSERT_TRUE(cache.fulfillImage(key).has_value());
  EXPECT_EQ(cache.fulfillImage(key)->data(), bitmap.data());
  const auto messages = cacheMessages(capture);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "PassiveDisplayImageCache added 3 MB (1024 \u00D7 768) - 1 items @ 3 MB of 1 GB");
  EXPECT_EQ(cache.usage(), (PassiveDisplayImageCacheUsage{3'145'728, 1 << 30, 1}));
}

// Pictures being made for a grid's cells: each waiting cell holds its own
// thread and the one that makes its picture, nothing more.
TEST(PassiveDisplayImageCache, AWaitingRequestHoldsOnlyItsThreadAndItsPicturesMaking) {
  PassiveDisplayImageCache cache(std::int64_t{1} << 30);
  std::mutex mutex;
  std::vector<Continuation<void>> parked;
  bool open = false;
  auto producer = [&] {
    withContinuation<void>([&](Continuation<void> continuation) {
      std::lock_guard lock(mutex);
      // open is read under the lock that guards parked, so a producer that comes after the opening
      // resumes at once instead of being parked where nothing would resume it.
      if (open) continuation.resume();
      else parked.push_back(continuation);
    });
    return picture(64, 48);
  };
  auto tracker = ActivityTracker::make();
  const std::size_t blockedBefore = TaskPool::shared().statistics().blocked;
  constexpr int kCells = 8;
  std::vector<Task<Bitmap>> cells;
  for (int i = 0; i < kCells; ++i) {
    const PassiveDisplayImageCacheKey key(std::string("photo ") + std::to_string(i), 1.0);
    // The key is captured by copy because the loop's own key ends with each pass, while the task
    // still needs it.
    cells.push_back(tracker->run([&, key] { return Task<Bitmap>([&, key] { return cache.resolveImage(key, producer); }); }));
  }
  tracker->waitUntilIdle();
  // Eight cells add 16 blocked threads: one each waiting in resolveImage, one each parked in its
  // producer.
  EXPECT_EQ(TaskPool::shared().statistics().blocked, blockedBefore + 2 * kCells);
  // A cancelled cell stops waiting at once; its picture is still made.
  // (Inside the tracker, which then follows what the cancellation starts.)
  tracker->run([&] { cells[0].cancel(); });
  tracker->waitUntilIdle();
  // Read while the producers are still parked; after the opening, a finished cell could just mean
  // that its picture arrived.
  const bool stopped = cells[0].isFinished();
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  // Needs no lock: once open is set, no producer adds to parked any more.
  for (auto& continuation : parked) continuation.resume();
  EXPECT_TRUE(stopped);
  EXPECT_THROW(cells[0].value(), CancellationError);
  for (int i = 1; i < kCells; ++i) EXPECT_EQ(cells[i].value().width(), 64);
  // No cell waits for photo 0 now, so its render must be let finish before the lookup.
  tracker->waitUntilIdle();
  EXPECT_TRUE(cache.fulfillImage(PassiveDisplayImageCacheKey(std::string("photo 0"), 1.0)).has_value());
}

TEST(PassiveDisplayImageCache, FailuresKeepNothing) {
  PassiveDisplayImageCache cache(std::int64_t{1} << 30);
  const PassiveDisplayImageCacheKey key(std::string("photo"), 1.0);
  EXPECT_THROW(cache.resolveImage(key, [] { return ImagePtr(); }), PassiveDisplayImageCache::FailedToCreateCIImageError);
  EXPECT_FALSE(cache.fulfillImage(key));
  EXPECT_THROW(cache.resolveImage(key, []() -> ImagePtr { throw std::runtime_error("producer"); }),
               std::runtime_error);
  EXPECT_THROW(cache.resolveImage(key, [] { return Image::constant({1, 1, 1, 1}); }),
               PassiveDisplayImageCache::FailedToCreateCGImageError);
  int produced = 0;
  cache.resolveImage(key, [&] { return ++produced, picture(8, 8); });
  cache.resolveImage(key, [&] { return ++produced, picture(8, 8); });
  EXPECT_EQ(produced, 1);
  EXPECT_EQ(cache.usage().itemCount, 1);
}

TEST(PassiveDisplayImageCache, ClearingAndLoweringTheLimitEvict) {
  auto client = PassiveDisplayImageCacheClient::liveValue();
  EXPECT_EQ(client.getCacheUsage(), (PassiveDisplayImageCacheUsage{0, 1'073'741'824, 0}));
  for (int i = 0; i < 3; ++i) client.resolveImage(PassiveDisplayImageCacheKey(i, 1.0), [] { return picture(100, 100); });
  EXPECT_EQ(client.getCacheUsage().itemCount, 3);
  // Each picture costs 100 × 100 × 4 = 40,000 bytes; two would take 80,000, so only one fits under
  // 50,000.
  client.setCacheLimits({50'000});
  EXPECT_EQ(client.getCacheUsage(), (PassiveDisplayImageCacheUsage{40'000, 50'000, 1}));
  client.clearCache();
  EXPECT_EQ(client.getCacheUsage(), (PassiveDisplayImageCacheUsage{0, 50'000, 0}));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(client.fulfillImage(PassiveDisplayImageCacheKey(i, 1.0)));
}

TEST(PassiveDisplayImageCache, ThePicturesNothingShowsLeaveWhenTheProcessGivesItsKeptMemoryBack) {
  PassiveDisplayImageCache cache(std::int64_t{1} << 30);
  const PassiveDisplayImageCacheKey shownKey(std::string("shown"), 1.0), goneKey(std::string("gone"), 1.0),
      otherScale(std::string("shown"), 0.5);
  int produced = 0;
  auto producer = [&] { return ++produced, picture(100, 100); };
  // A view shows its picture (a copy); the others' views went.
  std::optional<Bitmap> shown = cache.resolveImage(shownKey, producer);
  (void)cache.resolveImage(goneKey, producer);
  (void)cache.resolveImage(otherScale, producer);
  ASSERT_EQ(cache.usage().itemCount, 3);

  // Releases pictures that the cache alone still holds; shown is a second holder, so its entry
  // stays. otherScale goes although it has the same identity, because scale makes it a separate
  // entry.
  releaseReleasableMemory();
  ASSERT_TRUE(cache.fulfillImage(shownKey).has_value());
  EXPECT_EQ(cache.fulfillImage(shownKey)->data(), shown->data());
  EXPECT_FALSE(cache.fulfillImage(goneKey));
  EXPECT_FALSE(cache.fulfillImage(otherScale));
  EXPECT_EQ(cache.usage(), (PassiveDisplayImageCacheUsage{40'000, 1 << 30, 1}));

  // Asked for again, a picture is made again and kept as before.
  EXPECT_EQ(cache.resolveImage(goneKey, producer).width(), 100);
  EXPECT_EQ(produced, 4);
  EXPECT_TRUE(cache.fulfillImage(goneKey).has_value());

  shown.reset();  // its view went too
  // No other copy may be alive here: the lookups above return temporaries, and one kept in a
  // variable would hold the picture in the cache.
  releaseReleasableMemory();
  EXPECT_EQ(cache.usage(), (PassiveDisplayImageCacheUsage{0, 1 << 30, 0}));
  EXPECT_FALSE(cache.fulfillImage(shownKey));
}

TEST(PassiveDisplayImageCache, TheTestValueIsUnimplemented) {
  const auto client = PassiveDisplayImageCacheClient::testValue();
  const PassiveDisplayImageCacheKey key(1, 1.0);
  // Must exist before the first call so that it catches the reports, one from each of the five
  // calls, whether they return or throw.
  ExpectedIssues issues("Unimplemented: 'PassiveDisplayImageCacheClient.");
  EXPECT_FALSE(client.fulfillImage(key));
  EXPECT_THROW(client.resolveImage(key, [] { return ImagePtr(); }), UnimplementedError);
  EXPECT_THROW(client.getCacheUsage(), UnimplementedError);
  client.setCacheLimits({1});
  client.clearCache();
  EXPECT_EQ(issues.matched(), 5);
}

}  // namespace
}  // namespace pelora
