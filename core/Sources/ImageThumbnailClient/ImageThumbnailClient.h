// Quick pictures of photos that are not processed yet: the upright
// thumbnail of an image source, at most 1024 pixels on its long side, as an
// RGBA8 bitmap in sRGB with premultiplied alpha. Results are kept in memory
// by reference (an absent thumbnail too), so returning to a photo shows it at
// once and concurrent requests for one photo share one read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Concurrency/Actor.h"
#include "ImageEngine/Bitmap.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "ImageSource/ImageSource.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "SimpleCaching/SimpleAsyncCache.h"

namespace pelora {

struct ImageThumbnailClient {
  // The thumbnail, or none when the source has no image. Reader errors
  // (a photo-library asset that is gone) are thrown and not cached.
  std::function<std::optional<Bitmap>(const ImageSourceReference&)> fetchThumbnailImage;

  static constexpr std::string_view dependencyName = "imageThumbnailClient";
  // One service for the process, with a 10 MiB budget.
  static ImageThumbnailClient liveValue();
  static ImageThumbnailClient previewValue() { return liveValue(); }
  // Reports "Unimplemented: 'ImageThumbnailClient.fetchThumbnailImage'" and throws.
  static ImageThumbnailClient testValue();
};

// Bytes of a thumbnail: width × height × 4 (8-bit RGBA).
std::int64_t thumbnailByteCost(const Bitmap& thumbnail);

// Counts what the thumbnail cache holds, for its log lines. Each addition
// and each eviction is a step of its actor, taken in the order they happen
// (an addition is counted before the thumbnail is stored, so before any
// eviction of it), so the counts never go below zero.
class ThumbnailCacheDelegate {
 public:
  explicit ThumbnailCacheDelegate(std::int64_t costLimit) : costLimit_(costLimit) {}
  ThumbnailCacheDelegate(const ThumbnailCacheDelegate&) = delete;
  ThumbnailCacheDelegate& operator=(const ThumbnailCacheDelegate&) = delete;

  void didAdd(const Bitmap& thumbnail);
  // An evicted entry; an absent thumbnail counts nothing.
  void willEvict(const std::optional<Bitmap>& thumbnail);

  std::int64_t costCount();
  std::int64_t itemCount();
  std::int64_t costLimit() const { return costLimit_; }

 private:
  Actor actor_;
  std::int64_t costCount_ = 0;
  std::int64_t itemCount_ = 0;
  const std::int64_t costLimit_;
};

// The live client's machinery; tests make their own with a reader of their own.
class ImageThumbnailService {
 public:
  // Reads the upright thumbnail of a reference at a maximum pixel size, or
  // null; may throw.
  using Read = std::function<ImagePtr(const ImageSourceReference&, int maxPixelSize)>;

  static constexpr std::int64_t defaultCostLimit = 10'485'760;
  static constexpr std::size_t countLimit = 4096;
  static constexpr int maxPixelSize = 1024;

  // Without `read`, the image source reader with network access allowed.
  explicit ImageThumbnailService(std::int64_t costLimit = defaultCostLimit, Read read = {});

  std::optional<Bitmap> fetchThumbnailImage(const ImageSourceReference& reference);

  ThumbnailCacheDelegate& delegate() { return *delegate_; }
  // Drops every cached thumbnail (counted as evictions).
  void removeAll() { cache_.removeAll(); }

 private:
  // What a read needs; shared with reads in flight, which may outlive a
  // request that stopped waiting.
  struct Maker {
    Maker(std::shared_ptr<ThumbnailCacheDelegate> delegate, Read read, const ImageContext::Options& options)
        : delegate(std::move(delegate)), read(std::move(read)), context(options) {}
    std::shared_ptr<ThumbnailCacheDelegate> delegate;
    Read read;
    ImageContext context;
    std::optional<Bitmap> makeThumbnail(const ImageSourceReference& reference) const;
  };

  std::shared_ptr<ThumbnailCacheDelegate> delegate_;
  ImageSourceReader imageSourceReader_;
  std::shared_ptr<const Maker> maker_;
  SimpleAsyncCache<ImageSourceReference, std::optional<Bitmap>> cache_;
};

// The colour kernel thumbnails pass through, registered as "ci_thumbnail"
// (arguments: opacity). Colour is kept and alpha multiplied by the opacity,
// each channel clamped to 0…1 (unpremultiplied, in the working space):
//   (r, g, b, a) → (clamp(r), clamp(g), clamp(b), clamp(a · opacity)).
// With opacity 1 a thumbnail of an sRGB photo is the photo.
ColorKernelRef thumbnailKernel();

}  // namespace pelora
