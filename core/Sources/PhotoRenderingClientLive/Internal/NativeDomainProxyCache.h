// The in-memory tier of the proxy cache: decoded photos in the native domain
// at a proxy size, with denoise, lens corrections and perspective applied,
// in two byte-budgeted tiers. "working1k" holds proxies of short edge 1024,
// "larger" every other size; both materialised in half floats, which keep
// the disk proxies' 10 bits and more (a grid cell's 1k proxy of a 3:2 photo
// is 12.6 MB). A miss reads the disk proxy, writing it first when missing.
//
// Cost of a proxy: the bytes its pixels hold, whole pixels of its extent ×
// 8 bytes per pixel; 0 for an empty or infinite extent (never
// materialised); saturating at INT64_MAX.
//
// Proxies nothing shows any more: whenever the process gives its kept
// memory back (Concurrency/ReleasableMemory.h: an import has ended, a quiet
// spell after work), each tier drops the proxies that nothing outside the
// cache holds: a picture on screen that renders from its proxy (the develop
// view, an editor) holds it; a grid cell or a still view holds only the
// picture rendered from it (the passive cache's), so the proxies of the
// photos an import showed in the grid go once it has ended.
//
// A picture made without its file (the system refused the proxy's encoder
// or decoder its threads, or the cache's disk had no room for the file at
// any step of its write: isOutOfSpaceError, URL/FileError.h) is kept like
// one read from its file, and told to the unstored handler, which has the
// file written once the system allows it and then lets the picture go
// (`forgetUnstored`): the next read takes the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Concurrency/Executor.h"
#include "Concurrency/ReleasableMemory.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "SimpleCaching/LimitedAsyncCache.h"

namespace pelora {

// The disk proxy was still missing after it was written.
struct FailedToReadProxyError : std::exception {
  const char* what() const noexcept override { return "The preview of the image could not be read after it was made."; }
};

// Counts the items and bytes of one tier. Reports are applied one at a time,
// in the order they are posted, on the accountant's own serial executor, so
// an image evicted right after it was stored is counted added first.
class ImageCacheDelegate : public std::enable_shared_from_this<ImageCacheDelegate> {
 public:
  ImageCacheDelegate(std::int64_t bytesLimit, int bytesPerPixel);

  void added(const NativeDomainImage& image);
  void evicted(const NativeDomainImage& image);
  // Applied before it returns.
  void setBytesLimit(std::int64_t limit);
  NativeDomainCacheUsage usage();

  std::int64_t cost(const NativeDomainImage& image) const;
  int bytesPerPixel() const { return bytesPerPixel_; }

 private:
  std::shared_ptr<SerialExecutor> executor_ = SerialExecutor::make();
  const int bytesPerPixel_;
  // Touched only on the executor.
  std::int64_t itemCount_ = 0;
  std::int64_t bytesUsed_ = 0;
  std::int64_t bytesLimit_;
};

class NativeDomainProxyCache {
 public:
  struct Key {
    std::string diskCacheKey;
    EffectiveValue<Denoise> denoise;
    std::optional<LensCorrectionType> lensCorrectionType;
    EffectiveValue<EditLensCorrections> lensCorrections;
    PerspectiveWarpSettings perspective;

    static Key make(const NativeDomainProxyReadMemoryRequest& memory, const NativeDomainDiskProxyReadRequest& disk);
    bool operator==(const Key&) const = default;
    std::size_t hashValue() const;
  };
  using Tier = LimitedAsyncCache<Key, NativeDomainImage>;

  // A picture made in memory from its source because its file could be
  // neither written nor read: the photo, the proxy's file, where the tiers
  // keep the picture, and the picture itself.
  struct UnstoredProxy {
    ImageSourceReference reference;
    NativeDomainDiskProxyReadRequest disk;
    Key key;
    std::weak_ptr<const Image> picture;
  };
  using UnstoredHandler = std::function<void(const UnstoredProxy&)>;

  static constexpr std::int64_t defaultWorking1kLimit = std::int64_t{1} << 30;
  static constexpr std::int64_t defaultLargerLimit = std::int64_t{1} << 31;

  NativeDomainProxyCache(std::int64_t working1kLimit, std::int64_t largerLimit,
                         NativeDomainRenderingProxyClient nativeDomainRenderingProxyClient);

  // The cached proxy or nothing; never reads, decodes or waits for a fill.
  std::optional<NativeDomainImage> fulfill(const NativeDomainProxyReadMemoryRequest& memory,
                                           const NativeDomainDiskProxyReadRequest& disk);
  // The cached proxy, or a new one; equal concurrent requests share a fill.
  NativeDomainImage resolve(const NativeDomainProxyReadMemoryRequest& memory,
                            const NativeDomainDiskProxyReadRequest& disk);
  NativeDomainProxyCacheUsage usage();

  // Both tiers' byte limits (larger first), then both accountants'.
  void setLimits(std::int64_t working1kLimit, std::int64_t largerLimit);
  void removeAll();
  // The proxies only the cache holds leave it (see above).
  void removeUnheld();

  // Told of every picture made without its file; set before the cache is
  // used. Unset: nothing is told.
  void setUnstoredHandler(UnstoredHandler handler) { unstoredHandler_ = std::move(handler); }
  // The picture leaves its tier unless the tier holds another under its key
  // by now; whoever renders from it keeps it.
  void forgetUnstored(const UnstoredProxy& unstored);
  // A proxy's file was written: there is room on the cache's disk again.
  // From the first file that found no room until then, fills write none
  // (each would decode and encode its photo only to fail) and make their
  // pictures without their files at once.
  void roomAgain() { noRoom_->store(false); }

  static bool isWorking1k(const ImageSize& size) { return size == ImageSize::shortEdge(1024); }
  // The machine's processors this process may run on, clamped to 2...12.
  static int working1kFillLimit();

 private:
  struct TierState;
  TierState& tier(const NativeDomainDiskProxyReadRequest& disk);
  // Reads the disk proxy (writing it first when missing), applies the
  // corrections and materialises the result in the tier's format; a picture
  // made without its file is told to `unstored`.
  static NativeDomainImage fillProxy(const NativeDomainProxyReadMemoryRequest& memory,
                                     const NativeDomainDiskProxyReadRequest& disk, const Key& key, TierState& tier,
                                     const NativeDomainRenderingProxyClient& client, const UnstoredHandler& unstored,
                                     std::atomic<bool>& noRoom);
  std::shared_ptr<TierState> larger_;
  std::shared_ptr<TierState> working1k_;
  NativeDomainRenderingProxyClient client_;
  UnstoredHandler unstoredHandler_;
  std::shared_ptr<std::atomic<bool>> noRoom_ = std::make_shared<std::atomic<bool>>(false);
  ReleasableMemoryRegistration unheld_;
};

}  // namespace pelora

template <>
struct std::hash<pelora::NativeDomainProxyCache::Key> {
  std::size_t operator()(const pelora::NativeDomainProxyCache::Key& key) const noexcept { return key.hashValue(); }
};
