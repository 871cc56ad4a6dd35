// The thumbnails of one picker photo grid: decoded images by file URL
// (longer side at most 512 pixels), with files that did not decode cached as
// unreadable too, and decode slots that let at most four decodes of the grid
// run at once, first come, first served. A request takes its place in the
// queue when it is made (the grid asks from the GUI thread, on-screen cells
// top row first), not when a pool thread gets round to it, so the order the
// grid asks in is the order decodes start; a freed slot passes straight to
// the oldest waiter, and no thread is held while a request waits.
//
// The cache is bounded by its bytes (256 MB unless told otherwise; an
// unreadable entry costs one byte) and drops the least recently used entry
// first: a folder of tens of thousands of photos must not keep every decoded
// thumbnail. A dropped entry is simply decoded again when a cell asks.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "URL/URL.h"

namespace pelora {

// The outcome of one thumbnail request: an image, or unreadable (the file
// could not be opened or decoded), which a null image stands for.
struct PhotoGridThumbnail {
  QImage image;

  static PhotoGridThumbnail unreadable() { return {}; }
  bool isUnreadable() const { return image.isNull(); }
};

class PhotoGridThumbnails {
 public:
  // Decodes one file; a null image (or a throw) means unreadable. Called on
  // pool threads, never the GUI thread.
  using Decoder = std::function<QImage(const URL&)>;

  static constexpr int maxPixelSize = 512;
  static constexpr int decodeWidth = 4;
  static constexpr std::int64_t defaultByteLimit = 256 * 1024 * 1024;

  // The upright thumbnail through the image-source reader, at most 512
  // pixels on its longer side, network access allowed.
  static QImage decodeWithImageSourceReader(const URL& url);

  explicit PhotoGridThumbnails(Decoder decoder = &decodeWithImageSourceReader,
                               std::int64_t byteLimit = defaultByteLimit);
  ~PhotoGridThumbnails();
  PhotoGridThumbnails(const PhotoGridThumbnails&) = delete;
  PhotoGridThumbnails& operator=(const PhotoGridThumbnails&) = delete;

  // The cached outcome for `url`, at once; none when it was never decoded or
  // has been dropped.
  std::optional<PhotoGridThumbnail> cached(const URL& url) const;

  // The thumbnail of `url`, blocking: a cache hit returns at once without a
  // slot; otherwise the request waits for one of the four slots, looks the
  // cache up again (another request may have decoded it meanwhile), decodes
  // and caches. None only when the calling task was cancelled before or
  // while it waited; a cancellation after the decode began changes nothing.
  // Never call it on the GUI thread.
  std::optional<PhotoGridThumbnail> thumbnail(const URL& url);

  // A queued request; `cancel` withdraws it while it waits (its callback
  // then gets none), and does nothing once its decode began.
  class Request {
   public:
    virtual ~Request() = default;
    virtual void cancel() = 0;
  };
  // Queues a request for `url`, or answers a cache hit at once; `done` runs
  // exactly once, on a pool thread (or, for a hit or a cancel, on the
  // caller's), with the thumbnail or none when the request was withdrawn.
  std::shared_ptr<Request> request(const URL& url, std::function<void(std::optional<PhotoGridThumbnail>)> done);

  // For tests and diagnostics.
  std::size_t waitingCount() const;
  std::int64_t cachedBytes() const;

  // The queue and the cache, shared with the decodes in flight.
  struct Storage;

 private:
  std::shared_ptr<Storage> storage_;
};

}  // namespace pelora
