#include "TransferFeature/Clients/ThumbnailClient.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "Concurrency/Cancellation.h"
#include "Concurrency/ConcurrencyLimiter.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "TransferFeature/Clients/CameraThumbnailQueue.h"
#include "TransferModel/SourceCameraClient.h"

namespace pelora {

namespace {

// The image's pixels as an 8-bit sRGB bitmap; rendered on a thread of its
// own, so that no pool thread stays attached to the renderer's workers.
std::optional<Thumbnail> rendered(const ImagePtr& image) {
  if (!image) return std::nullopt;
  const Rect extent = image->extent();
  if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
  const Rect pixels{std::round(extent.x), std::round(extent.y), std::max(1.0, std::round(extent.width)),
                    std::max(1.0, std::round(extent.height))};
  std::optional<Thumbnail> result;
  std::thread([&] {
    try {
      static const ImageContext context;
      result = Thumbnail{std::make_shared<const Bitmap>(context.createBitmap(
          image, pixels, PixelFormat::rgba8, ColorProfile::named(NamedColorSpace::sRGB)))};
    } catch (...) {
      result.reset();
    }
  }).join();
  return result;
}

std::optional<Thumbnail> cameraThumbnailOf(const SourceFile& file, const std::shared_ptr<CameraThumbnailQueue>& queue) {
  const auto camera = dependency<SourceCameraClient>();
  const UUID id = UUID::random();
  const bool granted = withTaskCancellationHandler([&] { return queue->take(id); },
                                                   [queue, id] { Task<void>([queue, id] { queue->cancel(id); }); });
  if (!granted) return std::nullopt;
  if (isCancelled()) {
    queue->release();
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> data;
  try {
    data = camera.thumbnail(file);
  } catch (...) {
    data.reset();
  }
  queue->release();
  if (!data) return std::nullopt;
  return ThumbnailClient::decode(*data);
}

}  // namespace

ThumbnailClient ThumbnailClient::over(FileRead read, std::shared_ptr<ConcurrencyLimiter> reads,
                                      std::shared_ptr<CameraThumbnailQueue> queue) {
  ThumbnailClient client;
  client.thumbnail = [read = std::move(read), reads](const URL& url, double size) -> std::optional<Thumbnail> {
    try {
      reads->acquireSlot();
    } catch (const CancellationError&) {
      return std::nullopt;
    }
    struct Release {
      ConcurrencyLimiter& limiter;
      ~Release() { limiter.releaseSlot(); }
    } release{*reads};
    // A request cancelled before its turn came reads nothing.
    if (isCancelled()) return std::nullopt;
    try {
      return read(url, std::max(1, int(std::ceil(size * 2))));
    } catch (...) {
      return std::nullopt;
    }
  };
  client.cameraThumbnail = [queue = std::move(queue)](const SourceFile& file) { return cameraThumbnailOf(file, queue); };
  return client;
}

ThumbnailClient::FileRead ThumbnailClient::imageFileRead() {
  return [](const URL& url, int maxPixelSize) -> std::optional<Thumbnail> {
    if (!url.isFileURL()) return std::nullopt;
    return rendered(fileThumbnail(url, maxPixelSize));
  };
}

std::optional<Thumbnail> ThumbnailClient::decode(const std::vector<std::uint8_t>& data) {
  if (data.empty()) return std::nullopt;
  // The readers take files: the data passes through a private temporary one.
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) return std::nullopt;
  std::string path = (folder / "pelora-camera-thumbnail-XXXXXX").string();
  const int descriptor = ::mkstemp(path.data());
  if (descriptor < 0) return std::nullopt;
  std::optional<Thumbnail> result;
  const bool written = ::write(descriptor, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ::close(descriptor);
  if (written) result = rendered(readImageFile(path));
  std::filesystem::remove(path, error);
  return result;
}

ThumbnailClient ThumbnailClient::liveValue() {
  const auto cores = std::max(1u, std::thread::hardware_concurrency());
  return over(imageFileRead(), std::make_shared<ConcurrencyLimiter>(cores, ConcurrencyLimiter::Order::fifo),
              std::make_shared<CameraThumbnailQueue>());
}

ThumbnailClient ThumbnailClient::previewValue() { return liveValue(); }

ThumbnailClient ThumbnailClient::testValue() {
  ThumbnailClient client;
  client.thumbnail = unimplemented<std::optional<Thumbnail>(const URL&, double)>("ThumbnailClient.thumbnail");
  client.cameraThumbnail =
      unimplemented<std::optional<Thumbnail>(const SourceFile&)>("ThumbnailClient.cameraThumbnail");
  return client;
}

}  // namespace pelora
