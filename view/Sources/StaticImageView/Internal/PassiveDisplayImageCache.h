// Pictures of passive displays (grid cells, static photo views): rendered
// once per key, however many views ask at the same time, and kept in one
// byte-limited cache for the process. A picture is an RGBA8 bitmap,
// premultiplied, in sRGB.
//
// Pictures nothing shows any more: whenever the process gives its kept
// memory back (Concurrency/ReleasableMemory.h: an import has ended, a quiet
// spell after work), the cache drops the pictures nothing outside it holds.
// A view showing a picture holds it and keeps it cached; the pictures of
// cells scrolled away or of a grid that went leave, and are rendered again
// when asked for.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "Concurrency/ReleasableMemory.h"
#include "ImageEngine/Bitmap.h"
#include "ImageEngine/Image.h"

namespace pelora {

// What a picture is of: a generator's cache identity of any hashable type
// (compared by type, then by value) and the scale it renders at.
class PassiveDisplayImageCacheKey {
 public:
  template <class Identity>
  PassiveDisplayImageCacheKey(Identity identity, double imageScale)
      : type_(typeid(Identity)),
        identity_(std::make_shared<const Identity>(std::move(identity))),
        equal_([](const void* a, const void* b) {
          return *static_cast<const Identity*>(a) == *static_cast<const Identity*>(b);
        }),
        identityHash_(std::hash<Identity>()(*static_cast<const Identity*>(identity_.get()))),
        imageScale(imageScale) {}

  friend bool operator==(const PassiveDisplayImageCacheKey& a, const PassiveDisplayImageCacheKey& b) {
    return a.type_ == b.type_ && a.imageScale == b.imageScale && a.equal_(a.identity_.get(), b.identity_.get());
  }
  // The identity's hash, then the scale (0 and −0 alike).
  std::size_t hashValue() const;

 private:
  std::type_index type_;
  std::shared_ptr<const void> identity_;
  bool (*equal_)(const void*, const void*);
  std::size_t identityHash_;

 public:
  double imageScale;
};

struct PassiveDisplayImageCacheUsage {
  std::int64_t bytesUsed = 0;
  std::int64_t bytesLimit = 0;
  std::int64_t itemCount = 0;
  bool operator==(const PassiveDisplayImageCacheUsage&) const = default;
};

struct PassiveDisplayImageCacheLimits {
  std::int64_t bytes = 0;
  bool operator==(const PassiveDisplayImageCacheLimits&) const = default;
};

// Bytes a picture holds: width × height × 4 × (bits per component ÷ 8,
// rounded down), in 64 bits.
std::int64_t passiveDisplayImageCost(const Bitmap& bitmap);

// "(1024 × 768)".
std::string passiveDisplayImageSizeText(const Bitmap& bitmap);

class PassiveDisplayImageCache {
 public:
  struct FailedToCreateCIImageError : std::exception {
    const char* what() const noexcept override { return "FailedToCreateCIImageError"; }
  };
  struct FailedToCreateCGImageError : std::exception {
    const char* what() const noexcept override { return "FailedToCreateCGImageError"; }
  };
  // Yields the image to render, or null for none; may throw.
  using Producer = std::function<ImagePtr()>;

  explicit PassiveDisplayImageCache(std::int64_t bytesLimit);
  ~PassiveDisplayImageCache();
  PassiveDisplayImageCache(const PassiveDisplayImageCache&) = delete;
  PassiveDisplayImageCache& operator=(const PassiveDisplayImageCache&) = delete;

  // The picture held for the key; never renders or waits.
  std::optional<Bitmap> fulfillImage(const PassiveDisplayImageCacheKey& key) const;
  // The held picture, or the one being made for an equal key, or a new one
  // made from the producer's image and kept. A cancelled caller stops
  // waiting with CancellationError; the picture is still made and kept.
  Bitmap resolveImage(const PassiveDisplayImageCacheKey& key, const Producer& producer);
  PassiveDisplayImageCacheUsage usage() const;
  void setLimits(const PassiveDisplayImageCacheLimits& limits);
  void clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  ReleasableMemoryRegistration unheld_;
};

// The cache as a dependency. The live and preview values each hold one cache
// of 1 GiB, made when the client is first resolved.
struct PassiveDisplayImageCacheClient {
  std::function<std::optional<Bitmap>(const PassiveDisplayImageCacheKey&)> fulfillImage;
  std::function<Bitmap(const PassiveDisplayImageCacheKey&, const PassiveDisplayImageCache::Producer&)> resolveImage;
  std::function<PassiveDisplayImageCacheUsage()> getCacheUsage;
  std::function<void(const PassiveDisplayImageCacheLimits&)> setCacheLimits;
  std::function<void()> clearCache;

  static constexpr std::string_view dependencyName = "passiveDisplayImageCache";
  static PassiveDisplayImageCacheClient liveValue();
  static PassiveDisplayImageCacheClient previewValue();
  // Reports "Unimplemented: 'PassiveDisplayImageCacheClient.<op>'"; then
  // fulfillImage answers none, resolveImage and getCacheUsage throw, the
  // others do nothing.
  static PassiveDisplayImageCacheClient testValue();
  static PassiveDisplayImageCacheClient over(std::shared_ptr<PassiveDisplayImageCache> cache);
};

}  // namespace pelora

template <>
struct std::hash<pelora::PassiveDisplayImageCacheKey> {
  std::size_t operator()(const pelora::PassiveDisplayImageCacheKey& key) const noexcept { return key.hashValue(); }
};
