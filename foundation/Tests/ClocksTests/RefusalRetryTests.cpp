#include "Clocks/RefusalRetry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// A follower whose work is refused at every wake until told otherwise; the
// test looks only once the clock's moves have settled.
struct Following {
  std::shared_ptr<TestClock> clock = TestClock::make();
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  RefusalRetry retry;
  std::atomic<int> wakes = 0;
  std::atomic<bool> refusing = true;
  Task<void> follower;

  std::atomic<bool> wanted = true;

  // `asksWhetherWanted`: the follower asks `wanted` during its pauses.
  explicit Following(RefusalRetry::Pauses pauses, bool asksWhetherWanted = false)
      : retry(clock, pauses), follower(tracker->run([this, asksWhetherWanted] {
          return retry.follow(
              [this] {
                ++wakes;
                if (refusing) retry.refused();
              },
              asksWhetherWanted ? std::function<bool()>([this] { return wanted.load(); }) : std::function<bool()>());
        })) {}
  ~Following() {
    follower.cancel();
    follower.wait();
  }

  void refuse() {
    tracker->run([&] { retry.refused(); });
    clock->waitForSleepers(1);
  }
  // The wakes that `step` brings about, once they have settled.
  template <class F>
  int wakesOf(F&& step) {
    const int before = wakes;
    step();
    tracker->waitUntilIdle();
    return wakes - before;
  }
  int advance(Clock::Duration by) {
    return wakesOf([&] { clock->advance(by); });
  }
};

// A thread start refused, then one that succeeds: the system takes threads
// again.
void threadsStartAgain() {
  const ExpectedIssues reported("refused to start another thread");
  const RefusedThreadStarts refused(1);
  std::thread thread;
  ASSERT_FALSE(startThread(thread, [] {}));
  ASSERT_TRUE(startThread(thread, [] {}));
  thread.join();
}

// The pause doubles with each wake that meets a refusal again, holds at its
// longest, and starts afresh after a success; a fixed pause never changes.
TEST(RefusalRetry, ThePauseDoublesWhileTheWorkIsRefusedAndStartsAfreshAfterASuccess) {
  Following f({.first = 5s, .longest = 20s});
  f.refuse();
  EXPECT_EQ(f.advance(5s - 1ms), 0);
  EXPECT_EQ(f.advance(1ms), 1);
  EXPECT_EQ(f.advance(10s - 1ms), 0);
  EXPECT_EQ(f.advance(1ms), 1);
  EXPECT_EQ(f.advance(20s - 1ms), 0);
  EXPECT_EQ(f.advance(1ms), 1);
  EXPECT_EQ(f.advance(20s), 1) << "held at the longest";
  f.retry.succeeded();
  EXPECT_EQ(f.retry.nextPause(), 5s);
  f.refusing = false;
  EXPECT_EQ(f.advance(20s), 1) << "the pause begun before the success ends as it was";
  EXPECT_EQ(f.advance(1h), 0) << "work that goes through is not woken";
  f.refuse();
  EXPECT_EQ(f.advance(5s), 1);

  Following fixed({.first = 5s, .longest = 5s});
  fixed.refuse();
  for (int round = 0; round < 3; ++round) EXPECT_EQ(fixed.advance(5s), 1) << round;
}

// Work its owner no longer wants (its project closed, as at the quit) ends
// the pause within a second and is not woken; the follower then holds no
// thread until the next refusal, which it follows as before.
TEST(RefusalRetry, WorkNoLongerWantedEndsThePauseWithinASecondWithoutAWake) {
  Following f({.first = 5s, .longest = 20s}, true);
  f.refuse();
  EXPECT_EQ(f.advance(2s), 0);
  EXPECT_EQ(f.clock->sleeperCount(), 1u) << "pausing";
  f.wanted = false;
  EXPECT_EQ(f.advance(RefusalRetry::wantedEvery), 0);
  EXPECT_EQ(f.clock->sleeperCount(), 0u) << "the pause went on";
  EXPECT_EQ(f.advance(1h), 0);
  // Wanted again: the next refusal is followed a pause later.
  f.wanted = true;
  f.refuse();
  EXPECT_EQ(f.advance(10s - 1ms), 0) << "the pause that ended early counts";
  EXPECT_EQ(f.advance(1ms), 1);
}

