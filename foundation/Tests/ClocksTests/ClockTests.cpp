/*
 * Tests the clocks and the test scheduler, mostly without waiting for real time. Sleepers run as
 * tasks under an activity tracker; a test waits until the tracker is idle, which means that they
 * are asleep, and only then moves the test clock or cancels them. The continuous clock is checked
 * with a very short sleep and with long ones that are cancelled. An observer that counts starts
 * and stops shows whether a sleeping task wakes when it should not, and the last test follows
 * scheduled jobs through their due times.
 */
#include "Clocks/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

TEST(TestClock, WakesEachSleeperAtItsDeadline) {
  auto clock = TestClock::make();
  auto tracker = ActivityTracker::make();
  LockIsolated<std::vector<std::pair<std::string, Clock::Duration>>> log;
  // Starting the task through the tracker is what lets waitUntilIdle know when the sleeper has
  // gone to sleep. Name and duration are copied because the task outlives this call.
  auto sleeper = [&](std::string name, Clock::Duration duration) {
    return tracker->run([&, name, duration] {
      return Task<void>([&, name, duration] {
        clock->sleep(duration);
        log.withValue([&](auto& entries) { entries.emplace_back(name, clock->now().time_since_epoch()); });
      });
    });
  };
  auto late = sleeper("late", 2s);
  auto early = sleeper("early", 1s);
  // Both sleeps must have begun before time moves, since a sleep counts its deadline from the
  // clock's time at the call.
  tracker->waitUntilIdle();
  EXPECT_EQ(clock->sleeperCount(), 2u);

  clock->advance(999ms);
  EXPECT_TRUE(log.value().empty());
  clock->advance(1ms);
  // Waits for the task's end, so that its entry is in the log before the size is read.
  early.value();
  EXPECT_EQ(log.value().size(), 1u);
  clock->advance(1500ms);
  late.value();
  using Entry = std::pair<std::string, Clock::Duration>;
  // The last move went from 1 s to 2.5 s, yet the late sleeper read 2 s: the clock stops at a
  // deadline on its way and lets the sleeper run there.
  EXPECT_EQ(log.value(), (std::vector<Entry>{{"early", 1s}, {"late", 2s}}));
  EXPECT_EQ(clock->now().time_since_epoch(), 2500ms);
}

TEST(TestClock, AdvancingOverSeveralPeriodsWakesALoopEachTime) {
  auto clock = TestClock::make();
  auto tracker = ActivityTracker::make();
  auto ticks = tracker->run([&] {
    // The next sleep starts only after the wake before it, so a single move of 5 s has to halt at
    // each second until the loop sleeps again. Jumping straight to the end would make the first
    // tick read 5 s.
    return Task<std::vector<Clock::Duration>>([&] {
      std::vector<Clock::Duration> seen;
      for (int i = 0; i < 5; ++i) {
        clock->sleep(1s);
        seen.push_back(clock->now().time_since_epoch());
      }
      return seen;
    });
  });
  tracker->waitUntilIdle();
  clock->advance(5s);
  EXPECT_EQ(ticks.value(), (std::vector<Clock::Duration>{1s, 2s, 3s, 4s, 5s}));
}

TEST(TestClock, ASleeperArrivingWhileTimeMovesIsNeverLeftBehind) {
  // A sleeper whose deadline the clock reaches while it arrives either is
  // woken by that move or finds its deadline passed; it is never left asleep
  // at a time past its deadline.
  auto clock = TestClock::make();
  std::atomic<int> round{0};
  std::atomic<int> finished{0};
  constexpr int rounds = 20000;
  // Both threads are released for the same round at about the same time, so the arrival of the
  // sleeper races with the move to its deadline. Many rounds are needed to meet the different
  // interleavings.
  std::thread sleeper([&] {
    for (int r = 1; r <= rounds; ++r) {
      while (round.load() < r) std::this_thread::yield();
      clock->sleepUntil(Clock::Instant(r * 1ms));
      finished.store(r);
    }
  });
  int stranded = 0;
  for (int r = 1; r <= rounds; ++r) {
    round.store(r);
    clock->advance(Clock::Instant(r * 1ms));
    while (finished.load() < r) {
      // The clock already stands at this round's deadline, so a sleeper still counted here was
      // missed by the move.
      if (clock->sleeperCount() > 0) {
        ++stranded;
        clock->advance();  // wakes it, so the test goes on
      }
      std::this_thread::yield();
    }
  }
  sleeper.join();
  EXPECT_EQ(stranded, 0);
}

TEST(TestClock, SleepHonoursCancellation) {
  auto clock = TestClock::make();
  auto tracker = ActivityTracker::make();
  auto sleeper = tracker->run([&] { return Task<void>([&] { clock->sleep(1h); }); });
  tracker->waitUntilIdle();
  sleeper.cancel();
  EXPECT_THROW(sleeper.value(), CancellationError);
  EXPECT_EQ(clock->sleeperCount(), 0u);

  // A sleep whose deadline has passed returns at once, unless cancelled.
  clock->sleep(0s);
  std::stop_source source;
  source.request_stop();
  withStopToken(source.get_token(), [&] { EXPECT_THROW(clock->sleep(0s), CancellationError); });

  // Has to exist before the move that reports the issue; the match count then shows that moving
  // back was reported once.
  ExpectedIssues backwards("cannot move back in time");
  clock->advance(Clock::Instant(-1s));
  EXPECT_EQ(backwards.matched(), 1);
}

