#include "StaticImageView/Internal/PassiveDisplayImageCache.h"

#include <mutex>
#include <unordered_set>
#include <vector>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/ReleasableMemory.h"
#include "Concurrency/Task.h"
#include "Concurrency/Threads.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "Logging/Logger.h"
#include "SimpleCaching/SimpleAsyncCache.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger log("PassiveDisplayImage");
  return log;
}

int bitsPerComponent(PixelFormat format) {
  switch (format) {
    case PixelFormat::rgba8:
    case PixelFormat::rgb8:
    case PixelFormat::gray8: return 8;
    case PixelFormat::rgb10: return 10;
    case PixelFormat::rgbaf:
    case PixelFormat::rgbf:
    case PixelFormat::grayf: return 32;
    default: return 16;
  }
}

}  // namespace

std::size_t PassiveDisplayImageCacheKey::hashValue() const {
  const double scale = imageScale == 0 ? 0.0 : imageScale;
  std::size_t seed = identityHash_;
  seed ^= std::hash<double>()(scale) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

std::int64_t passiveDisplayImageCost(const Bitmap& bitmap) {
  return static_cast<std::int64_t>(bitmap.width()) * bitmap.height() * 4 * (bitsPerComponent(bitmap.format()) / 8);
}

std::string passiveDisplayImageSizeText(const Bitmap& bitmap) {
  return "(" + std::to_string(bitmap.width()) + " \u00D7 " + std::to_string(bitmap.height()) + ")";
}

struct PassiveDisplayImageCache::State {
  // The cache keeps its picture as a bitmap of its own, which every holder
  // outside (a view showing it) copies: while that bitmap is the only one
  // with its pixels, nothing outside the cache holds them.
  struct Picture {
    Bitmap bitmap;
    PassiveDisplayImageCacheKey key;
  };
  using Cache = SimpleAsyncCache<PassiveDisplayImageCacheKey, std::shared_ptr<const Picture>>;

  explicit State(std::int64_t limit)
      : context(ImageContext::Options{.name = "PassiveDisplayImageGenerator",
                                      .workingFormat = PixelFormat::rgbah,
                                      .cacheIntermediates = false,
                                      .background = true}),
        bytesLimit(limit),
        cache([this](const Cache::Cache::ValueBox& box) { evicted(*box.wrappedValue); },
              [limit](auto& storage) { storage.setTotalCostLimit(limit); }) {}

  ImageContext context;
  // The counters change in the order adds and evictions happen: an add is
  // counted before its picture is stored, an eviction when it leaves, so
  // they never pass through negative values.
  mutable std::mutex countersMutex;
  std::int64_t bytesUsed = 0;
  std::int64_t bytesLimit;
  std::int64_t itemCount = 0;
  Cache cache;

  // The keys of the pictures made and not evicted (the cache cannot be
  // walked); a key is known from just before its picture is stored.
  std::mutex keysMutex;
  std::unordered_set<PassiveDisplayImageCacheKey> keys;

  void removeUnheld() {
    std::vector<PassiveDisplayImageCacheKey> known;
    {
      const std::lock_guard lock(keysMutex);
      known.assign(keys.begin(), keys.end());
    }
    for (const auto& key : known) {
      const auto held = cache.cachedValue(key);
      if (held && (*held)->bitmap.isUniquelyReferenced()) cache.remove(key);
    }
  }

  void account(const Bitmap& bitmap, int direction, const char* verb) {
    std::lock_guard lock(countersMutex);
    const auto cost = passiveDisplayImageCost(bitmap);
    bytesUsed += direction * cost;
    itemCount += direction;
    logger().debug("PassiveDisplayImageCache %s %s %s - %ld items @ %s of %s", verb,
                   formatByteCount(cost, ByteCountStyle::memory).c_str(), passiveDisplayImageSizeText(bitmap).c_str(),
                   static_cast<long>(itemCount), formatByteCount(bytesUsed, ByteCountStyle::memory).c_str(),
                   formatByteCount(bytesLimit, ByteCountStyle::memory).c_str());
  }
  void added(const Picture& picture) {
    account(picture.bitmap, +1, "added");
    const std::lock_guard lock(keysMutex);
    keys.insert(picture.key);
  }
  void evicted(const Picture& picture) {
    account(picture.bitmap, -1, "evicted");
    const std::lock_guard lock(keysMutex);
    keys.erase(picture.key);
  }

  // The blocking render runs on a thread of its own while the computation
  // waits: a pool thread that joins oneTBB's scheduler stays attached to it.
  Bitmap render(const ImagePtr& image) const {
    std::optional<Bitmap> result;
    runOnThreadOfItsOwn([&] {
      try {
        const Rect extent = image->extent();
        if (!extent.isEmpty() && !extent.isInfinite()) {
          result = context.createBitmap(image, extent, PixelFormat::rgba8, ColorProfile::named(NamedColorSpace::sRGB));
        }
      } catch (...) {
        result.reset();
      }
    });
    if (!result || result->isEmpty()) throw FailedToCreateCGImageError();
    return std::move(*result);
  }
};

PassiveDisplayImageCache::PassiveDisplayImageCache(std::int64_t bytesLimit)
    : state_(std::make_shared<State>(bytesLimit)),
      unheld_(registerReleasableMemory([weak = std::weak_ptr(state_)] {
        if (const auto state = weak.lock()) state->removeUnheld();
      })) {}

PassiveDisplayImageCache::~PassiveDisplayImageCache() {
  // Renders in flight use the state: wait for them.
  try {
    state_->cache.cancel(true);
  } catch (...) {
  }
}

std::optional<Bitmap> PassiveDisplayImageCache::fulfillImage(const PassiveDisplayImageCacheKey& key) const {
  const auto held = state_->cache.cachedValue(key);
  if (!held) return std::nullopt;
  return (*held)->bitmap;
}

Bitmap PassiveDisplayImageCache::resolveImage(const PassiveDisplayImageCacheKey& key, const Producer& producer) {
  if (const auto held = state_->cache.cachedValue(key)) return (*held)->bitmap;
  // Every caller, the first included, stops waiting when its task is
  // cancelled while the picture is still made and kept for the others; a
  // caller that waits holds only its own thread. The computation holds the
  // state: it may end after this caller stopped waiting and the cache was
  // destroyed.
  return state_->cache
      .value(
          key,
          [state = state_, producer, key]() -> std::shared_ptr<const State::Picture> {
            const ImagePtr image = producer();
            if (!image) throw FailedToCreateCIImageError();
            auto picture = std::make_shared<const State::Picture>(State::Picture{state->render(image), key});
            state->added(*picture);
            return picture;
          },
          [](const std::shared_ptr<const State::Picture>& picture) { return passiveDisplayImageCost(picture->bitmap); },
          AsyncValueWait::cancellable)
      ->bitmap;
}

PassiveDisplayImageCacheUsage PassiveDisplayImageCache::usage() const {
  std::lock_guard lock(state_->countersMutex);
  return {state_->bytesUsed, state_->bytesLimit, state_->itemCount};
}

void PassiveDisplayImageCache::setLimits(const PassiveDisplayImageCacheLimits& limits) {
  state_->cache.setTotalCostLimit(limits.bytes);
  std::lock_guard lock(state_->countersMutex);
  state_->bytesLimit = limits.bytes;
}

void PassiveDisplayImageCache::clear() { state_->cache.removeAll(); }

PassiveDisplayImageCacheClient PassiveDisplayImageCacheClient::over(std::shared_ptr<PassiveDisplayImageCache> cache) {
  return {
      .fulfillImage = [cache](const PassiveDisplayImageCacheKey& key) { return cache->fulfillImage(key); },
      .resolveImage = [cache](const PassiveDisplayImageCacheKey& key,
                              const PassiveDisplayImageCache::Producer& producer) {
        return cache->resolveImage(key, producer);
      },
      .getCacheUsage = [cache] { return cache->usage(); },
      .setCacheLimits = [cache](const PassiveDisplayImageCacheLimits& limits) { cache->setLimits(limits); },
      .clearCache = [cache] { cache->clear(); },
  };
}

PassiveDisplayImageCacheClient PassiveDisplayImageCacheClient::liveValue() {
  return over(std::make_shared<PassiveDisplayImageCache>(std::int64_t{1} << 30));
}

PassiveDisplayImageCacheClient PassiveDisplayImageCacheClient::previewValue() { return liveValue(); }

PassiveDisplayImageCacheClient PassiveDisplayImageCacheClient::testValue() {
  return {
      .fulfillImage = unimplemented<std::optional<Bitmap>(const PassiveDisplayImageCacheKey&)>(
          "PassiveDisplayImageCacheClient.fulfillImage", std::optional<Bitmap>()),
      .resolveImage =
          unimplementedThrowing<Bitmap(const PassiveDisplayImageCacheKey&, const PassiveDisplayImageCache::Producer&)>(
              "PassiveDisplayImageCacheClient.resolveImage"),
      .getCacheUsage =
          unimplementedThrowing<PassiveDisplayImageCacheUsage()>("PassiveDisplayImageCacheClient.getCacheUsage"),
      .setCacheLimits =
          unimplemented<void(const PassiveDisplayImageCacheLimits&)>("PassiveDisplayImageCacheClient.setCacheLimits"),
      .clearCache = unimplemented<void()>("PassiveDisplayImageCacheClient.clearCache"),
  };
}

}  // namespace pelora
