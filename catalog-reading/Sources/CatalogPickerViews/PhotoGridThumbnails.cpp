/*
 * Decodes photo thumbnails on pool tasks behind a fixed number of slots and keeps the outcomes in
 * a cost-bounded cache. A request first tries the cache, then joins the queue in Storage;
 * startWaiters moves waiters from the queue into slots, and each finished decode frees its slot
 * and calls startWaiters again, which keeps the queue moving. The blocking call is built on the
 * queued one and sleeps until its callback fires. Storage is shared with the running decodes, so
 * it outlives the grid object while one is in flight.
 */
#include "CatalogPickerViews/PhotoGridThumbnails.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <utility>

#include "CatalogPickerViews/EngineImages.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/BoundedCache.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "ImageSourceReader/ImageSourceReader.h"

namespace pelora {

namespace {

using Done = std::function<void(std::optional<PhotoGridThumbnail>)>;

// The floor of 1 makes unreadable entries count toward the limit, so they are evicted like images.
// A full 512 by 512 image at 4 bytes a pixel costs 1,048,576, so the default limit holds 256 of
// them.
std::int64_t costOf(const PhotoGridThumbnail& thumbnail) {
  return thumbnail.isUnreadable() ? 1 : std::max<std::int64_t>(1, thumbnail.image.sizeInBytes());
}

}  // namespace

struct PhotoGridThumbnails::Storage : std::enable_shared_from_this<Storage> {
  // A waiter leaves the queue either started or withdrawn, never both. Both flags change under the
  // storage mutex, and whoever sets one takes on the single call of `done`.
  struct Waiter {
    URL url;
    Done done;
    bool started = false;
    bool withdrawn = false;
  };

  Decoder decoder;
  BoundedCache<URL, PhotoGridThumbnail> cache;
  std::mutex mutex;
  // Slots taken, from 0 to decodeWidth; guarded by the mutex, as is the queue.
  int inUse = 0;
  std::deque<std::shared_ptr<Waiter>> waiting;

  Storage(Decoder decoder, std::int64_t byteLimit)
      : decoder(std::move(decoder)),
        cache(BoundedCache<URL, PhotoGridThumbnail>::Options{
            .name = "PickerGridThumbnails", .totalCostLimit = byteLimit, .willEvict = {}}) {}

  // Takes a slot for the oldest waiter while one is free.
  void startWaiters() {
    // Waiters are picked under the lock but launched after it, because decode takes the same
    // non-recursive mutex. With 3 slots in use and 2 waiting, one starts, inUse becomes 4 and the
    // other stays queued.
    std::vector<std::shared_ptr<Waiter>> starting;
    {
      std::lock_guard lock(mutex);
      while (inUse < decodeWidth && !waiting.empty()) {
        auto waiter = std::move(waiting.front());
        waiting.pop_front();
        waiter->started = true;
        ++inUse;
        starting.push_back(std::move(waiter));
      }
    }
    for (auto& waiter : starting) {
      // The captured shared pointer keeps Storage alive until the decode has answered, even if the
      // grid object is destroyed meanwhile.
      Task<void>::detached([self = shared_from_this(), waiter] { self->decode(*waiter); });
    }
  }

  void decode(Waiter& waiter) {
    // Another request for the same file may have finished while this one waited.
    std::optional<PhotoGridThumbnail> result = cache.value(waiter.url);
    if (!result) {
      result.emplace();
      try {
        result->image = decoder(waiter.url);
      } catch (const std::exception&) {
        // A failure becomes a cached outcome, so asking again for the same file does not decode it
        // again while the entry lasts.
        result = PhotoGridThumbnail::unreadable();
      }
      // Converted here, on the decoding task, to the format QPainter draws quickly, and before
      // costOf measures the bytes.
      if (!result->isUnreadable() && result->image.format() != QImage::Format_ARGB32_Premultiplied)
        result->image = result->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      // Stored before the slot is freed, so the next waiter for this file finds the entry when it
      // looks.
      cache.setValue(*result, waiter.url, costOf(*result));
    }
    // The slot passes on before the caller hears of its result.
    {
      std::lock_guard lock(mutex);
      --inUse;
    }
    startWaiters();
    waiter.done(std::move(result));
  }
};

namespace {

class QueuedRequest : public PhotoGridThumbnails::Request {
 public:
  QueuedRequest(std::weak_ptr<PhotoGridThumbnails::Storage> storage,
                std::shared_ptr<PhotoGridThumbnails::Storage::Waiter> waiter)
      : storage_(std::move(storage)), waiter_(std::move(waiter)) {}

