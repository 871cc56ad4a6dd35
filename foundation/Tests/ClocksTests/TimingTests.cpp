/*
 * Tests debouncing and throttling, first as objects that are handed actions and then as stream
 * operators. Both kinds run on a test clock, and a shared fixture collects what the actions emit.
 * The order is the same throughout: make a call or yield a value, let the tracker settle, move the
 * clock, then look. Moves are split 1 ms before a deadline where the exact moment matters.
 */
#include "Clocks/Timing.h"

#include <gtest/gtest.h>

#include <vector>

#include "Clocks/StreamTiming.h"
#include "Concurrency/LockIsolated.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// Runs calls and clock moves under one tracker, so every move lets the
// timers it woke finish before the test looks.
struct Fixture {
  std::shared_ptr<TestClock> clock = TestClock::make();
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  LockIsolated<std::vector<double>> emitted;

  // The action holds a pointer to the fixture, so the fixture must outlive any timer that may
  // still run it.
  std::function<void()> emit(double value) {
    return [this, value] { emitted.withValue([&](auto& list) { list.push_back(value); }); };
  }
  void advance(Clock::Duration duration) {
    clock->advance(duration);
    tracker->waitUntilIdle();
  }
};

// Each call starts the quiet time anew. The calls come at 0, 100 and 200 ms, so the action is due
// at 700 ms, and only the last one runs.
TEST(Debouncer, EmitsOnceAfterTheQuietTime) {
  Fixture f;
  Debouncer debouncer(f.clock, 500ms);
  f.tracker->run([&] { debouncer.call(f.emit(0.2)); });
  f.advance(100ms);
  f.tracker->run([&] { debouncer.call(f.emit(0.3)); });
  f.advance(100ms);
  f.tracker->run([&] { debouncer.call(f.emit(0.4)); });
  f.advance(499ms);
  EXPECT_TRUE(f.emitted.value().empty());
  f.advance(1ms);
  EXPECT_EQ(f.emitted.value(), std::vector<double>{0.4});
  f.clock->run();
  f.tracker->waitUntilIdle();
  EXPECT_EQ(f.emitted.value(), std::vector<double>{0.4});
  EXPECT_FALSE(debouncer.flush());
}

// The flushed action must not run again when its old deadline passes, and the cancelled one must
// not run at all: after 2 s the list still holds the 1 alone.
TEST(Debouncer, FlushRunsThePendingActionAndCancelDropsIt) {
  Fixture f;
  Debouncer debouncer(f.clock, 1s);
  f.tracker->run([&] { debouncer.call(f.emit(1)); });
  EXPECT_TRUE(debouncer.flush());
  f.tracker->run([&] { debouncer.call(f.emit(2)); });
  debouncer.cancel();
  f.advance(2s);
  EXPECT_EQ(f.emitted.value(), std::vector<double>{1});
}

TEST(Throttler, RunsTheFirstCallAtOnceThenOnePerInterval) {
  struct Case {
    bool latest;
    std::vector<double> atOneSecond;
  };
  // Calls 2 and 3 both fall into the first interval, and one of them may run at its end: the later
  // one when `latest` is true, else the earlier.
  for (const auto& c : {Case{true, {1, 3}}, Case{false, {1, 2}}}) {
    Fixture f;
    Throttler throttler(f.clock, 1s, c.latest);
    f.tracker->run([&] { throttler.call(f.emit(1)); });
    EXPECT_EQ(f.emitted.value(), std::vector<double>{1});
    f.advance(100ms);
    f.tracker->run([&] { throttler.call(f.emit(2)); });
    f.advance(100ms);
    f.tracker->run([&] { throttler.call(f.emit(3)); });
    // 100 + 100 + 799 ms bring the clock to 999 ms, 1 ms before the interval ends.
    f.advance(799ms);
    EXPECT_EQ(f.emitted.value().size(), 1u);
    f.advance(1ms);
    EXPECT_EQ(f.emitted.value(), c.atOneSecond);

    // The interval now counts from that run: a call at 1.5 s waits until 2 s.
    f.advance(500ms);
    f.tracker->run([&] { throttler.call(f.emit(4)); });
    EXPECT_EQ(f.emitted.value().size(), 2u);
    f.advance(500ms);
    EXPECT_EQ(f.emitted.value().back(), 4);
    // After a quiet interval the next call runs at once.
    f.advance(3s);
    f.tracker->run([&] { throttler.call(f.emit(5)); });
    EXPECT_EQ(f.emitted.value().back(), 5);
  }
}

TEST(StreamTiming, DebounceEmitsTheValueThatStaysQuietAndFlushesAtTheEnd) {
  Fixture f;
  auto [input, continuation] = AsyncStream<int>::makeStream();
  auto consumer = f.tracker->run([&, input = input] {
    return Task<std::vector<int>>([&, input] {
      std::vector<int> values;
      for (int value : debounce(input, f.clock, 300ms)) values.push_back(value);
      return values;
    });
  });
  f.tracker->waitUntilIdle();
  // 1 comes at 0 ms and 2 at 100 ms, before 1 has been quiet for 300 ms, so 1 is dropped. The loop
  // ends at 200 ms, and 2 is due at 400 ms.
  for (int value : {1, 2}) {
    continuation.yield(value);
    f.tracker->waitUntilIdle();
    f.advance(100ms);
  }
  f.advance(200ms);  // 2 has been quiet for 300 ms
  continuation.yield(3);
  f.tracker->waitUntilIdle();
  continuation.finish();  // 3 goes out at once
  EXPECT_EQ(consumer.value(), (std::vector<int>{2, 3}));
}

TEST(StreamTiming, ThrottleKeepsTheLatestOfEachInterval) {
  Fixture f;
  auto [input, continuation] = AsyncStream<int>::makeStream();
  auto consumer = f.tracker->run([&, input = input] {
    return Task<std::vector<int>>([&, input] {
      std::vector<int> values;
      for (int value : throttle(input, f.clock, 1s, true)) values.push_back(value);
      return values;
    });
  });
  f.tracker->waitUntilIdle();
  // 1 passes at once and opens the interval; 2 and 3 arrive at 100 and 200 ms, so 3 replaces 2 and
  // goes out at 1 s.
  for (int value : {1, 2, 3}) {
    continuation.yield(value);
    f.tracker->waitUntilIdle();
    f.advance(100ms);
  }
  f.advance(1s);
  // Sent at 1.3 s, inside the interval that began at 1 s, so 4 is held back. The end of the input
  // releases it without the clock moving.
  continuation.yield(4);
  f.tracker->waitUntilIdle();
  continuation.finish();
  EXPECT_EQ(consumer.value(), (std::vector<int>{1, 3, 4}));
}

}  // namespace
}  // namespace pelora
