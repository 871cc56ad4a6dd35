// Small pictures of transfer files for the survey grid and the run's
// entries: a file reachable by URL (on a folder source, or a delivered copy)
// is read with the project's image readers; a file on a camera is the
// preview the camera keeps for it (else, for an image file, the file read
// from the camera and decoded), fetched through the camera thumbnail queue. Neither operation throws; every failure gives nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "ImageEngine/Bitmap.h"
#include "TransferCore/SourceFile.h"
#include "URL/URL.h"

namespace pelora {

class CameraThumbnailQueue;
class ConcurrencyLimiter;

// A decoded picture (8-bit RGBA in sRGB, premultiplied), shared and never
// changed; two thumbnails are equal when they hold the same bitmap.
struct Thumbnail {
  std::shared_ptr<const Bitmap> image;
  friend bool operator==(const Thumbnail& a, const Thumbnail& b) { return a.image == b.image; }
};

struct ThumbnailClient {
  // The picture of the file at the URL for a square of `size` points: at
  // most size × 2 pixels on its long side, upright. Nothing for a file that
  // is no image or cannot be read, and for a request cancelled before its
  // read could start.
  std::function<std::optional<Thumbnail>(const URL& url, double size)> thumbnail;
  // The camera's own preview of a camera file, as stored (no orientation
  // applied). An image file the camera keeps no preview for is read from
  // the camera instead (up to 48 MB, within 10 s) and decoded, upright, to
  // at most 512 pixels on its long side.
  std::function<std::optional<Thumbnail>(const SourceFile& file)> cameraThumbnail;

  // Every file read is a full decode here, so file thumbnails pass
  // `reads`: one at a time per slot, the others waiting (a request
  // cancelled while it waits reads nothing). `read` makes the picture of a
  // file for a longest side in pixels.
  using FileRead = std::function<std::optional<Thumbnail>(const URL& url, int maxPixelSize)>;
  static ThumbnailClient over(FileRead read, std::shared_ptr<ConcurrencyLimiter> reads,
                              std::shared_ptr<CameraThumbnailQueue> queue);
  // The project's image readers (a file's largest fitting preview, else the
  // whole image, scaled); as many reads at once as the machine has cores.
  static FileRead imageFileRead();
  // A picture of image file data (JPEG, TIFF, PNG, HEIF) as stored; nothing
  // for data that is no image.
  static std::optional<Thumbnail> decode(const std::vector<std::uint8_t>& data);

  static constexpr std::string_view dependencyName = "thumbnails";
  // One queue and one limiter for the whole application.
  static ThumbnailClient liveValue();
  static ThumbnailClient previewValue();
  // Report "Unimplemented: 'ThumbnailClient.thumbnail'" and
  // "Unimplemented: 'ThumbnailClient.cameraThumbnail'", then give nothing.
  static ThumbnailClient testValue();
};

}  // namespace pelora
