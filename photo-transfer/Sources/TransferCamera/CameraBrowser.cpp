/*
 * Keeps one `Camera` for each reported device that has a USB location, and passes changes on to
 * streams and waiting callers. Additions and removals arrive as steps of the actor, edit
 * `connected_` and signal the observers; an addition may also release the callers blocked in
 * `cameras`. Waiters and observers draw their ids from one counter, and the id is what a timer or
 * the end of a stream later uses to find its entry.
 */
#include "TransferCamera/CameraBrowser.h"

#include <algorithm>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "TransferCamera/GPhotoCameraDevice.h"

namespace pelora {

std::shared_ptr<CameraBrowser> CameraBrowser::make(std::shared_ptr<CameraDeviceBrowser> browser,
                                                   std::shared_ptr<Clock> clock) {
  std::shared_ptr<CameraBrowser> made(new CameraBrowser(std::move(browser), std::move(clock)));
  made->browser_->setDelegate(made);
  return made;
}

std::shared_ptr<CameraBrowser> CameraBrowser::shared() {
  // Never destroyed: the device browser's thread may report until the end.
  static auto* const instance = new std::shared_ptr<CameraBrowser>(
      make(std::make_shared<GPhotoCameraDeviceBrowser>(), ContinuousClock::make()));
  return *instance;
}

void CameraBrowser::startIfNeeded() {
  // Check and start share one step, so two callers cannot both start the browser.
  actor_.run([&] {
    if (!browser_->isBrowsing()) browser_->start();
  });
}

std::vector<std::shared_ptr<Camera>> CameraBrowser::connected() const {
  return actor_.run([&] { return connected_; });
}

std::shared_ptr<Camera> CameraBrowser::camera(const std::string& id) const {
  return actor_.run([&]() -> std::shared_ptr<Camera> {
    for (const auto& camera : connected_)
      if (camera->uuidString() == id) return camera;
    return nullptr;
  });
}

AsyncStream<CameraBrowser::Change> CameraBrowser::changes() {
  startIfNeeded();
  auto [stream, continuation] = AsyncStream<Change>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  actor_.run([&] {
    auto id = nextID_++;
    observers_.emplace(id, continuation);
    std::weak_ptr<CameraBrowser> weak = weak_from_this();
    continuation.onTermination([weak, id](AsyncStreamTermination) {
      // The end of a stream may be signalled on any thread, even inside a
      // step of this actor.
      Task<void>([weak, id] {
        if (auto self = weak.lock()) self->actor_.run([&] { self->observers_.erase(id); });
      });
    });
  });
  return std::move(stream);
}

std::vector<std::shared_ptr<Camera>> CameraBrowser::cameras(Clock::Duration timeout) {
  return actor_.run([&] {
    if (!connected_.empty()) return connected_;
    if (!browser_->isBrowsing()) browser_->start();
    // A device browser may report the devices already attached as it starts.
    if (!connected_.empty()) return connected_;
    auto id = nextID_++;
    withContinuation<void>([&](Continuation<void> continuation) {
      waiters_.emplace(id, std::move(continuation));
      // Holds the browser strongly until `timeout` has passed, even if a camera arrives sooner.
      Task<void>([self = shared_from_this(), id, timeout] {
        try {
          self->clock_->sleep(timeout);
        } catch (const CancellationError&) {
        }
        self->actor_.run([&] {
          // Arrival and time-out race for the waiter. Whichever comes first takes it out of the
          // map, and the other finds nothing, so the continuation is resumed once.
          auto found = self->waiters_.find(id);
          if (found == self->waiters_.end()) return;
          auto waiter = std::move(found->second);
          self->waiters_.erase(found);
          waiter.resume();
        });
      });
    });
    return connected_;
  });
}

void CameraBrowser::signalObservers() {
  for (const auto& [id, observer] : observers_) observer.yield(Change());
}

void CameraBrowser::deviceBrowserDidAddDevice(std::shared_ptr<CameraDevice> device, bool moreComing) {
  actor_.run([&] {
    // A device at no USB location (a network or serial camera) is never
    // offered.
    if (device->usbLocationID() != 0) {
      connected_.push_back(Camera::make(std::move(device), clock_));
      signalObservers();
    }
    // Stands outside the location check on purpose of the batch: if a USB camera comes with
    // `moreComing` set and a network camera ends the batch, the waiters are still released. A
    // batch without any USB camera leaves them waiting.
    if (!connected_.empty() && !moreComing) {
      auto waiters = std::exchange(waiters_, {});
      for (const auto& [id, waiter] : waiters) waiter.resume();
    }
  });
}

void CameraBrowser::deviceBrowserDidRemoveDevice(const std::shared_ptr<CameraDevice>& device, bool) {
  actor_.run([&] {
    // Matches by device pointer, so the device browser must report the same object it added.
    // Waiters are left alone, which is why `cameras` can still return an empty list.
    std::erase_if(connected_, [&](const std::shared_ptr<Camera>& camera) { return camera->device() == device; });
    signalObservers();
  });
}

}  // namespace pelora
