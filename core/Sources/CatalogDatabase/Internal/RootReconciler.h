// Turns the rescan requests of one projects folder into scans that are
// debounced and coalesced: requests less than 250 ms apart give one scan
// 250 ms after the last of them (on the registry's continuous clock), and
// any number of requests while a scan runs give exactly one more scan as
// soon as it ends. A folder never has two scans at once.
//
// It has no serial context of its own: every operation runs on the actor
// it is given (`isolation`, the syncer's), so the owner calls it directly
// and its tasks come back to that actor to change its state. The scan runs
// on a detached task, off the actor. The actor is held weakly, so that its
// owner may hold the reconciler; a running scan holds it (and the owner
// whose ownership the pointer shares) until the scan's end has been
// handled on it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Clocks/Clock.h"
#include "Concurrency/Actor.h"
#include "Concurrency/Task.h"

namespace pelora {

class RootReconciler : public std::enable_shared_from_this<RootReconciler> {
 public:
  static constexpr Clock::Duration debounceInterval = std::chrono::milliseconds(250);

  // `scan` must not throw. The clock is read from the registry here.
  static std::shared_ptr<RootReconciler> make(std::shared_ptr<Actor> isolation, std::function<void()> scan);

  // Requests a scan.
  void schedule();
  // Requests a scan that may wait: `delay` after the first such request
  // still waiting, the request is made as by `schedule`. Further deferred
  // requests in the meantime join the waiting one, so they give at most one
  // scan per `delay`.
  void scheduleDeferred(Clock::Duration delay);
  // Drops the waiting debounce, a waiting deferred request and any pending
  // request; a running scan runs to its end and starts no follow-up.
  void cancel();

  RootReconciler(std::shared_ptr<Actor> isolation, std::function<void()> scan, std::shared_ptr<Clock> clock);

 private:
  void startScan();
  void scanFinished();
  void launchScan();

  std::weak_ptr<Actor> isolation_;
  std::function<void()> scan_;
  std::optional<Task<void>> debounceTask_;
  std::optional<Task<void>> deferredTask_;
  std::optional<Task<void>> inflight_;
  bool pending_ = false;
  std::shared_ptr<Clock> clock_;
};

}  // namespace pelora
