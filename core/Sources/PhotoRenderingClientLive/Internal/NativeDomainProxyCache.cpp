/*
 * Keeps proxy images in memory in two tiers chosen by proxy size, each a cost-limited cache paired
 * with an accountant that counts its bytes and items. A lookup either returns what is cached or
 * runs a fill, which reads the proxy's file, writes the file first when it is absent, or makes the
 * picture without one when the system refuses threads or the disk is full. The fill then applies
 * the request's corrections, renders the result into a bitmap and posts its cost to the accountant
 * before the cache stores it. Accounting runs on an executor, so its updates follow one another.
 * Each tier also remembers the keys asked for, so that images nothing else is using can be dropped
 * when memory is to be released.
 */
#include "PhotoRenderingClientLive/Internal/NativeDomainProxyCache.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "ImageEngine/ImageContext.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainRendering/NativeDomainRenderer.h"
#include "PhotoRenderingClientLive/Internal/OwnedThread.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

const Logger& proxyCacheLog() {
  static const Logger kLogger("PhotoRenderingClient");
  return kLogger;
}

// The comparisons are negated so that NaN also counts as unusable: NaN fails `> 0` and `< limit`,
// and the negation turns that into true. Callers rely on this before converting an extent to whole
// pixels.
bool isInfiniteOrEmpty(const Rect& extent) {
  const double limit = static_cast<double>(PixelRect::kInfinitePixelCoordinate);
  return !(extent.width > 0 && extent.height > 0) || !(extent.width < limit && extent.height < limit) ||
         !(std::fabs(extent.x) < limit && std::fabs(extent.y) < limit);
}

std::string imageText(const NativeDomainImage& image) {
  const Rect& extent = image.ciImage()->extent();
  return "(" + std::to_string(static_cast<std::int64_t>(extent.width)) + " × " +
         std::to_string(static_cast<std::int64_t>(extent.height)) + ")";
}

std::string bytesText(std::int64_t bytes) { return formatByteCount(bytes, ByteCountStyle::memory); }

// Counts the processors this process may run on, not those installed: a process pinned to 4 of 16
// gets 4. When the affinity call fails the answer is 1.
int processorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The one context proxies are materialised with; it keeps nothing between
// renders.
const ImageContext& bakeContext() {
  static const ImageContext kContext(ImageContext::Options{.name = "NativeDomainProxyCache",
                                                           .workingFormat = PixelFormat::rgbah,
                                                           .cacheIntermediates = false});
  return kContext;
}

// The image's pixels rendered once into a bitmap of `format`, placed over the
// same extent; the image unchanged when its extent is empty or infinite, or
// when the bitmap cannot be made (logged).
NativeDomainImage bake(const NativeDomainImage& image, PixelFormat format, const PipelineInputType& inputType) {
  const ImagePtr& ciImage = image.ciImage();
  if (isInfiniteOrEmpty(ciImage->extent())) return image;
  // The bitmap covers whole pixels, and its own origin is zero, so the translation below moves it
  // back to where the source image lay. Without it, a proxy with a non-zero origin would shift.
  const Rect bounds = PixelRect::covering(ciImage->extent()).rect();
  try {
    // Passing the stop token lets a render nobody waits for any more end early; it then arrives
    // below as a `cancelled` error.
    Bitmap bitmap = bakeContext().createBitmap(ciImage, bounds, format, ColorProfile::working(), currentStopToken());
    ImagePtr baked = Image::make(std::move(bitmap), ColorProfile::working())
                         ->transformed(AffineTransform::translation(bounds.x, bounds.y));
    return NativeDomainImage(std::move(baked), inputType);
  } catch (const RenderError& error) {
    // Cancellation must leave as an exception. Treated like the other failures, it would return
    // the unbaked image, and the fill would go on to have it cached.
    if (error.code == RenderError::Code::cancelled) throw CancellationError();
    proxyCacheLog().error("NativeDomainProxyCache failed to bake %s", imageText(image).c_str());
    return image;
  }
}