// Threads that start again after a refused one end a pause that has lasted
// its first length; before that they only shorten it to the first length,
// so that a limit through which a thread slips now and then is not tried at
// each. Without `endsWhenThreadsStart` they change nothing.
TEST(RefusalRetry, ThreadsThatStartAgainEndALongPauseOnceItsFirstLengthHasPassed) {
  Following f({.first = 5s, .longest = 60s, .endsWhenThreadsStart = true});
  f.refuse();
  ASSERT_EQ(f.advance(5s), 1);  // the next pause is 10 s
  EXPECT_EQ(f.advance(2s), 0);
  threadsStartAgain();
  EXPECT_EQ(f.advance(3s - 1ms), 0);
  EXPECT_EQ(f.advance(1ms), 1) << "at the first length, not the 10 s";
  EXPECT_EQ(f.advance(7s), 0);  // 7 s of a 20 s pause
  EXPECT_EQ(f.wakesOf(threadsStartAgain), 1) << "at once: the first length has passed";

  Following plain({.first = 5s, .longest = 60s});
  plain.refuse();
  ASSERT_EQ(plain.advance(5s), 1);
  EXPECT_EQ(plain.advance(6s), 0);
  EXPECT_EQ(plain.wakesOf(threadsStartAgain), 0);
  EXPECT_EQ(plain.advance(4s), 1);
}

// A consumer of retried values whose work is refused while the disk has
// no room: it sees each value of the input, and the one refused again once
// `mayTry` lets it, a pause after its refusal; while `mayTry` says no, the
// pauses grow and nothing comes; a later value takes the place of the one
// refused; the values end with the input.
TEST(RetriedValues, ARefusedValueComesAgainOnceThereIsRoomUnlessALaterOneCameFirst) {
  auto clock = TestClock::make();
  auto tracker = ActivityTracker::make();
  auto room = std::make_shared<std::atomic<bool>>(false);
  const RetriedValues<int> retried(clock, {.first = 5s, .longest = 20s}, [room] { return room->load(); });
  auto [input, continuation] = AsyncStream<int>::makeStream();
  std::mutex mutex;
  std::vector<int> seen;
  const Task<void> consumer = tracker->run([&, input = input] {
    return forEachValue(retried.values(input), [&](int value) {
      {
        const std::lock_guard lock(mutex);
        seen.push_back(value);
      }
      if (*room) {
        retried.succeeded();
      } else {
        retried.refused(value);
      }
    });
  });
  const auto seenAfter = [&](auto&& step) {
    step();
    tracker->waitUntilIdle();
    const std::lock_guard lock(mutex);
    return seen;
  };
  using Seen = std::vector<int>;
  EXPECT_EQ(seenAfter([&] { continuation.yield(1); }), Seen{1});
  clock->waitForSleepers(1);
  EXPECT_EQ(seenAfter([&] { clock->advance(5s); }), Seen{1}) << "no room: no value";
  clock->waitForSleepers(1);
  EXPECT_EQ(seenAfter([&] { clock->advance(5s); }), Seen{1}) << "the pause grew to 10 s";
  EXPECT_EQ(seenAfter([&] { clock->advance(5s); }), Seen{1});
  *room = true;
  clock->waitForSleepers(1);
  EXPECT_EQ(seenAfter([&] { clock->advance(20s); }), (Seen{1, 1})) << "room: the value refused again";
  EXPECT_EQ(seenAfter([&] { clock->advance(60s); }), (Seen{1, 1})) << "once";

  *room = false;
  EXPECT_EQ(seenAfter([&] { continuation.yield(2); }), (Seen{1, 1, 2}));
  EXPECT_EQ(seenAfter([&] { continuation.yield(3); }), (Seen{1, 1, 2, 3}));
  *room = true;
  clock->waitForSleepers(1);
  EXPECT_EQ(seenAfter([&] { clock->advance(60s); }), (Seen{1, 1, 2, 3, 3})) << "the later value, not the first refused";
  continuation.finish();
  consumer.wait();
  EXPECT_EQ(clock->sleeperCount(), 0u) << "the pauses end with the values";
}

}  // namespace
}  // namespace pelora
