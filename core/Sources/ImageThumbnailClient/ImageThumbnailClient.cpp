/*
 * Produces thumbnails through a cache and keeps a running count of what it holds.
 * fetchThumbnailImage asks the cache, which is given Maker::makeThumbnail to read, clamp and
 * render an image as 8-bit sRGB. Maker and cache share one ThumbnailCacheDelegate: the maker
 * reports a finished bitmap to it and the cache reports evictions, so the two must agree on what
 * is counted.
 */
#include "ImageThumbnailClient/ImageThumbnailClient.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "Concurrency/Threads.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Kernel.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger logger("ImageThumbnailClient");
  return logger;
}

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// NaN is no colour: it becomes 0 rather than passing the clamp.
float clampChannel(float value) { return std::isnan(value) ? 0.0f : clamp01(value); }

}  // namespace

// The static makes registration happen once; later calls return the same kernel.
ColorKernelRef thumbnailKernel() {
  static const ColorKernelRef kernel = KernelRegistry::shared().add(ColorKernel::make(
      "ci_thumbnail", {ArgumentKind::number}, [](const KernelArguments& arguments) -> ColorKernel::RowFunction {
        // Read once for the whole application of the kernel and captured by value in the row
        // function.
        const float opacity = static_cast<float>(arguments.number(0));
        return [opacity](const PlanarRow& row) {
          for (std::size_t i = 0; i < row.count; ++i) {
            row.r[i] = clampChannel(row.r[i]);
            row.g[i] = clampChannel(row.g[i]);
            row.b[i] = clampChannel(row.b[i]);
            // Opacity scales alpha before the clamp and leaves the colour channels alone.
            row.a[i] = clampChannel(row.a[i] * opacity);
          }
        };
      }));
  return kernel;
}

// Four bytes per pixel, matching the rgba8 bitmaps rendered below: 512 × 341 gives 698,368. The
// cast comes before the product, so 20,000 × 30,000 × 4 does not overflow 32 bits.
std::int64_t thumbnailByteCost(const Bitmap& thumbnail) {
  return static_cast<std::int64_t>(thumbnail.width()) * thumbnail.height() * 4;
}

void ThumbnailCacheDelegate::didAdd(const Bitmap& thumbnail) {
  // Both counters change in one actor_ step, as they do on eviction.
  actor_.run([&] {
    costCount_ += thumbnailByteCost(thumbnail);
    itemCount_ += 1;
  });
}

void ThumbnailCacheDelegate::willEvict(const std::optional<Bitmap>& thumbnail) {
  // A missing thumbnail was not counted either, since makeThumbnail returns before didAdd;
  // subtracting for it would drive the counters too low.
  if (!thumbnail) return;
  actor_.run([&] {
    const std::int64_t cost = thumbnailByteCost(*thumbnail);
    costCount_ -= cost;
    itemCount_ -= 1;
    logger().debug("ThumbnailCacheDelegate evicted %s (%d \u00d7 %d) - %ld items @ %s of %s",
                   formatByteCount(cost, ByteCountStyle::memory).c_str(), thumbnail->width(), thumbnail->height(),
                   static_cast<long>(itemCount_), formatByteCount(costCount_, ByteCountStyle::memory).c_str(),
                   formatByteCount(costLimit_, ByteCountStyle::memory).c_str());
  });
}

std::int64_t ThumbnailCacheDelegate::costCount() {
  return actor_.run([&] { return costCount_; });
}

std::int64_t ThumbnailCacheDelegate::itemCount() {
  return actor_.run([&] { return itemCount_; });
}

namespace {

ImageThumbnailService::Read readerOf(const ImageSourceReader& reader) {
  // Captures just the flag, so the function does not depend on the reader object's lifetime.
  return [network = reader.isNetworkAccessAllowed](const ImageSourceReference& reference, int maxPixelSize) {
    return thumbnail(reference, maxPixelSize, network);
  };
}

}  // namespace

