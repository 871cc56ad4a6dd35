// Schedulers: executors with a notion of time. The `mainQueue` dependency is
// one; the application binds it to the Qt event loop, tests use the manual
// `TestScheduler`.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Executor.h"

namespace pelora {

// A handle on a job scheduled for later; `cancel` keeps it from running.
class ScheduledJob {
 public:
  ScheduledJob() = default;
  explicit ScheduledJob(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
  void cancel() const {
    if (cancelled_) cancelled_->store(true);
  }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

class Scheduler : public Executor {
 public:
  virtual Clock::Instant now() const = 0;

  // Runs `job`, with the task-locals current here, once `delay` has passed.
  ScheduledJob scheduleAfter(Clock::Duration delay, Job job);

 protected:
  virtual void executeAfter(Clock::Duration delay, Job job) = 0;
};

// A scheduler that runs nothing by itself: a test runs its jobs, on the
// test's thread, through `advance` or `run`. Jobs may be enqueued from any
// thread.
class TestScheduler final : public Scheduler {
 public:
  static std::shared_ptr<TestScheduler> make();

  Clock::Instant now() const override;

  // Moves time forward by `duration`, running every job due by then in order
  // of due time (then of arrival), including jobs those jobs schedule.
  void advance(Clock::Duration duration = Clock::Duration::zero());
  // Runs every job, moving time to each one's due time.
  void run();

  // Jobs waiting, due now or later.
  std::size_t pendingCount() const;
  // Blocks until a job is waiting, or gives up after `timeout`.
  bool waitForPending(std::chrono::steady_clock::duration timeout);

 protected:
  void execute(Job job) override;
  void executeAfter(Clock::Duration delay, Job job) override;

 private:
  struct Entry {
    Clock::Instant due;
    std::uint64_t order;
    Job job;
  };
  void add(Clock::Instant due, Job job);
  bool runNext(Clock::Instant limit);

  mutable std::mutex mutex_;
  std::condition_variable added_;
  Clock::Instant now_;
  std::uint64_t nextOrder_ = 0;
  std::vector<Entry> entries_;
};

// The live scheduler used until the application installs its own: jobs run
// one at a time, in order, on pool threads; delays are timed on the
// continuous clock.
class SerialScheduler final : public Scheduler {
 public:
  static std::shared_ptr<SerialScheduler> make();
  SerialScheduler();

  Clock::Instant now() const override;

 protected:
  void execute(Job job) override;
  void executeAfter(Clock::Duration delay, Job job) override;

 private:
  std::shared_ptr<SerialExecutor> executor_;
  std::shared_ptr<ContinuousClock> clock_;
};

}  // namespace pelora
