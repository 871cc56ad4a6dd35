/*
 * Checks the in-memory cache of rendering proxies against a fake disk that counts its reads and
 * records its writes. A resolve looks in memory, then reads the disk, and on a miss has the proxy
 * written and reads it again; a fulfill answers from memory alone. Entries sit in two tiers, each
 * with its own byte limit, and the usage figures show what the tiers hold. The fake disk's
 * callbacks point back at it, so each test declares the disk before the cache that calls it.
 */
#include <gtest/gtest.h>

#include "NativeDomainClient/NativeDomainAccess.h"

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <thread>

#include "Concurrency/ReleasableMemory.h"
#include "Concurrency/SystemRefusal.h"
#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainProxyCache.h"

namespace pelora {
namespace {

// The photo need not exist: the fake disk answers from its map and opens no file.
ImageSource source() { return ImageSource::fromFileURL(URL::fileURL("/photos/a.jpg"), "v1"); }

NativeDomainDiskProxyReadRequest diskRequest(ImageSize size) {
  return {PipelineInputType::displayDomainInput(), source(), size};
}

// Denoise is switched off explicitly because it is part of the memory key; a test that wants a
// different key turns it on. The proxy size given here is not part of that key: the size comes
// from the disk request passed beside it.
NativeDomainProxyReadMemoryRequest memoryRequest() {
  NativeDomainProxyReadMemoryRequest r{PipelineInputType::displayDomainInput(),
                                       ImageSourceReference::fromFileURL(URL::fileURL("/photos/a.jpg")),
                                       {},
                                       {},
                                       std::nullopt,
                                       {},
                                       {},
                                       {NativeDomainProxyConstraint::shortEdge1024(), {}, {}, 1}};
  r.inputs.base.denoise.isEnabled = false;
  return r;
}

// The pixels are left as the bitmap creates them, and a test below relies on them reading as 0.
// Tests tell images apart by their dimensions.
NativeDomainImage proxyImage(int width, int height) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  return NativeDomainImage(Image::make(std::move(bitmap), ColorProfile::working()),
                           PipelineInputType::displayDomainInput());
}

// A disk proxy client over one stored image per size, counting its calls.
struct FakeDisk {
  // Guards the map and the write list inside the callbacks, which may run on several threads. The
  // tests touch both directly only while no resolve is running.
  std::mutex lock;
  std::map<std::string, NativeDomainImage> files;
  std::vector<NativeDomainDiskProxyWriteRequest> writes;
  std::atomic<int> reads{0};
  bool writeStores = true;
  // Runs on each read before the lock is taken, so a test can block or throw in it without holding
  // up other calls.
  std::function<void()> onRead;

