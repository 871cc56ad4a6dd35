/*
 * Puts callers to sleep until a deadline, or throws CancellationError once their stop token asks.
 * ContinuousClock waits in real time, while the time of TestClock moves only through `advance` and
 * `run`, which wake its sleepers in deadline order by repeated calls of `wakeNext`. One mutex
 * guards the test clock's time and its list of sleepers.
 */
#include "Clocks/Clock.h"

#include <time.h>

#include <algorithm>

#include "Concurrency/Cancellation.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

Clock::Instant Clock::later(Instant instant, Duration duration) {
  Duration::rep sum = 0;
  if (!__builtin_add_overflow(instant.time_since_epoch().count(), duration.count(), &sum)) return Instant(Duration(sum));
  // A sum overflows only when both parts have the same sign, so the duration's sign tells which
  // end to stop at.
  return duration > Duration::zero() ? Instant::max() : Instant::min();
}

std::shared_ptr<ContinuousClock> ContinuousClock::make() { return std::make_shared<ContinuousClock>(); }

Clock::Instant ContinuousClock::now() const {
  timespec spec{};
  clock_gettime(CLOCK_BOOTTIME, &spec);
  return Instant(std::chrono::seconds(spec.tv_sec) + std::chrono::nanoseconds(spec.tv_nsec));
}

void ContinuousClock::sleepUntil(Instant deadline) {
  const auto token = currentStopToken();
  std::mutex mutex;
  std::unique_lock lock(mutex);
  for (;;) {
    // Cancellation is checked before the deadline, so a cancelled caller gets the error even when
    // its deadline has already passed.
    if (token.stop_requested()) throw CancellationError();
    const Instant current = now();
    if (deadline <= current) return;
    // Both subtractions stay in range: the deadline lies ahead, and the
    // steady deadline saturates at the end of the steady clock's time line.
    const auto remaining = std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline - current);
    const auto steadyNow = std::chrono::steady_clock::now();
    // Comparing before adding avoids an overflow for far deadlines such as Instant::max().
    const auto steadyDeadline = remaining < std::chrono::steady_clock::time_point::max() - steadyNow
                                    ? steadyNow + remaining
                                    : std::chrono::steady_clock::time_point::max();
    // The steady clock stops while the machine sleeps; measure again after
    // every wake-up so a sleep across a suspension ends on time.
    detail::Waiter waiter;
    const auto outcome = waiter.wait(lock, token, steadyDeadline);
    if (outcome == detail::Waiter::Outcome::cancelled) throw CancellationError();
  }
}

TestClock::TestClock(Instant start) : now_(start) {}

std::shared_ptr<TestClock> TestClock::make() { return std::make_shared<TestClock>(); }

Clock::Instant TestClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void TestClock::sleepUntil(Instant deadline) {
  const auto token = currentStopToken();
  std::unique_lock lock(mutex_);
  if (token.stop_requested()) throw CancellationError();
  if (deadline <= now_) return;
  detail::Waiter waiter;
  // The lock has been held since the deadline was compared with `now_`, so time cannot move past
  // this sleeper before it is listed. The entry points to a waiter on this stack and must leave
  // the list before the function returns: `wakeNext` removes it before waking, and the cancelled
  // path erases it below.
  sleepers_.push_back(Sleeper{deadline, nextOrder_++, &waiter,
                              detail::currentObservedUnit() ? detail::blockingObserverLocal.get() : nullptr});
  sleepersChanged_.notify_all();
  const auto outcome = waiter.wait(lock, token);
  if (outcome == detail::Waiter::Outcome::woken) return;
  std::erase_if(sleepers_, [&](const Sleeper& sleeper) { return sleeper.waiter == &waiter; });
  sleepersChanged_.notify_all();
  throw CancellationError();
}

// Takes one step: moves time to the earliest deadline within `limit`, wakes everyone due then, and
// returns true so that the caller asks again. With sleepers at 1 s and 3 s and a limit of 2 s, the
// first call stops at 1 s; the second finds nobody due, sets 2 s if `reachLimit`, and returns
// false.
bool TestClock::wakeNext(Instant limit, bool reachLimit) {
  std::vector<std::shared_ptr<BlockingObserver>> observers;
  {
    std::lock_guard lock(mutex_);
    auto earliest = std::min_element(sleepers_.begin(), sleepers_.end(), [](const Sleeper& a, const Sleeper& b) {
      return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
    });
    if (earliest == sleepers_.end() || earliest->deadline > limit) {
      // Time reaches the limit in the same step that found nobody due, so
      // a sleeper arriving meanwhile either was seen here or sees the new time.
      if (reachLimit) now_ = std::max(now_, limit);
      return false;
    }
    const Instant deadline = earliest->deadline;
    now_ = std::max(now_, deadline);
    std::vector<Sleeper> due;
    std::erase_if(sleepers_, [&](Sleeper& sleeper) {
      if (sleeper.deadline > deadline) return false;
      due.push_back(std::move(sleeper));
      return true;
    });
    std::sort(due.begin(), due.end(), [](const Sleeper& a, const Sleeper& b) { return a.order < b.order; });
    for (auto& sleeper : due) {
      if (sleeper.waiter->wake() && sleeper.observer &&
          std::find(observers.begin(), observers.end(), sleeper.observer) == observers.end()) {
        observers.push_back(std::move(sleeper.observer));
      }
    }
    sleepersChanged_.notify_all();
  }
  // Runs after the lock is released, so that woken threads can take the mutex meanwhile.
  for (auto& observer : observers) observer->settle();
  return true;
}

void TestClock::advance(Duration duration) {
  advance(later(now(), duration));
}

void TestClock::advance(Instant instant) {
  {
    std::lock_guard lock(mutex_);
    if (instant < now_) {
      reportIssue("TestClock cannot move back in time");
      return;
    }
  }
  while (wakeNext(instant, true)) {
  }
}

void TestClock::run() {
  constexpr int maximumRounds = 100000;
  for (int round = 0; round < maximumRounds; ++round) {
    // Passing false leaves the time at the last deadline reached instead of jumping to
    // Instant::max(). The bound on rounds ends the loop when a sleeper goes back to sleep after
    // every wake-up.
    if (!wakeNext(Instant::max(), false)) return;
  }
  reportIssue("TestClock.run() gave up: sleepers keep coming back");
}

std::size_t TestClock::sleeperCount() const {
  std::lock_guard lock(mutex_);
  return sleepers_.size();
}

void TestClock::waitForSleepers(std::size_t count) {
  std::unique_lock lock(mutex_);
  sleepersChanged_.wait(lock, [&] { return sleepers_.size() >= count; });
}

}  // namespace pelora
