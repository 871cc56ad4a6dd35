/*
 * Runs jobs by time in two ways. The test scheduler keeps its entries under a mutex and runs them
 * on the thread that calls `advance` or `run`, the earliest due first; the live one hands jobs to
 * a serial executor, after a detached task has slept out the delay, if there is one.
 * `scheduleAfter` wraps a job for either with a cancel flag and the caller's task-locals.
 */
#include "Clocks/Scheduler.h"

#include <algorithm>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"

namespace pelora {

ScheduledJob Scheduler::scheduleAfter(Clock::Duration delay, Job job) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  executeAfter(delay, [cancelled, context = TaskLocalContext::current(), job = std::move(job)]() mutable {
    // Read once, when the job's turn comes: a cancelled job keeps its place until then, and a job
    // already started is not stopped.
    if (cancelled->load()) return;
    TaskLocalContext::Scope scope(context);
    job();
  });
  return ScheduledJob(std::move(cancelled));
}

std::shared_ptr<TestScheduler> TestScheduler::make() { return std::make_shared<TestScheduler>(); }

Clock::Instant TestScheduler::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void TestScheduler::execute(Job job) {
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{now_, nextOrder_++, std::move(job)});
  added_.notify_all();
}

void TestScheduler::executeAfter(Clock::Duration delay, Job job) {
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{Clock::later(now_, std::max(delay, Clock::Duration::zero())), nextOrder_++, std::move(job)});
  added_.notify_all();
}

bool TestScheduler::runNext(Clock::Instant limit) {
  Job job;
  {
    std::lock_guard lock(mutex_);
    auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == entries_.end() || next->due > limit) return false;
    // An entry added just as `advance` ends can be due before `now_`; time does not move back for
    // it.
    now_ = std::max(now_, next->due);
    job = std::move(next->job);
    entries_.erase(next);
  }
  // Runs without the lock, so the job may schedule more jobs or read the time.
  job();
  return true;
}

void TestScheduler::advance(Clock::Duration duration) {
  // Fixed before the first job runs: advancing by 3 s runs a job that reschedules itself each
  // second at 1, 2 and 3 s.
  const auto limit = Clock::later(now(), duration);
  while (runNext(limit)) {
  }
  std::lock_guard lock(mutex_);
  now_ = std::max(now_, limit);
}

void TestScheduler::run() {
  while (runNext(Clock::Instant::max())) {
  }
}

std::size_t TestScheduler::pendingCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool TestScheduler::waitForPending(std::chrono::steady_clock::duration timeout) {
  std::unique_lock lock(mutex_);
  return added_.wait_for(lock, timeout, [&] { return !entries_.empty(); });
}

std::shared_ptr<SerialScheduler> SerialScheduler::make() { return std::make_shared<SerialScheduler>(); }

SerialScheduler::SerialScheduler() : executor_(SerialExecutor::make()), clock_(ContinuousClock::make()) {}

Clock::Instant SerialScheduler::now() const { return clock_->now(); }

void SerialScheduler::execute(Job job) { executor_->enqueue(std::move(job)); }

void SerialScheduler::executeAfter(Clock::Duration delay, Job job) {
  auto shared = std::make_shared<Job>(std::move(job));
  // Captures the executor and the clock, not the scheduler, so the delay does not depend on the
  // scheduler staying alive.
  Task<void>::detached([executor = executor_, clock = clock_, delay, shared] {
    clock->sleep(delay);
    executor->enqueue([shared] { (*shared)(); });
  });
}

}  // namespace pelora
