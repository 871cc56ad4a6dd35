// Clocks: the live continuous clock and a test clock that moves only when a
// test advances it. Code that waits for time takes a clock (usually the
// `continuousClock` dependency), never the system clock directly, so tests
// control time without sleeping.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <vector>

#include "Concurrency/Blocking.h"

namespace pelora {

// The time line of every clock: nanoseconds since the clock's own origin.
struct ClockTimeline {
  using rep = std::chrono::nanoseconds::rep;
  using period = std::chrono::nanoseconds::period;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ClockTimeline, duration>;
  static constexpr bool is_steady = true;
};

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using Instant = ClockTimeline::time_point;

  virtual ~Clock() = default;

  virtual Instant now() const = 0;

  // Waits until `deadline` (at once if it has passed). Throws
  // `CancellationError` if the current task is cancelled before or while it
  // waits. An instrumented wait (see Blocking.h).
  virtual void sleepUntil(Instant deadline) = 0;

  // Waits for `duration` from now.
  void sleep(Duration duration) { sleepUntil(later(now(), duration)); }

  // `instant + duration`, held at the ends of the time line instead of
  // overflowing: the longest sleep lasts until the end of time (it waits
  // until cancelled) instead of ending in the past at once.
  static Instant later(Instant instant, Duration duration);
};

// The live clock: monotonic, and it keeps counting while the machine sleeps
// (CLOCK_BOOTTIME).
class ContinuousClock final : public Clock {
 public:
  static std::shared_ptr<ContinuousClock> make();
  Instant now() const override;
  void sleepUntil(Instant deadline) override;
};

// A clock for tests. Time starts at the origin and moves only through
// `advance` and `run`; sleepers wake in order of their deadlines (then of
// their arrival), each at its deadline: advancing by five seconds wakes a
// one-second loop five times. After waking the sleepers due at one instant,
// the clock lets observed work (see Blocking.h) settle before it looks at the
// next instant, so what they do next is seen at the right time.
class TestClock final : public Clock {
 public:
  static std::shared_ptr<TestClock> make();

  explicit TestClock(Instant start = Instant());

  Instant now() const override;
  void sleepUntil(Instant deadline) override;

  // Moves time forward by `duration` (0 wakes the sleepers already due).
  void advance(Duration duration = Duration::zero());
  // Moves time forward to `instant`; an earlier instant is a runtime issue.
  void advance(Instant instant);
  // Advances to each next deadline until no sleeper is left. Reports a runtime
  // issue and stops if sleepers keep coming after many rounds.
  void run();

  // How many threads sleep on this clock now.
  std::size_t sleeperCount() const;
  // Blocks until at least `count` threads sleep on this clock: explicit
  // synchronisation for tests whose sleepers start on other threads.
  void waitForSleepers(std::size_t count);

 private:
  struct Sleeper {
    Instant deadline;
    std::uint64_t order;
    detail::Waiter* waiter;
    std::shared_ptr<BlockingObserver> observer;
  };
  // Wakes the sleepers of the earliest deadline not after `limit`; false when
  // there is none, and then, with `reachLimit`, time moves to `limit`.
  bool wakeNext(Instant limit, bool reachLimit);

  mutable std::mutex mutex_;
  std::condition_variable sleepersChanged_;
  Instant now_;
  std::uint64_t nextOrder_ = 0;
  std::vector<Sleeper> sleepers_;
};

}  // namespace pelora