TEST(ContinuousClock, SleepsAndStopsEarlyWhenCancelled) {
  auto clock = ContinuousClock::make();
  const auto start = clock->now();
  clock->sleep(1ms);
  // Only the lower bound is checked, as a real sleep may last longer than asked.
  EXPECT_GE(clock->now() - start, 1ms);

  auto tracker = ActivityTracker::make();
  auto sleeper = tracker->run([&] { return Task<void>([&] { clock->sleep(1h); }); });
  tracker->waitUntilIdle();
  sleeper.cancel();
  EXPECT_THROW(sleeper.value(), CancellationError);
}

// The longest sleep never ends by itself: its deadline saturates instead of
// wrapping into the past.
TEST(TestClock, TheLongestSleepWaitsUntilCancelled) {
  // The clock starts at 1 h rather than at zero, so that adding the longest duration really would
  // overflow. The next two checks cover saturation at both ends.
  auto clock = std::make_shared<TestClock>(Clock::Instant(1h));
  EXPECT_EQ(Clock::later(clock->now(), Clock::Duration::max()), Clock::Instant::max());
  EXPECT_EQ(Clock::later(Clock::Instant(-1h), Clock::Duration::min()), Clock::Instant::min());
  auto tracker = ActivityTracker::make();
  auto sleeper = tracker->run([&] { return Task<void>([&] { clock->sleep(Clock::Duration::max()); }); });
  tracker->waitUntilIdle();
  EXPECT_EQ(clock->sleeperCount(), 1u);
  clock->advance(24h);
  EXPECT_EQ(clock->sleeperCount(), 1u);
  sleeper.cancel();
  EXPECT_THROW(sleeper.value(), CancellationError);
}

// Counts how often the work it watches becomes runnable and stops.
class WakeCounter final : public BlockingObserver {
 public:
  // The counters are shared between the observed work and the waiting test, hence the lock here
  // and in the other methods.
  void workWillRun() noexcept override {
    std::lock_guard lock(mutex_);
    ++runs_;
  }
  void workDidStart() noexcept override {}
  // Notifies here only, because the waiting side's condition looks at stops and not at runs.
  void workDidStop() noexcept override {
    std::lock_guard lock(mutex_);
    ++stops_;
    changed_.notify_all();
  }
  // Waits until the work stopped `count` times; answers how often it ran.
  int runsOnceStopped(int count) {
    // The count is a running total and is not reset: the test asks for 1 and later for 2 on the
    // same observer. The runs are read under the lock that saw the stop.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stops_ >= count; });
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int runs_ = 0;
  int stops_ = 0;
};

TEST(ContinuousClock, TheLongestSleepWaitsUntilCancelledWithoutWakingUp) {
  auto clock = ContinuousClock::make();
  for (const auto& sleep : std::vector<std::function<void()>>{
           [&] { clock->sleep(Clock::Duration::max()); }, [&] { clock->sleepUntil(Clock::Instant::max()); }}) {
    auto counter = std::make_shared<WakeCounter>();
    // The task is created within the observer's scope, so that its very first start is counted
    // too.
    auto sleeper = withBlockingObserver(counter, [&] { return Task<void>(sleep); });
    // Once asleep it ran once (its start) and stopped once (its wait); a
    // deadline in the past would wake it again and again.
    EXPECT_EQ(counter->runsOnceStopped(1), 1);
    sleeper.cancel();
    EXPECT_THROW(sleeper.value(), CancellationError);
    EXPECT_EQ(counter->runsOnceStopped(2), 2);  // the wake by cancellation, then its end
  }
}

TaskLocal<int> marker(0);

TEST(TestScheduler, RunsJobsInOrderOfDueTimeWithTheirTaskLocals) {
  auto scheduler = TestScheduler::make();
  std::vector<std::string> ran;
  scheduler->scheduleAfter(1s, [&] { ran.push_back("after 1s"); });
  // The job runs long after this scope has ended, so it can see 7 only if the value was taken
  // along at scheduling. Otherwise it would read the default 0.
  marker.withValue(7, [&] {
    scheduler->scheduleAfter(500ms, [&] { ran.push_back("after 500ms, marker " + std::to_string(marker.get())); });
  });
  scheduler->enqueue([&] {
    ran.push_back("now");
    scheduler->enqueue([&] { ran.push_back("now, from a job"); });
  });
  auto cancelled = scheduler->scheduleAfter(100ms, [&] { ran.push_back("cancelled"); });
  cancelled.cancel();

  // The four are the jobs at 1 s, at 500 ms and at once, and the cancelled one, which keeps its
  // place until its time comes. The job enqueued from a job does not exist yet.
  EXPECT_EQ(scheduler->pendingCount(), 4u);
  // Moves no time, but runs what is due now, including a job that a running job adds.
  scheduler->advance();
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "now, from a job"}));
  // Passes 100 ms, where the cancelled job leaves no entry, and 500 ms, and stops 1 ms short of
  // the last job.
  scheduler->advance(999ms);
  EXPECT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran.back(), "after 500ms, marker 7");
  scheduler->run();
  EXPECT_EQ(ran.back(), "after 1s");
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_EQ(scheduler->now().time_since_epoch(), 1s);
}

}  // namespace
}  // namespace pelora