// The EXIF orientation given to the correction renderer. 1 means upright, so display-domain input,
// and a config without an orientation, get no rotation.
std::uint32_t orientationNumber(const NativeDomainProxyReadMemoryRequest& memory) {
  if (memory.pipelineInputType == PipelineInputType::displayDomainInput()) return 1;
  const auto orientation = memory.config.orientation(memory.pipelineInputType);
  return orientation ? static_cast<std::uint32_t>(exifOrientation(*orientation)) : 1;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

ImageCacheDelegate::ImageCacheDelegate(std::int64_t bytesLimit, int bytesPerPixel)
    : bytesPerPixel_(bytesPerPixel), bytesLimit_(bytesLimit) {}

// Bytes the baked bitmap takes: 2560 × 1707 pixels at 8 bytes each cost 34,959,360. An extent that
// cannot be baked costs 0. The product is formed as a double and capped, because converting a
// double beyond the int64 range is undefined.
std::int64_t ImageCacheDelegate::cost(const NativeDomainImage& image) const {
  const Rect& extent = image.ciImage()->extent();
  if (isInfiniteOrEmpty(extent)) return 0;
  const double bytes = static_cast<double>(PixelRect::covering(extent).area()) * bytesPerPixel_;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  return bytes >= static_cast<double>(kMax) ? kMax : static_cast<std::int64_t>(bytes);
}

// Cost and text are worked out on the calling thread, so the queued block holds no reference to
// the image and cannot prolong its life. The block keeps the delegate itself alive through `self`.
void ImageCacheDelegate::added(const NativeDomainImage& image) {
  const std::int64_t bytes = cost(image);
  std::string text = imageText(image);
  executor_->enqueue([self = shared_from_this(), bytes, text] {
    auto* const me = self.get();
    // A saturating sum: the test subtracts from the maximum, since adding first could overflow a
    // signed integer.
    me->bytesUsed_ = me->bytesUsed_ > std::numeric_limits<std::int64_t>::max() - bytes ? std::numeric_limits<std::int64_t>::max()
                                                                                : me->bytesUsed_ + bytes;
    me->itemCount_ += 1;
    proxyCacheLog().debug("NativeDomainProxyCache added %s %s - %ld items @ %s of %s", bytesText(bytes).c_str(), text.c_str(),
                   static_cast<long>(me->itemCount_), bytesText(me->bytesUsed_).c_str(), bytesText(me->bytesLimit_).c_str());
  });
}

// Recomputes the cost from the image instead of looking it up, so it gives back what `added`
// counted as long as the extent and bytes per pixel are the same. Both counters stop at zero.
void ImageCacheDelegate::evicted(const NativeDomainImage& image) {
  const std::int64_t bytes = cost(image);
  std::string text = imageText(image);
  executor_->enqueue([self = shared_from_this(), bytes, text] {
    auto* const me = self.get();
    me->itemCount_ = std::max<std::int64_t>(me->itemCount_ - 1, 0);
    me->bytesUsed_ = std::max<std::int64_t>(me->bytesUsed_ - bytes, 0);
    proxyCacheLog().debug("NativeDomainProxyCache evicted %s %s - %ld items @ %s of %s", bytesText(bytes).c_str(),
                   text.c_str(), static_cast<long>(me->itemCount_), bytesText(me->bytesUsed_).c_str(),
                   bytesText(me->bytesLimit_).c_str());
  });
}

// Changes only the limit that is reported and logged; evicting to fit is the cache's work, and its
// limit is set separately in `setLimits`.
void ImageCacheDelegate::setBytesLimit(std::int64_t limit) {
  runOn(*executor_, [&] { bytesLimit_ = limit; });
}

// Reads the three numbers in one block on the executor, so they belong to the same moment and no
// half-applied addition shows.
NativeDomainCacheUsage ImageCacheDelegate::usage() {
  return runOn(*executor_, [&] { return NativeDomainCacheUsage{bytesUsed_, bytesLimit_, itemCount_}; });
}

// Adds to the disk key the settings applied after the file is read, so one file can serve several
// cached pictures. The denoise switches are folded into one: with denoise on but the inputs off,
// the base flag stays true and the parent flag becomes false.
NativeDomainProxyCache::Key NativeDomainProxyCache::Key::make(const NativeDomainProxyReadMemoryRequest& memory,
                                                              const NativeDomainDiskProxyReadRequest& disk) {
  Key key{disk.fileCacheKey(), {}, memory.lensCorrectionType, memory.lensCorrections, memory.perspective};
  const auto& denoise = memory.inputs.base.denoise;
  key.denoise = EffectiveValue<Denoise>(denoise.value, denoise.isEnabled,
                                        memory.inputs.isParentEnabled && memory.inputs.isBaseEnabled &&
                                            denoise.isEnabled);
  return key;
}

// Hashes only part of the key: the denoise values and the correction type itself are left out.
// Keys that differ only there share a hash and are told apart by equality, which costs a
// comparison but never mixes up pictures. Any field added here must also take part in equality.
std::size_t NativeDomainProxyCache::Key::hashValue() const {
  Hasher h;
  h.combine(diskCacheKey);
  h.combine(denoise.isBaseEnabled);
  h.combine(denoise.isParentEnabled);
  h.combine(lensCorrectionType.has_value());
  h.combine(lensCorrections.isBaseEnabled);
  h.combine(lensCorrections.isParentEnabled);
  h.combine(perspective.desqueeze);
  h.combine(perspective.lensShiftV);
  h.combine(perspective.lensShiftH);
  h.combine(perspective.shear);
  return static_cast<std::size_t>(h.finalize());
}

// One tier: its cache, its accountant, and the keys asked of it. A pixel costs 16 bytes in `rgbaf`
// and 8 in other formats. At most `fills` fills run at once, and among those waiting the newest
// goes first.
struct NativeDomainProxyCache::TierState {
  TierState(const char* name, std::int64_t limit, int fills, PixelFormat format, bool bakes)
      : delegate(std::make_shared<ImageCacheDelegate>(limit, format == PixelFormat::rgbaf ? 16 : 8)),
        cache(fills, ConcurrencyLimiter::Order::lifo,
              [delegate = delegate](const Tier::Cache::Cache::ValueBox& box) { delegate->evicted(box.wrappedValue); },
              [name, limit](Tier::Cache::Cache::Storage& storage) {
                storage.setName(name);
                storage.setTotalCostLimit(limit);
              }),
        format(format),
        bakes(bakes) {}
  // Must stay declared before `cache`: members are initialised in declaration order, and the
  // cache's eviction handler copies this pointer.
  std::shared_ptr<ImageCacheDelegate> delegate;
  Tier cache;
  const PixelFormat format;
  const bool bakes;  // as the fill log reports it

  // The keys asked for since the last release (the cache cannot be walked).
  void asked(const Key& key) {
    const std::lock_guard lock(keysMutex);
    keys.insert(key);
  }

  // Works in three steps: copy the keys under the lock, examine the cache without it so that
  // `asked` is not held up meanwhile, then lock again to forget keys.
  void removeUnheld() {
    std::vector<Key> known;
    {
      const std::lock_guard lock(keysMutex);
      known.assign(keys.begin(), keys.end());
    }
    std::vector<Key> gone;
    for (const Key& key : known) {
      const std::optional<NativeDomainImage> held = cache.cachedValue(key);
      // The cache's own reference and `held`: nothing else renders from it.
      if (held && held->ciImage().use_count() > 2) continue;
      if (held) cache.remove(key);
      // Keys whose image had already left the cache are collected too, which keeps the set from
      // growing with every picture ever asked for.
      gone.push_back(key);
    }
    const std::lock_guard lock(keysMutex);
    for (const Key& key : gone)
      if (!cache.cachedValue(key)) keys.erase(key);  // unless asked again meanwhile
  }

  std::mutex keysMutex;
  std::unordered_set<Key> keys;
};

NativeDomainProxyCache::NativeDomainProxyCache(std::int64_t working1kLimit, std::int64_t largerLimit,
                                               NativeDomainRenderingProxyClient client)
    : larger_(std::make_shared<TierState>("NativeDomainProxyCache:larger", largerLimit, 4, PixelFormat::rgbah, true)),
      working1k_(std::make_shared<TierState>("NativeDomainProxyCache:working1k", working1kLimit, working1kFillLimit(),
                                             PixelFormat::rgbah, false)),
      client_(std::move(client)),
      unheld_(registerReleasableMemory([larger = std::weak_ptr(larger_), working1k = std::weak_ptr(working1k_)] {
        // The callback holds the tiers weakly, so the registration does not keep them alive; a
        // tier that is already gone is skipped.
        for (const auto& weak : {larger, working1k})
          if (const auto tier = weak.lock()) tier->removeUnheld();
      })) {}

// One fill per available processor within bounds: 1 processor gives 2 fills, 8 give 8, and 32 give
// 12.
int NativeDomainProxyCache::working1kFillLimit() { return std::clamp(processorCount(), 2, 12); }

// Lookup, fill and `forgetUnstored` all choose the tier here; choosing it differently in one of
// them would make it miss pictures the others stored.
NativeDomainProxyCache::TierState& NativeDomainProxyCache::tier(const NativeDomainDiskProxyReadRequest& disk) {
  return isWorking1k(disk.size) ? *working1k_ : *larger_;
}

// Looks in memory only: it reads no file and starts no fill, so a miss comes back as nullopt.
std::optional<NativeDomainImage> NativeDomainProxyCache::fulfill(const NativeDomainProxyReadMemoryRequest& memory,
                                                                 const NativeDomainDiskProxyReadRequest& disk) {
  const Key key = Key::make(memory, disk);
  return tier(disk).cache.cachedValue(key);
}

NativeDomainImage NativeDomainProxyCache::resolve(const NativeDomainProxyReadMemoryRequest& memory,
                                                  const NativeDomainDiskProxyReadRequest& disk) {
  const Key key = Key::make(memory, disk);
  TierState& state = tier(disk);
  // The fill owns its tier through this pointer and captures no `this`, so it can finish even if
  // the cache object goes first. The handler is copied too: one set later applies to later fills.
  std::shared_ptr<TierState> shared = &state == larger_.get() ? larger_ : working1k_;
  // Decoding, correcting and baking may use oneTBB, so the fill keeps off the
  // pool thread it is started on.
  auto fill = [memory, disk, key, shared, client = client_, unstored = unstoredHandler_,
               noRoom = noRoom_]() -> NativeDomainImage {
    return runOffTaskPool([&] { return fillProxy(memory, disk, key, *shared, client, unstored, *noRoom); });
  };
  state.asked(key);
  // The cache weighs an image with the accountant's own formula, so the limit it enforces and the
  // usage reported count the same bytes.
  return state.cache.value(key, fill, [delegate = state.delegate](const NativeDomainImage& image) {
    return delegate->cost(image);
  });
}

NativeDomainImage NativeDomainProxyCache::fillProxy(const NativeDomainProxyReadMemoryRequest& memory,
                                                    const NativeDomainDiskProxyReadRequest& disk, const Key& key,
                                                    TierState& tier, const NativeDomainRenderingProxyClient& client,
                                                    const UnstoredHandler& unstored, std::atomic<bool>& noRoom) {
  const NativeDomainRenderer renderer(NativeDomainRenderParameters{
      memory.pipelineInputType, disk.source, orientationNumber(memory), memory.config.lensCorrections, memory.inputs,
      memory.lensCorrectionType, memory.lensCorrections, memory.perspective});
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::optional<NativeDomainImage> proxy;
  bool hit = false;
  bool madeUnstored = false;
  // The picture made in memory from its source this time, and its file once
  // the system allows it (the unstored handler sees to it). Shown now, it
  // also lets go of the threads that wait for it. Its decode is a display's,
  // which waits for it: in the foreground, ahead of an import's.
  const auto makeWithoutItsFile = [&](const char* why) {
    proxyCacheLog().notice("A proxy is made without its file: %s", why);
    proxy = withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground,
                                           [&] { return client.makeUnstored(disk); });
    madeUnstored = true;
  };
  try {
    proxy = client.readFile(disk);
    hit = proxy.has_value();
    // After one write has found the disk full, later misses skip the attempt. Files that exist are
    // still used, because the read above comes first. The flag is shared by the fills of both
    // tiers.
    if (!proxy && noRoom.load() && client.makeUnstored) {
      makeWithoutItsFile("the proxy cache's disk had no room for the last one");
    } else if (!proxy) {
      withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
        client.writeFiles(NativeDomainDiskProxyWriteRequest{disk.pipelineInputType, disk.source, {disk.size}});
      });
      checkCancellation();
      // The picture is taken from the file just written, so a first fill and a later one that
      // finds the file start from the same data. If it still cannot be read, `proxy` stays empty
      // and the fill throws below.
      proxy = client.readFile(disk);
    }
  } catch (const SystemRefusalError& refusal) {
    // The system refuses the proxy's encoder or decoder its threads.
    if (!client.makeUnstored) throw;
    makeWithoutItsFile(refusal.what());
  } catch (const std::exception& failure) {
    // No room for the proxy's file on the cache's disk, whichever step of
    // its write found none: a proxy is an accelerator, and the photo is
    // drawn from its source until there is.
    if (!isOutOfSpaceError(std::current_exception()) || !client.makeUnstored) throw;
    // Set before the picture is made, so other fills can skip their own write while this one is
    // still decoding. Failures other than lack of room have been rethrown by now.
    noRoom.store(true);
    makeWithoutItsFile(failure.what());
  }
  if (!proxy) throw FailedToReadProxyError();
  checkCancellation();
  const auto t1 = Clock::now();
  NativeDomainImage image = renderer.applyCorrections(proxy->ciImage());
  const auto t2 = Clock::now();
  image = bake(image, tier.format, disk.pipelineInputType);
  const auto t3 = Clock::now();
  // Posted before the cache stores the image, so it precedes any eviction.
  tier.delegate->added(image);
  // Hands over the baked image, the same object the cache is about to store, because
  // `forgetUnstored` recognises it by pointer. The proxy from before the bake would not match.
  if (madeUnstored && unstored) unstored(UnstoredProxy{memory.source, disk, key, image.ciImage()});
  proxyCacheLog().debug("NativeDomainProxyCache fill %s proxy %s baked %s — proxy: %fs build: %fs bake: %fs total: %fs",
                 disk.description().c_str(), hit ? "hit" : "generate", tier.bakes ? "true" : "false",
                 seconds(t1 - start), seconds(t2 - t1), seconds(t3 - t2), seconds(t3 - start));
  return image;
}