  // The callbacks capture this, so the disk must stay in place and outlive every cache built on
  // its client.
  NativeDomainRenderingProxyClient client() {
    NativeDomainRenderingProxyClient c;
    c.readFile = [this](const NativeDomainDiskProxyReadRequest& r) -> std::optional<NativeDomainImage> {
      // Counted before the hook and the lookup, so reads that throw or miss are counted too.
      ++reads;
      if (onRead) onRead();
      std::lock_guard l(lock);
      auto it = files.find(r.fileCacheKey());
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    c.writeFiles = [this](const NativeDomainDiskProxyWriteRequest& w) {
      std::lock_guard l(lock);
      writes.push_back(w);
      // With writeStores off the write is recorded but stores nothing, so a later read misses
      // again. Otherwise each requested size gets a 40 by 30 image, whatever the size asked for,
      // and an image already under that key is kept.
      if (writeStores)
        for (const auto& r : w.readRequests()) files.emplace(r.fileCacheKey(), proxyImage(40, 30));
    };
    return c;
  }
  // Takes no lock, so it is for setting up before the cache is used.
  void store(const NativeDomainDiskProxyReadRequest& r, NativeDomainImage image) {
    files.emplace(r.fileCacheKey(), std::move(image));
  }
};

TEST(NativeDomainProxyCacheTests, TiersByProxySizeWithTheBytesTheyHold) {
  FakeDisk disk;
  NativeDomainProxyCache cache(NativeDomainProxyCache::defaultWorking1kLimit,
                               NativeDomainProxyCache::defaultLargerLimit, disk.client());
  const auto working = diskRequest(ImageSize::shortEdge(1024));
  const auto larger = diskRequest(ImageSize::shortEdge(2560));
  const auto native = diskRequest(ImageSize::native());
  disk.store(working, proxyImage(40, 30));
  disk.store(larger, proxyImage(20, 10));
  // An empty image costs no bytes but still counts as an item, which is why the larger tier below
  // shows two items and only 20 * 10 * 8 = 1600 bytes.
  disk.store(native, proxyImage(0, 0));
  const auto memory = memoryRequest();

  const auto a = cache.resolve(memory, working);
  const auto b = cache.resolve(memory, larger);
  const auto c = cache.resolve(memory, native);
  EXPECT_EQ(a.ciImage()->extent(), (Rect{0, 0, 40, 30}));
  EXPECT_EQ(b.ciImage()->extent(), (Rect{0, 0, 20, 10}));
  ImageContext context;
  EXPECT_EQ(context.readPixel(b.ciImage(), {5, 5}).r, 0);

  const auto usage = cache.usage();
  // The cost is 8 bytes a pixel, so 40 by 30 makes 9600 bytes. Only the 1024 short edge lands in
  // this tier; 2560 and native share the other.
  EXPECT_EQ(usage.working1k, (NativeDomainCacheUsage{40 * 30 * 8, std::int64_t{1} << 30, 1}));
  EXPECT_EQ(usage.larger, (NativeDomainCacheUsage{20 * 10 * 8, std::int64_t{1} << 31, 2}));
  EXPECT_EQ(disk.reads, 3);

  // Fields outside the key share the entry; the denoise switch does not.
  auto other = memory;
  other.proxySize = {NativeDomainProxyConstraint::native(), {}, {}, 1};
  other.config.lensCorrections = LensCorrectionsMetadata{};
  EXPECT_EQ(cache.fulfill(other, larger), b);
  other.inputs.base.denoise.isEnabled = true;
  EXPECT_FALSE(cache.fulfill(other, larger));
  // Still the three reads of the three resolves: neither the hit nor the miss of fulfill went to
  // the disk.
  EXPECT_EQ(disk.reads, 3);
}

TEST(NativeDomainProxyCacheTests, TheProxiesNothingRendersFromLeaveWhenTheProcessGivesItsKeptMemoryBack) {
  FakeDisk disk;
  NativeDomainProxyCache cache(NativeDomainProxyCache::defaultWorking1kLimit,
                               NativeDomainProxyCache::defaultLargerLimit, disk.client());
  const auto working = diskRequest(ImageSize::shortEdge(1024));
  const auto larger = diskRequest(ImageSize::shortEdge(2560));
  const auto largest = diskRequest(ImageSize::shortEdge(5120));
  for (const auto& request : {working, larger, largest}) disk.store(request, proxyImage(40, 30));
  const auto memory = memoryRequest();

  // A picture on screen renders from its proxy and holds it (the develop
  // view); the others were shown as pictures of their own (grid cells).
  std::optional<NativeDomainImage> shown = cache.resolve(memory, larger);
  (void)cache.resolve(memory, working);
  (void)cache.resolve(memory, largest);
  // The two results cast to void are gone by now, so the cache alone holds those images, while
  // shown still holds the 2560 one.
  ASSERT_EQ(cache.usage().working1k.itemCount, 1);

  // Drops the entries whose image nobody outside the cache holds, in both tiers. Of the larger
  // tier's two, the shown one stays with its 9600 bytes.
  releaseReleasableMemory();
  EXPECT_TRUE(cache.fulfill(memory, larger).has_value());
  EXPECT_FALSE(cache.fulfill(memory, working).has_value());
  EXPECT_FALSE(cache.fulfill(memory, largest).has_value());
  const auto usage = cache.usage();
  EXPECT_EQ(usage.working1k, (NativeDomainCacheUsage{0, std::int64_t{1} << 30, 0}));
  EXPECT_EQ(usage.larger, (NativeDomainCacheUsage{40 * 30 * 8, std::int64_t{1} << 31, 1}));

  // Asked for again, a proxy is read again and kept as before.
  (void)cache.resolve(memory, working);
  // Three reads filled the cache at first, and the dropped working proxy needed a fourth.
  EXPECT_EQ(disk.reads, 4);
  EXPECT_TRUE(cache.fulfill(memory, working).has_value());

  shown.reset();  // the view went
  // With shown reset the cache is the last holder, so the entry that survived the first release
  // goes in this one.
  releaseReleasableMemory();
  EXPECT_FALSE(cache.fulfill(memory, larger).has_value());
  EXPECT_EQ(cache.usage().larger.itemCount, 0);
}

TEST(NativeDomainProxyCacheTests, ColdFulfillStartsNoWork) {
  FakeDisk disk;
  NativeDomainProxyCache cache(1 << 20, 1 << 20, disk.client());
  EXPECT_FALSE(cache.fulfill(memoryRequest(), diskRequest(ImageSize::shortEdge(1024))));
  EXPECT_EQ(disk.reads, 0);
  EXPECT_TRUE(disk.writes.empty());
}

TEST(NativeDomainProxyCacheTests, MissingDiskProxyIsWrittenOnceAtTheRequestedSize) {
  FakeDisk disk;
  NativeDomainProxyCache cache(1 << 20, 1 << 20, disk.client());
  const auto request = diskRequest(ImageSize::longEdge(512));
  // The first read misses, the write stores the proxy and the second read finds it: one write and
  // two reads.
  cache.resolve(memoryRequest(), request);
  ASSERT_EQ(disk.writes.size(), 1u);
  EXPECT_EQ(disk.writes[0].sizes, std::vector<ImageSize>{ImageSize::longEdge(512)});
  EXPECT_EQ(disk.writes[0].source, request.source);
  EXPECT_EQ(disk.reads, 2);

  FakeDisk broken;
  broken.writeStores = false;
  NativeDomainProxyCache failing(1 << 20, 1 << 20, broken.client());
  // When the read after the write misses as well, the resolve throws instead of writing again, and
  // no entry is left behind.
  EXPECT_THROW(failing.resolve(memoryRequest(), request), FailedToReadProxyError);
  EXPECT_EQ(failing.usage().larger.itemCount, 0);
}

// While the system refuses the proxy's encoder or decoder its threads, the
// picture is made in memory from its source; with no such way the refusal
// is the fill's answer, as before.
TEST(NativeDomainProxyCacheTests, AProxyWhoseFileTheSystemRefusesIsMadeInMemory) {
  const auto request = diskRequest(ImageSize::longEdge(512));
  // The refusal can come at either step: with false the read misses and the write throws, with
  // true the read itself throws before it looks in the map.
  for (const bool refusedRead : {false, true}) {
    FakeDisk disk;
    disk.writeStores = false;
    if (refusedRead) disk.onRead = [] { throw SystemRefusalError(EAGAIN, "The system refused the decoder's threads"); };
    auto client = disk.client();
    // The original callback is copied out first, because the lambda that replaces it calls it;
    // going through client.writeFiles would call itself without end.
    const auto write = client.writeFiles;
    client.writeFiles = [write](const NativeDomainDiskProxyWriteRequest& w) {
      write(w);
      throw SystemRefusalError(EAGAIN, "The system refused the encoder's threads");
    };
    int made = 0;
    client.makeUnstored = [&made](const NativeDomainDiskProxyReadRequest& r) {
      ++made;
      EXPECT_EQ(r.size, ImageSize::longEdge(512));
      // A display waits for its decode: in the foreground, ahead of the
      // background decodes of an import.
      const auto& scope = NativeDomainAccess::current.get();
      EXPECT_TRUE(scope && scope->requestedPriority() == NativeDomainAccessPriority::foreground);
      // 24 by 16 is a size the fake disk never stores, so the extent checked below shows where the
      // image came from.
      return proxyImage(24, 16);
    };
    NativeDomainProxyCache cache(1 << 20, 1 << 20, client);
    EXPECT_EQ(cache.resolve(memoryRequest(), request).ciImage()->extent(), (Rect{0, 0, 24, 16})) << refusedRead;
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(cache.fulfill(memoryRequest(), request)) << "kept in memory as a proxy read from its file";

    client.makeUnstored = nullptr;
    // A new cache starts empty, so the request has to be filled again, this time with nothing to
    // fall back on.
    NativeDomainProxyCache without(1 << 20, 1 << 20, client);
    EXPECT_THROW(without.resolve(memoryRequest(), request), SystemRefusalError);
  }
}

TEST(NativeDomainProxyCacheTests, ConcurrentEqualResolvesShareOneFill) {
  FakeDisk disk;
  const auto request = diskRequest(ImageSize::shortEdge(1024));
  disk.store(request, proxyImage(8, 8));
  std::promise<void> entered, release;
  // A shared future can be copied, which the std::function holding the hook requires; a plain
  // future cannot.
  auto released = release.get_future().share();
  std::atomic<bool> blocked{false};
  disk.onRead = [&entered, &blocked, released] {
    // Only the first read stops here. A second one would pass straight through and show up in the
    // read count, rather than set the promise twice, which throws.
    if (blocked.exchange(true)) return;
    entered.set_value();
    released.wait();
  };
  NativeDomainProxyCache cache(1 << 20, 1 << 20, disk.client());
  auto first = std::async(std::launch::async, [&] { return cache.resolve(memoryRequest(), request); });
  // The second resolve starts only once the first is inside its disk read. Whether it then arrives
  // before or after the release, there must be one read and one equal image.
  entered.get_future().wait();
  auto second = std::async(std::launch::async, [&] { return cache.resolve(memoryRequest(), request); });
  release.set_value();
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(disk.reads, 1);
  EXPECT_EQ(cache.usage().working1k.itemCount, 1);
}

TEST(NativeDomainProxyCacheTests, ClearingAndLimitsShowInUsage) {
  FakeDisk disk;
  NativeDomainProxyCache cache(1 << 20, 1 << 20, disk.client());
  // One request for each tier: 1024 goes to the working tier and 2048 to the larger one.
  const auto a = diskRequest(ImageSize::shortEdge(1024)), b = diskRequest(ImageSize::shortEdge(2048));
  disk.store(a, proxyImage(16, 16));
  disk.store(b, proxyImage(16, 16));
  cache.resolve(memoryRequest(), a);
  cache.resolve(memoryRequest(), b);
  // Clears bytes and counts in both tiers but leaves the limits as they were.
  cache.removeAll();
  EXPECT_EQ(cache.usage(), (NativeDomainProxyCacheUsage{{0, 1 << 20, 0}, {0, 1 << 20, 0}}));

  // A limit below one image's cost drops it right after it is stored; the
  // reports still arrive in order and leave nothing behind.
  cache.setLimits(100, 200);
  EXPECT_EQ(cache.usage(), (NativeDomainProxyCacheUsage{{0, 100, 0}, {0, 200, 0}}));
  // A 16 by 16 image costs 16 * 16 * 8 = 2048 bytes, above both 100 and 200, so neither tier can
  // keep it. The resolve itself still succeeds.
  cache.resolve(memoryRequest(), a);
  cache.resolve(memoryRequest(), b);
  EXPECT_EQ(cache.usage(), (NativeDomainProxyCacheUsage{{0, 100, 0}, {0, 200, 0}}));
}

}  // namespace
}  // namespace pelora