  void cancel() override {
    auto storage = storage_.lock();
    // Without storage nothing is left to answer: the destructor has withdrawn the queued waiters,
    // and a running decode would still hold the storage.
    if (!storage) return;
    {
      std::lock_guard lock(storage->mutex);
      if (waiter_->started || waiter_->withdrawn) return;
      waiter_->withdrawn = true;
      // Compares pointers, so other requests for the same URL keep their places.
      std::erase(storage->waiting, waiter_);
    }
    // Called outside the lock, since the callback may come back into the grid and lock the mutex
    // again.
    waiter_->done(std::nullopt);
  }

 private:
  std::weak_ptr<PhotoGridThumbnails::Storage> storage_;
  std::shared_ptr<PhotoGridThumbnails::Storage::Waiter> waiter_;
};

class AnsweredRequest : public PhotoGridThumbnails::Request {
 public:
  void cancel() override {}
};

}  // namespace

// The `pelora::` qualifier is needed, because a plain `thumbnail` would find this class's own
// method.
QImage PhotoGridThumbnails::decodeWithImageSourceReader(const URL& url) {
  const ImagePtr image = pelora::thumbnail(ImageSourceReference::fromFileURL(url), maxPixelSize, true);
  return qImageFromEngineImage(image);
}

PhotoGridThumbnails::PhotoGridThumbnails(Decoder decoder, std::int64_t byteLimit)
    : storage_(std::make_shared<Storage>(std::move(decoder), byteLimit)) {}

PhotoGridThumbnails::~PhotoGridThumbnails() {
  // Waiters never started are withdrawn; running decodes finish on their own.
  std::deque<std::shared_ptr<Storage::Waiter>> withdrawn;
  {
    std::lock_guard lock(storage_->mutex);
    withdrawn.swap(storage_->waiting);
    // Marked so that a later cancel through a request handle does not answer the waiter a second
    // time.
    for (auto& waiter : withdrawn) waiter->withdrawn = true;
  }
  for (auto& waiter : withdrawn) waiter->done(std::nullopt);
}

std::optional<PhotoGridThumbnail> PhotoGridThumbnails::cached(const URL& url) const {
  return storage_->cache.value(url);
}

// On a hit `done` has already run when the handle is returned, so the callback must not rely on
// having it.
std::shared_ptr<PhotoGridThumbnails::Request> PhotoGridThumbnails::request(const URL& url, Done done) {
  if (auto hit = storage_->cache.value(url)) {
    done(std::move(hit));
    return std::make_shared<AnsweredRequest>();
  }
  auto waiter = std::make_shared<Storage::Waiter>(Storage::Waiter{url, std::move(done)});
  {
    std::lock_guard lock(storage_->mutex);
    storage_->waiting.push_back(waiter);
  }
  storage_->startWaiters();
  return std::make_shared<QueuedRequest>(storage_, std::move(waiter));
}

std::optional<PhotoGridThumbnail> PhotoGridThumbnails::thumbnail(const URL& url) {
  if (auto hit = storage_->cache.value(url)) return hit;
  // A request cancelled before it reaches the slots is never queued.
  if (isCancelled()) return std::nullopt;
  struct Answer {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool answered = false;
    std::optional<PhotoGridThumbnail> value;
  };
  // Shared between this call and the callback, which the waiter owns.
  auto answer = std::make_shared<Answer>();
  auto queued = request(url, [answer](std::optional<PhotoGridThumbnail> value) {
    std::lock_guard lock(answer->mutex);
    answer->value = std::move(value);
    answer->answered = true;
    answer->changed.notify_all();
  });
  {
    // A cancel while waiting withdraws the request, which answers none.
    std::stop_callback withdraw(currentStopToken(), [queued] { queued->cancel(); });
    std::unique_lock lock(answer->mutex);
    blockingWait([&] { answer->changed.wait(lock, [&] { return answer->answered; }); });
  }
  // Read without the lock, since the callback runs once and has already stored its value.
  return std::move(answer->value);
}

std::size_t PhotoGridThumbnails::waitingCount() const {
  std::lock_guard lock(storage_->mutex);
  return storage_->waiting.size();
}

std::int64_t PhotoGridThumbnails::cachedBytes() const { return storage_->cache.totalCost(); }

}  // namespace pelora
