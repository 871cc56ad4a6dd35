/*
 * Holds decoded objects by image source in three lists, one per decode route, all guarded by one
 * mutex. Lookups hand out shared pointers and null means a miss, after which the header's
 * templates run the read without the lock and store its result. withAsyncTaskLocalCache binds a
 * new cache around an operation and empties it after a normal return.
 */
#include "NativeDomainClientLive/TaskLocalDecodeCache.h"

#include "NativeDomainClientLive/NativeDomainClientLive.h"

namespace pelora {

namespace {
// Replaces in place, so a source has at most one entry and keeps the position of its first store.
// Takes no lock itself: the callers already hold mutex_, which is not recursive.
template <class V>
void store(std::vector<std::pair<ImageSource, V>>& entries, const ImageSource& source, V value) {
  for (auto& entry : entries)
    if (entry.first == source) {
      entry.second = std::move(value);
      return;
    }
  entries.emplace_back(source, std::move(value));
}
}  // namespace

NativeDomainDecodeCache::FilterRef NativeDomainDecodeCache::filter(const ImageSource& source) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : filters_)
    if (entry.first == source) return entry.second;
  return nullptr;
}

void NativeDomainDecodeCache::storeFilter(const ImageSource& source, FilterRef filter) {
  std::lock_guard lock(mutex_);
  store(filters_, source, std::move(filter));
}

NativeDomainDecodeCache::LibRAWImageRef NativeDomainDecodeCache::libRAWImage(const ImageSource& source,
                                                                             bool acceptsHalfSize) const {
  std::lock_guard lock(mutex_);
  // A refused half-size entry ends in null, as the source has no second one. The caller then reads
  // at full size and its store overwrites the half-size pair.
  for (const auto& entry : images_)
    if (entry.first == source && (acceptsHalfSize || !entry.second->options().isHalfSize)) return entry.second;
  return nullptr;
}

void NativeDomainDecodeCache::storeLibRAWImage(const ImageSource& source, LibRAWImageRef image) {
  std::lock_guard lock(mutex_);
  store(images_, source, std::move(image));
}

ImagePtr NativeDomainDecodeCache::displayImage(const ImageSource& source) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : displayImages_)
    if (entry.first == source) return entry.second;
  return nullptr;
}

void NativeDomainDecodeCache::storeDisplayImage(const ImageSource& source, ImagePtr image) {
  std::lock_guard lock(mutex_);
  store(displayImages_, source, std::move(image));
}

void NativeDomainDecodeCache::dropAll() {
  // Entries are swapped out under the lock but logged and released after it, so neither the log
  // calls nor the decoders' destructors hold up other threads.
  std::vector<std::pair<ImageSource, FilterRef>> filters;
  std::vector<std::pair<ImageSource, LibRAWImageRef>> images;
  std::vector<std::pair<ImageSource, ImagePtr>> displayImages;
  {
    std::lock_guard lock(mutex_);
    filters.swap(filters_);
    images.swap(images_);
    displayImages.swap(displayImages_);
  }
  for (const auto& entry : filters)
    nativeDomainClientLogger().info("🗑️ Task Local Cache dropping %s", ("ciRAW " + entry.first.description()).c_str());
  for (const auto& entry : images)
    nativeDomainClientLogger().info("🗑️ Task Local Cache dropping %s", ("libRAW " + entry.first.description()).c_str());
  for (const auto& entry : displayImages)
    nativeDomainClientLogger().info("🗑️ Task Local Cache dropping %s", ("ciImage " + entry.first.description()).c_str());
}

std::shared_ptr<void> withAsyncTaskLocalCache(const NativeDomainTaskLocalCacheClient::Operation& operation) {
  auto cache = std::make_shared<NativeDomainDecodeCache>();
  auto result = NativeDomainDecodeCache::current.withValue(cache, [&] { return operation(); });
  // Skipped when the operation throws. Emptying the object itself releases the entries even while
  // someone else still holds the cache.
  cache->dropAll();
  return result;
}

NativeDomainTaskLocalCacheClient liveNativeDomainTaskLocalCacheClient() {
  return {.withAsyncTaskLocalCache = withAsyncTaskLocalCache};
}

}  // namespace pelora