// Members are initialised in the order the class declares them, so delegate_ and
// imageSourceReader_ must be declared before maker_, and delegate_ before cache_ too.
ImageThumbnailService::ImageThumbnailService(std::int64_t costLimit, Read read)
    : delegate_(std::make_shared<ThumbnailCacheDelegate>(costLimit)),
      imageSourceReader_{.isNetworkAccessAllowed = true},
      maker_(std::make_shared<const Maker>(
          delegate_, read ? std::move(read) : readerOf(imageSourceReader_),
          ImageContext::Options{.name = "ImageThumbnailClient", .workingFormat = PixelFormat::rgbah})),
      cache_(
          [delegate = delegate_](const auto& box) { delegate->willEvict(box.wrappedValue); },
          [costLimit](auto& storage) {
            storage.setTotalCostLimit(costLimit);
            storage.setCountLimit(countLimit);
          }) {}

std::optional<Bitmap> ImageThumbnailService::fetchThumbnailImage(const ImageSourceReference& reference) {
  // The closure holds its own share of the maker and a copy of the reference, so it needs nothing
  // from this object or the caller.
  return cache_.value(
      reference, [maker = maker_, reference] { return maker->makeThumbnail(reference); },
      [](const std::optional<Bitmap>& thumbnail) -> std::int64_t {
        // Must use the same cost function as the delegate, or the cache's total and costCount_
        // would drift apart.
        return thumbnail ? thumbnailByteCost(*thumbnail) : 0;
      });
}

// An image that cannot be read, or whose extent is empty or infinite, gives nullopt, while a
// failed render throws. Sizes are rounded to whole pixels but kept at 1 or more: an extent 512
// wide and 0.384 high is rendered as 512 × 1.
std::optional<Bitmap> ImageThumbnailService::Maker::makeThumbnail(const ImageSourceReference& reference) const {
  logger().info("fetch thumbnail %s", reference.description().c_str());
  const ImagePtr image = read(reference, maxPixelSize);
  if (!image) return std::nullopt;
  const Rect extent = image->extent();
  if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
  // With opacity 1.0 alpha is not scaled, so the kernel just brings the channels into 0 to 1.
  const ImagePtr filtered = thumbnailKernel()->apply(image, KernelArguments{1.0});
  // The reader's sizes are whole pixels up to rounding of the scale.
  const Rect pixels{std::round(extent.x), std::round(extent.y), std::max(1.0, std::round(extent.width)),
                    std::max(1.0, std::round(extent.height))};
  // Rendered on a thread of its own: a pool thread that ran oneTBB work would
  // stay attached to oneTBB for the life of the pool, keeping its workers
  // from being joined at exit.
  Bitmap bitmap;
  // Carries an exception back to the calling thread, as one that escapes a std::thread's function
  // ends the program. The lambda writes to these locals by reference, so the call must not return
  // before it has finished.
  std::exception_ptr failure;
  runOnThreadOfItsOwn([&] {
    try {
      bitmap = context.createBitmap(filtered, pixels, PixelFormat::rgba8, ColorProfile::named(NamedColorSpace::sRGB));
    } catch (...) {
      failure = std::current_exception();
    }
  });
  // Comes before didAdd, so a failed render is not counted.
  if (failure) std::rethrow_exception(failure);
  // Counted before the cache stores it, so before any eviction of it.
  delegate->didAdd(bitmap);
  return bitmap;
}

// Copies of the client share one service, and so one cache, through the captured pointer; another
// call to liveValue starts a separate cache.
ImageThumbnailClient ImageThumbnailClient::liveValue() {
  auto service = std::make_shared<ImageThumbnailService>();
  return {.fetchThumbnailImage = [service](const ImageSourceReference& reference) {
    return service->fetchThumbnailImage(reference);
  }};
}

// Builds no service, so neither a cache nor a rendering context is created.
ImageThumbnailClient ImageThumbnailClient::testValue() {
  return {.fetchThumbnailImage = unimplementedThrowing<std::optional<Bitmap>(const ImageSourceReference&)>(
              "ImageThumbnailClient.fetchThumbnailImage")};
}

}  // namespace pelora
