// The cameras connected to the machine: one `Camera` per camera device that
// the device browser reports, dropped when the device goes away, with change
// signals for observers and a bounded wait for a first camera.
//
// The browser's state is isolated on an actor of its own; the device
// browser's reports and every operation run as its steps. Operations that
// wait block their calling task, never the user interface's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Actor.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Continuation.h"
#include "TransferCamera/Camera.h"
#include "TransferCamera/CameraDevice.h"

namespace pelora {

class CameraBrowser final : public CameraDeviceBrowserDelegate, public std::enable_shared_from_this<CameraBrowser> {
 public:
  // A change of the connected list; observers list again.
  using Change = std::monostate;

  // Over `browser`, whose delegate it becomes; browsing is not started.
  // Cameras and time-outs wait on `clock`.
  static std::shared_ptr<CameraBrowser> make(std::shared_ptr<CameraDeviceBrowser> browser,
                                             std::shared_ptr<Clock> clock);
  // The one browser of the program, over libgphoto2 and the live clock;
  // made on first use and kept until the process ends.
  static std::shared_ptr<CameraBrowser> shared();

  CameraBrowser(const CameraBrowser&) = delete;
  CameraBrowser& operator=(const CameraBrowser&) = delete;

  // Starts the device browser unless it browses already; browsing never
  // stops.
  void startIfNeeded();
  // The connected cameras, in the order they appeared.
  std::vector<std::shared_ptr<Camera>> connected() const;
  // The first connected camera whose device's UUID string is `id`; a
  // camera without one never matches.
  std::shared_ptr<Camera> camera(const std::string& id) const;
  // Starts browsing if needed; one signal after every addition of a camera
  // and after every removal of a device. Only the newest undelivered signal
  // is kept.
  AsyncStream<Change> changes();
  // The connected cameras; when there are none, waits up to `timeout` for
  // the first batch of arrivals (cancelling the caller does not shorten
  // the wait) and answers what is connected then, possibly nothing.
  std::vector<std::shared_ptr<Camera>> cameras(Clock::Duration timeout);

  // What the device browser reports.
  void deviceBrowserDidAddDevice(std::shared_ptr<CameraDevice> device, bool moreComing) override;
  void deviceBrowserDidRemoveDevice(const std::shared_ptr<CameraDevice>& device, bool moreGoing) override;

 private:
  CameraBrowser(std::shared_ptr<CameraDeviceBrowser> browser, std::shared_ptr<Clock> clock)
      : browser_(std::move(browser)), clock_(std::move(clock)) {}
  void signalObservers();

  const std::shared_ptr<CameraDeviceBrowser> browser_;
  const std::shared_ptr<Clock> clock_;
  mutable Actor actor_;

  // Isolated on `actor_`.
  std::vector<std::shared_ptr<Camera>> connected_;
  std::uint64_t nextID_ = 0;
  std::map<std::uint64_t, Continuation<void>> waiters_;
  std::map<std::uint64_t, AsyncStream<Change>::Continuation> observers_;
};

}  // namespace pelora
