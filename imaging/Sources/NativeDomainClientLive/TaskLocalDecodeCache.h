// The decode cache of one unit of work: the RAW decoder objects (system RAW
// filters, LibRaw images) and the decoded display-domain images read by the
// decodes of that work, so a photo's metadata reads and data read parse (or
// decode) the file once. Bound as a task-local by
// the live task-local cache client; nothing survives the work.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Concurrency/TaskLocal.h"
#include "ImageEngine/Image.h"
#include "ImageSource/ImageSource.h"
#include "LibRAW/LibRAWNativeDomainImage.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "SystemRAW/CIRAWFilter.h"

namespace pelora {

class NativeDomainDecodeCache {
 public:
  using FilterRef = std::shared_ptr<CIRAWFilter>;
  using LibRAWImageRef = std::shared_ptr<LibRAWNativeDomainImage>;

  static inline TaskLocal<std::shared_ptr<NativeDomainDecodeCache>> current;

  FilterRef filter(const ImageSource& source) const;
  void storeFilter(const ImageSource& source, FilterRef filter);
  // A stored image that can serve the request: a full-size one serves any;
  // a half-size one only requests that accept half size.
  LibRAWImageRef libRAWImage(const ImageSource& source, bool acceptsHalfSize) const;
  void storeLibRAWImage(const ImageSource& source, LibRAWImageRef image);
  // The display-domain image decoded from the source (oriented upright).
  ImagePtr displayImage(const ImageSource& source) const;
  void storeDisplayImage(const ImageSource& source, ImagePtr image);

  // Logs "🗑️ Task Local Cache dropping <key>" for every filter ("ciRAW
  // <source>"), then every LibRaw image ("libRAW <source>"), then every
  // display image ("ciImage <source>"), in the order they were first stored,
  // and empties the cache.
  void dropAll();

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<ImageSource, FilterRef>> filters_;
  std::vector<std::pair<ImageSource, LibRAWImageRef>> images_;
  std::vector<std::pair<ImageSource, ImagePtr>> displayImages_;
};

// Runs the operation with a new cache bound (hiding an outer one); drops the
// cache's entries with their log lines when it returns, and rethrows without
// a line when it throws.
std::shared_ptr<void> withAsyncTaskLocalCache(const NativeDomainTaskLocalCacheClient::Operation& operation);
NativeDomainTaskLocalCacheClient liveNativeDomainTaskLocalCacheClient();

// The cached filter of the source, else `read`'s (stored when a cache is
// bound); then `convert` with the filter and whether it came from the cache.
template <class R>
R withCachedCIRAWFilter(const ImageSource& source, const std::function<NativeDomainDecodeCache::FilterRef()>& read,
                        const std::function<R(const NativeDomainDecodeCache::FilterRef&, bool)>& convert) {
  const auto& cache = NativeDomainDecodeCache::current.get();
  if (!cache) return convert(read(), false);
  if (auto cached = cache->filter(source)) return convert(cached, true);
  auto filter = read();
  cache->storeFilter(source, filter);
  return convert(filter, false);
}

// The same for LibRaw images. A half-size entry serves only a request that
// accepts half size; a full-size read replaces it.
template <class R>
R withCachedLibRAWImage(const ImageSource& source, bool acceptsHalfSize,
                        const std::function<NativeDomainDecodeCache::LibRAWImageRef()>& read,
                        const std::function<R(const NativeDomainDecodeCache::LibRAWImageRef&, bool)>& convert) {
  const auto& cache = NativeDomainDecodeCache::current.get();
  if (!cache) return convert(read(), false);
  if (auto cached = cache->libRAWImage(source, acceptsHalfSize)) return convert(cached, true);
  auto image = read();
  cache->storeLibRAWImage(source, image);
  return convert(image, false);
}

// The same for decoded display-domain images: the cached image of the
// source, else `read`'s (stored when a cache is bound).
inline ImagePtr withCachedDisplayImage(const ImageSource& source, const std::function<ImagePtr()>& read) {
  const auto& cache = NativeDomainDecodeCache::current.get();
  if (!cache) return read();
  if (auto cached = cache->displayImage(source)) return cached;
  auto image = read();
  cache->storeDisplayImage(source, image);
  return image;
}

}  // namespace pelora