NativeDomainProxyCacheUsage NativeDomainProxyCache::usage() {
  auto working1k = working1k_->delegate->usage();
  auto larger = larger_->delegate->usage();
  return {working1k, larger};
}

// The caller passes the larger tier's limit with the grain textures' share already taken off: from
// 2 GiB they take a quarter, 512 MiB, and 1.5 GiB arrives here.
void NativeDomainProxyCache::setLimits(std::int64_t working1kLimit, std::int64_t largerLimit) {
  // Both tiers' own limits first, then both accountants'.
  larger_->cache.setTotalCostLimit(largerLimit);
  working1k_->cache.setTotalCostLimit(working1kLimit);
  larger_->delegate->setBytesLimit(largerLimit);
  working1k_->delegate->setBytesLimit(working1kLimit);
}

void NativeDomainProxyCache::removeUnheld() {
  larger_->removeUnheld();
  working1k_->removeUnheld();
}

// Drops a picture made without its file, so that the next `resolve` goes through a fill again and
// can read the file.
void NativeDomainProxyCache::forgetUnstored(const UnstoredProxy& unstored) {
  TierState& state = tier(unstored.disk);
  const std::optional<NativeDomainImage> held = state.cache.cachedValue(unstored.key);
  if (!held) return;
  const ImagePtr picture = unstored.picture.lock();
  // Removes the entry only while it is still that very picture. If the weak pointer has expired,
  // the cached image is another one, made since, and stays.
  if (picture && held->ciImage() == picture) state.cache.remove(unstored.key);
}

// Empties memory only; proxy files on disk stay, so later fills can read them. The remembered keys
// are left for the next `removeUnheld`, which drops those without an image.
void NativeDomainProxyCache::removeAll() {
  larger_->cache.removeAll();
  working1k_->cache.removeAll();
}

}  // namespace pelora
