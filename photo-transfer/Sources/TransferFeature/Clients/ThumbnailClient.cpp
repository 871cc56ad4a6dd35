/*
 * Makes thumbnails along two paths, one for file URLs and one for camera files. A file URL waits
 * for a limiter slot and is then handed to the injected reader. A camera file waits for its turn
 * in the queue, is asked for as a stored preview and, failing that, is read whole; its bytes then
 * go through a temporary file, because the image readers take paths. A slot once granted has to be
 * given back on every way out, or later requests would wait for it.
 */
#include "TransferFeature/Clients/ThumbnailClient.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "Concurrency/Cancellation.h"
#include "Concurrency/ConcurrencyLimiter.h"
#include "Concurrency/Task.h"
#include "Concurrency/Threads.h"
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
  // Rounds to whole pixels but keeps at least one on each side: 341.3 by 0.4 becomes 341 by 1,
  // where plain rounding would ask for a bitmap of height 0.
  const Rect pixels{std::round(extent.x), std::round(extent.y), std::max(1.0, std::round(extent.width)),
                    std::max(1.0, std::round(extent.height))};
  std::optional<Thumbnail> result;
  // The lambda writes `result` by reference and the function returns it straight afterwards, so
  // this call has to last until the thread's work is done.
  runOnThreadOfItsOwn([&] {
    try {
      // Built by the first rendering and shared by the later ones; C++ makes this initialization
      // happen once even when several threads arrive together.
      static const ImageContext context;
      result = Thumbnail{std::make_shared<const Bitmap>(context.createBitmap(
          image, pixels, PixelFormat::rgba8, ColorProfile::named(NamedColorSpace::sRGB)))};
    } catch (...) {
      result.reset();
    }
  });
  return result;
}

// The picture of image file data, made by `read` from a private temporary
// file (the readers take files).
std::optional<Thumbnail> decodedThrough(const std::vector<std::uint8_t>& data,
                                        const std::function<ImagePtr(const std::string& path)>& read) {
  if (data.empty()) return std::nullopt;
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) return std::nullopt;
  std::string path = (folder / "pelora-camera-thumbnail-XXXXXX").string();
  // Creates the file under a unique name and writes that name over the X's in `path`, so the later
  // steps use the real path.
  const int descriptor = ::mkstemp(path.data());
  if (descriptor < 0) return std::nullopt;
  std::optional<Thumbnail> result;
  // A short write counts as a failure, so a picture is never made from part of the data.
  const bool written = ::write(descriptor, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ::close(descriptor);
  if (written) result = rendered(read(path));
  // The pixels are already in the bitmap, so the file can go; the `error` overload reports a
  // failed removal without throwing.
  std::filesystem::remove(path, error);
  return result;
}

// A camera file without a preview of its own is read whole for its picture,
// as a file on a card is, within bounds: image files only (raw files carry
// previews), at most this many bytes, read within this long, and decoded to
// at most this many pixels on the long side.
constexpr std::int64_t kLargestReadFile = 48 << 20;
constexpr auto kReadTimeLimit = std::chrono::seconds(10);
constexpr int kReadPictureSize = 512;

std::optional<std::vector<std::uint8_t>> cameraFileBytes(const SourceCameraClient& camera, const SourceFile& file) {
  const auto* source = file.root.cameraSource();
  // The bounds on `byteCount` also make the later `reserve` sound: it is between 1 and 48 ×
  // 1048576 = 50331648 bytes.
  if (source == nullptr || file.kind() != FileKind::image || file.byteCount <= 0 || file.byteCount > kLargestReadFile)
    return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeLimit;
  try {
    auto provider = camera.contentProvider(*source);
    if (!provider) return std::nullopt;
    auto stream = provider->requireContent(file)->open();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(file.byteCount));
    while (auto chunk = stream->read(1 << 20)) {
      // Tested after each chunk. The size is checked again because the stream may deliver more
      // than the listed `byteCount`.
      if (isCancelled() || std::chrono::steady_clock::now() > deadline ||
          static_cast<std::int64_t>(bytes.size() + chunk->size()) > kLargestReadFile) {
        stream->close();
        return std::nullopt;
      }
      bytes.insert(bytes.end(), chunk->begin(), chunk->end());
    }
    stream->close();
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<Thumbnail> cameraThumbnailOf(const SourceFile& file, const std::shared_ptr<CameraThumbnailQueue>& queue) {
  const auto camera = dependency<SourceCameraClient>();
  // Ties the wait to its cancellation: `take` and `cancel` get the same id, so cancelling ends
  // this request and no other.
  const UUID id = UUID::random();
  const bool granted = withTaskCancellationHandler([&] { return queue->take(id); },
                                                   [queue, id] { Task<void>([queue, id] { queue->cancel(id); }); });
  if (!granted) return std::nullopt;
  // The grant can come just as the task is cancelled; the slot is then held and must be returned
  // before leaving.
  if (isCancelled()) {
    queue->release();
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> data;
  try {
    data = camera.thumbnail(file);
  } catch (...) {
    // A throw is treated like a missing preview, so the whole-file read below is still tried.
    data.reset();
  }
  // The slot is released before decoding, which needs no camera. A preview that does not decode
  // gives nothing; the file is not read in its place.
  if (data) {
    queue->release();
    return ThumbnailClient::decode(*data);
  }
  // Read while the slot is held: the queue rations the camera's reads.
  data = cameraFileBytes(camera, file);
  queue->release();
  if (!data) return std::nullopt;
  return decodedThrough(*data, [](const std::string& path) {
    return fileThumbnail(URL::fileURL(path, false), kReadPictureSize);
  });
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
    // Gives the slot back on every exit below, exceptions included. It is declared after
    // `acquireSlot` so that a cancelled wait, which got no slot, releases none.
    struct Release {
      ConcurrencyLimiter& limiter;
      ~Release() { limiter.releaseSlot(); }
    } release{*reads};
    // A request cancelled before its turn came reads nothing.
    if (isCancelled()) return std::nullopt;
    try {
      // Two pixels per point, rounded up and at least 1: size 100.3 asks for 201, size 0 for 1.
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
  return decodedThrough(data, [](const std::string& path) { return readImageFile(path); });
}

// Each call makes its own limiter and queue, so the limits hold among copies of one client, not
// between separately made ones.
ThumbnailClient ThumbnailClient::liveValue() {
  // `hardware_concurrency` may return 0 when the number is unknown; one slot is then kept so that
  // reads can proceed.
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
