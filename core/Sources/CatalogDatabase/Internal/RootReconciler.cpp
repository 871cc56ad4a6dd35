#include "CatalogDatabase/Internal/RootReconciler.h"

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

std::shared_ptr<RootReconciler> RootReconciler::make(std::shared_ptr<Actor> isolation, std::function<void()> scan) {
  return std::make_shared<RootReconciler>(std::move(isolation), std::move(scan), dependency<ContinuousClockKey>());
}

RootReconciler::RootReconciler(std::shared_ptr<Actor> isolation, std::function<void()> scan,
                               std::shared_ptr<Clock> clock)
    : isolation_(isolation), scan_(std::move(scan)), clock_(std::move(clock)) {}

void RootReconciler::schedule() {
  auto isolation = isolation_.lock();
  if (!isolation) return;
  isolation->run([&] {
    if (inflight_) {
      pending_ = true;
      return;
    }
    if (debounceTask_) debounceTask_->cancel();
    auto deadline = Clock::later(clock_->now(), debounceInterval);
    std::weak_ptr<RootReconciler> weak = weak_from_this();
    debounceTask_.emplace([weak, clock = clock_, deadline](std::stop_token token) {
      try {
        clock->sleepUntil(deadline);
      } catch (const CancellationError&) {
        // Checked below.
      }
      if (token.stop_requested()) return;
      auto self = weak.lock();
      if (!self) return;
      auto isolation = self->isolation_.lock();
      if (!isolation) return;
      isolation->run([&] {
        // A newer request or a cancel may have come in while this task was
        // on its way here; only the current wait starts a scan.
        if (token.stop_requested()) return;
        self->startScan();
      });
    });
  });
}

void RootReconciler::scheduleDeferred(Clock::Duration delay) {
  auto isolation = isolation_.lock();
  if (!isolation) return;
  isolation->run([&] {
    if (deferredTask_) return;
    auto deadline = Clock::later(clock_->now(), delay);
    std::weak_ptr<RootReconciler> weak = weak_from_this();
    deferredTask_.emplace([weak, clock = clock_, deadline](std::stop_token token) {
      try {
        clock->sleepUntil(deadline);
      } catch (const CancellationError&) {
        // Checked below.
      }
      if (token.stop_requested()) return;
      auto self = weak.lock();
      if (!self) return;
      auto isolation = self->isolation_.lock();
      if (!isolation) return;
      isolation->run([&] {
        // A cancel may have come in while this task was on its way here.
        if (token.stop_requested()) return;
        self->deferredTask_.reset();
        self->schedule();
      });
    });
  });
}

void RootReconciler::cancel() {
  auto isolation = isolation_.lock();
  if (!isolation) return;
  isolation->run([&] {
    if (debounceTask_) debounceTask_->cancel();
    debounceTask_.reset();
    if (deferredTask_) deferredTask_->cancel();
    deferredTask_.reset();
    pending_ = false;
  });
}

void RootReconciler::startScan() {
  debounceTask_.reset();
  if (inflight_) {
    // Never two scans of one folder at once: the running one is followed up.
    pending_ = true;
    return;
  }
  launchScan();
}

void RootReconciler::launchScan() {
  // Called on the isolation, so it is alive here; the scan keeps it so.
  auto isolation = isolation_.lock();
  if (!isolation) return;
  inflight_.emplace(Task<void>::detached([self = shared_from_this(), isolation] {
    try {
      self->scan_();
    } catch (const std::exception& error) {
      reportIssue(std::string("A folder scan threw: ") + error.what());
    }
    isolation->run([&] { self->scanFinished(); });
  }));
}

void RootReconciler::scanFinished() {
  inflight_.reset();
  if (!pending_) return;
  pending_ = false;
  launchScan();
}

}  // namespace pelora
