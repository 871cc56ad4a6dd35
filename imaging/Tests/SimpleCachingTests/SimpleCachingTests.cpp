/*
 * Tests the caches that compute a missing value once and share it among concurrent callers, down
 * to the single async value beneath them, a synchronous cache with an eviction callback, and a
 * variant that limits how many computations run at once. The timing is made repeatable by two
 * helpers: a gate that holds computations open and a tracker that waits until the started work has
 * come to rest. A typical test starts requests, settles, checks the waiting state, opens the gate
 * and then reads the results. Settling before opening is essential, because otherwise a late
 * request could find a finished value and never join the running one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <future>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "Concurrency/Blocking.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SimpleCaching/LimitedAsyncCache.h"

namespace pelora {
namespace {

// Holds operations until the test opens it.
class Gate {
 public:
  // Parks the caller's continuation until open is called, or resumes it at once if the gate is
  // already open. The flag is checked and the continuation stored under one lock, so an open that
  // happens in between cannot be missed.
  void wait() {
    withContinuation<void>([&](Continuation<void> continuation) {
      std::lock_guard lock(mutex_);
      if (open_) {
        continuation.resume();
      } else {
        parked_.push_back(continuation);
      }
    });
  }
  // Opens the gate for good, so later waits pass straight through. The parked list is swapped out
  // under the lock and resumed after it is released, so no continuation is resumed while mutex_ is
  // held.
  void open() {
    std::vector<Continuation<void>> parked;
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      parked.swap(parked_);
    }
    for (auto& continuation : parked) continuation.resume();
  }

 private:
  std::mutex mutex_;
  bool open_ = false;
  std::vector<Continuation<void>> parked_;
};

std::int64_t noCost(const int&) { return 0; }

// Starts tasks inside an activity tracker and keeps them for later. Starting them within
// tracker->run is what lets settle follow them. Settle returns once the work is idle, which
// includes being parked at a gate, not just being finished.
struct Requests {
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  std::vector<Task<int>> tasks;
  template <class F>
  Task<int> start(F body) {
    auto task = tracker->run([&] { return Task<int>(body); });
    tasks.push_back(task);
    return task;
  }
  void settle() { tracker->waitUntilIdle(); }
};

TEST(SimpleAsyncCache, ConcurrentRequestsForAKeyComputeOnce) {
  SimpleAsyncCache<std::string, int> cache;
  Gate gate;
  std::atomic<int> computations = 0;
  Requests requests;
  for (int i = 0; i < 10; ++i) {
    requests.start([&] {
      return cache.value("k", [&] { ++computations; gate.wait(); return 7; }, noCost);
    });
  }
  // By now the ten requests have reached the cache and one computation is parked, so a single
  // entry is in flight.
  requests.settle();
  EXPECT_EQ(cache.inFlightCount(), 1u);
  gate.open();
  for (auto& task : requests.tasks) EXPECT_EQ(task.value(), 7);
  EXPECT_EQ(computations, 1);
  EXPECT_EQ(cache.cachedValue("k"), 7);
  EXPECT_EQ(cache.value("k", [] { return 8; }, noCost), 7);
  EXPECT_EQ(cache.inFlightCount(), 0u);
}

TEST(SimpleAsyncCache, AFailureReachesEveryWaiterAndIsNotStored) {
  SimpleAsyncCache<std::string, int> cache;
  Gate gate;
  Requests requests;
  for (int i = 0; i < 3; ++i) {
    requests.start([&]() -> int {
      // One shared computation throws, and the three waiters each get the error. The key is left
      // empty, so the request at the end computes afresh.
      return cache.value("k", [&]() -> int { gate.wait(); throw std::runtime_error("unreadable"); }, noCost);
    });
  }
  requests.settle();
  gate.open();
  for (auto& task : requests.tasks) EXPECT_THROW(task.value(), std::runtime_error);
  EXPECT_EQ(cache.cachedValue("k"), std::nullopt);
  EXPECT_EQ(cache.value("k", [] { return 3; }, noCost), 3);  // computed again
}

TEST(SimpleAsyncCache, ACancelledJoinerReturnsAtOnceAndTheValueIsStillStored) {
  SimpleAsyncCache<std::string, int> cache;
  Gate gate;
  Requests requests;
  auto starter = requests.start([&] { return cache.value("k", [&] { gate.wait(); return 5; }, noCost); });
  // Settling here makes sure the first request owns the computation before the second arrives. The
  // second can then only join, and its own closure returning 6 goes unused.
  requests.settle();
  auto joiner = requests.start([&] { return cache.value("k", [] { return 6; }, noCost); });
  requests.settle();
  joiner.cancel();
  // The gate is still closed, so this would hang if a cancelled joiner waited for the computation.
  EXPECT_THROW(joiner.value(), CancellationError);
  starter.cancel();  // the starter waits for the value it started
  gate.open();
  EXPECT_EQ(starter.value(), 5);
  EXPECT_EQ(cache.cachedValue("k"), 5);
}

TEST(SimpleAsyncCache, ACancelledCacheServesWhatItHoldsAndComputesNothing) {
  // The value type is itself optional, so lookups return two layers: the outer one says whether
  // the key is stored, the inner one is the stored value. An empty result is thus a hit, not a
  // miss.
  SimpleAsyncCache<std::string, std::optional<int>> cache;
  auto none = [](const std::optional<int>&) -> std::int64_t { return 0; };
  EXPECT_EQ(cache.value("empty", [] { return std::optional<int>(); }, none), std::nullopt);
  EXPECT_EQ(cache.cachedValue("empty"), std::optional<std::optional<int>>(std::in_place));  // stored, empty
  Gate gate;
  Requests requests;
  auto running = requests.start([&] {
    return *cache.value("slow", [&] { gate.wait(); return std::optional<int>(9); }, none);
  });
  requests.settle();
  // Passing true makes cancel wait for running computations, so it needs a task of its own: called
  // here, it would block before the gate could be opened.
  auto cancelling = requests.start([&] { cache.cancel(true); return 0; });
  requests.settle();
  // The waiter is released with an error while the computation itself is still parked.
  EXPECT_THROW(running.value(), CancellationError);
  EXPECT_FALSE(cancelling.isFinished());  // waits for the computation
  gate.open();
  cancelling.value();
  // The computation that was under way still ran to its end and stored 9, although its waiter had
  // already been turned away.
  EXPECT_EQ(cache.cachedValue("slow"), std::optional<std::optional<int>>(std::in_place, 9));
  bool called = false;
  // After cancellation a miss throws without calling the closure, while a key stored earlier is
  // still served, even one whose stored value is empty.
  EXPECT_THROW(cache.value("missing", [&] { called = true; return std::optional<int>(); }, none), CancellationError);
  EXPECT_FALSE(called);
  EXPECT_EQ(cache.value("empty", [] { return std::optional<int>(1); }, none), std::nullopt);
}

// A request whose value is computed from another cache's, itself computed
// from a third's: while the innermost waits, only the request and one
// computation hold a thread, however long the chain.
TEST(SimpleAsyncCache, AChainOfValuesComputedForEachOtherHoldsOneThreadForItsComputations) {
  SimpleAsyncCache<std::string, int> outer, middle, inner;
  Gate gate;
  std::atomic<int> computations = 0;
  Requests requests;
  // The pool is shared by the whole process, so the test compares against the number already
  // blocked instead of expecting an absolute count.
  const std::size_t blockedBefore = TaskPool::shared().statistics().blocked;
  auto request = requests.start([&] {
    return outer.value("k", [&] {
      ++computations;
      return middle.value("k", [&] {
        ++computations;
        return inner.value("k", [&] { ++computations; gate.wait(); return 1; }, noCost) + 1;
      }, noCost) + 1;
    }, noCost);
  });
  requests.settle();
  // The request, and the computation that waits at the gate.
  EXPECT_EQ(TaskPool::shared().statistics().blocked, blockedBefore + 2);
  gate.open();
  // Each layer adds 1 to the one below: inner gives 1, middle 2 and outer 3. Each cache keeps its
  // own result.
  EXPECT_EQ(request.value(), 3);
  EXPECT_EQ(computations, 3);
  EXPECT_EQ(outer.cachedValue("k"), 3);
  EXPECT_EQ(middle.cachedValue("k"), 2);
  EXPECT_EQ(inner.cachedValue("k"), 1);
}

// A caller that computes a value itself meets a cancellation of the value as
// a waiter does, and its joiners get what it computed.
TEST(AsyncValue, AFirstCallerThatComputesItselfSeesTheValueCancelledMeanwhile) {
  auto cancelled = AsyncValue<int>::make();
  // The closure cancels the very value it is computing. Its result of 1 is discarded and the
  // caller gets the cancellation instead.
  EXPECT_THROW(cancelled->getValue([&] { cancelled->cancel(); return 1; }), CancellationError);
  EXPECT_EQ(cancelled->phase(), AsyncValue<int>::Phase::cancelled);

  auto value = AsyncValue<int>::make();
  Requests requests;
  std::optional<Task<int>> joiner;
  EXPECT_EQ(value->getValue([&] {
    // The joiner is started from inside the computation, and settling there lets it begin waiting
    // before the value exists. It must receive 1 from the running computation and never use its
    // own closure.
    joiner = requests.start([&] { return value->getValue([] { return 2; }); });
    requests.settle();
    return 1;
  }), 1);
  EXPECT_EQ(joiner->value(), 1);
  EXPECT_EQ(value->getValue([] { return 3; }), 1);
}

// A first caller that waits cancellably stops waiting when its task is
// cancelled; the computation goes on and its value is stored.
TEST(SimpleAsyncCache, AFirstCallerThatWaitsCancellablyStopsAtItsCancellation) {
  SimpleAsyncCache<std::string, int> cache;
  Gate gate;
  Requests requests;
  const std::size_t blockedBefore = TaskPool::shared().statistics().blocked;
  auto first = requests.start([&] {
    // With the cancellable wait the computation gets a thread apart from the caller's, which is
    // why two are blocked below. That separation lets the caller leave while the work goes on.
    return cache.value("k", [&] { gate.wait(); return 4; }, noCost, AsyncValueWait::cancellable);
  });
  requests.settle();
  EXPECT_EQ(TaskPool::shared().statistics().blocked, blockedBefore + 2);  // the caller and its computation
  // (Inside the tracker, which then follows what the cancellation starts.)
  requests.tracker->run([&] { first.cancel(); });
  requests.settle();
  // Read before the gate opens, so a finished task can be explained by the cancellation alone and
  // not by the computation ending.
  const bool stopped = first.isFinished();  // before the computation could end
  gate.open();
  EXPECT_TRUE(stopped);
  EXPECT_THROW(first.value(), CancellationError);
  // The abandoned computation was not lost: this caller gets its 4 and not the 5 from the new
  // closure.
  EXPECT_EQ(cache.value("k", [] { return 5; }, noCost), 4);
}

TEST(AsyncValue, ACancelledIdleValueNeverComputes) {
  auto value = AsyncValue<int>::make();
  value->cancel();
  bool called = false;
  EXPECT_THROW(value->getValue([&] { called = true; return 1; }), CancellationError);
  EXPECT_FALSE(called);
}

TEST(SimpleCache, TheEvictionCallbackSeesEveryValueThatLeaves) {
  std::vector<int> evicted;
  // The callback receives the box around the value, and the second closure sets a limit of two
  // entries on the underlying storage.
  SimpleCache<int, int> cache([&](const SimpleCache<int, int>::ValueBox& box) { evicted.push_back(box.wrappedValue); },
                              [](auto& storage) { storage.setCountLimit(2); });
  cache.setValue(10, 1);
  cache.setValue(20, 2);
  cache.setValue(30, 3);  // over the count: the oldest goes
  // Setting an empty value removes the entry and counts as leaving. The trace is 10 pushed out by
  // the third insert, then 20 removed here, with 30 remaining under key 3.
  cache.setValue(std::nullopt, 2);
  cache.removeValue(9);  // absent: nothing
  EXPECT_EQ(evicted, (std::vector<int>{10, 20}));
  EXPECT_EQ(cache.value(3), 30);
  EXPECT_EQ(cache.value(1), std::nullopt);
}

TEST(LimitedAsyncCache, MissesQueueForSlotsAndJoinersTakeNone) {
  LogCapture log;
  LimitedAsyncCache<int, int> cache(2, ConcurrencyLimiter::Order::fifo);
  Gate gate;
  std::atomic<int> running = 0;
  std::atomic<int> mostRunning = 0;
  Requests requests;
  for (int key = 0; key < 5; ++key) {
    // The key is captured by copy because the task outlives the loop step. The other captures are
    // references to locals that last until the results are read.
    requests.start([&, key] {
      return cache.value(
          key,
          [&, key] {
            mostRunning = std::max(mostRunning.load(), ++running);
            gate.wait();
            --running;
            return key;
          },
          noCost);
    });
    // Settling after each start fixes the order of arrival. Keys 0 and 1 take the two slots and
    // park, then keys 2, 3 and 4 queue in turn, giving the waiting counts 1, 2 and 3 in the log.
    requests.settle();
  }
  EXPECT_EQ(mostRunning, 2);
  gate.open();
  for (int key = 0; key < 5; ++key) EXPECT_EQ(requests.tasks[key].value(), key);
  const auto messages = log.messages("SimpleCaching", "LimitedAsyncCache");
  std::vector<std::string> queued;
  for (const auto& message : messages) {
    if (message.starts_with("ConcurrencyLimiter queued")) queued.push_back(message);
  }
  EXPECT_EQ(queued, (std::vector<std::string>{"ConcurrencyLimiter queued (1 waiting)",
                                              "ConcurrencyLimiter queued (2 waiting)",
                                              "ConcurrencyLimiter queued (3 waiting)"}));

  LogCapture oneKey;
  LimitedAsyncCache<int, int> single(1, ConcurrencyLimiter::Order::lifo);
  Gate held;
  std::atomic<int> computations = 0;
  Requests sameKey;
  for (int i = 0; i < 10; ++i) {
    // Ten requests share one key and one slot. The first takes the slot and the others join its
    // value, so none has to queue and the limiter logs nothing.
    sameKey.start([&] { return single.value(1, [&] { ++computations; held.wait(); return 1; }, noCost); });
  }
  sameKey.settle();
  held.open();
  for (auto& task : sameKey.tasks) EXPECT_EQ(task.value(), 1);
  EXPECT_EQ(computations, 1);
  EXPECT_TRUE(oneKey.messages("SimpleCaching", "LimitedAsyncCache").empty());
}


// With every thread of the pool taken and the system refusing more, a first
// caller on a worker computes its value itself, however it waits: a task of
// its own would wait in the queue for good, behind the callers that hold the
// threads.
TEST(AsyncValue, AFirstCallerComputesItsValueWhileThePoolHasNoThreadToGive) {
  auto& pool = TaskPool::shared();
  {
    // A few workers to start from.
    std::vector<Task<void>> warm;
    for (int i = 0; i < 4; ++i) warm.emplace_back([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    for (auto& task : warm) task.wait();
  }
  std::promise<void> go;
  // Callers hold copies of this shared future and block on it, which keeps their threads occupied
  // until the test releases them together.
  const std::shared_future<void> started = go.get_future().share();
  std::atomic<int> answered = 0;
  std::vector<Task<void>> callers;
  ExpectedIssues refusal("refused to start another thread");
  bool inTime = false;
  {
    RefusedThreadStarts refused(1 << 30);
    // More callers than the pool has threads, by twice its target. Some must stay queued, which
    // drives the pool to ask for another thread and be refused.
    const std::size_t count = pool.statistics().threads + 2 * pool.targetConcurrency();
    for (std::size_t i = 0; i < count; ++i) {
      callers.emplace_back([started, &answered] {
        started.wait();
        for (const auto wait : {AsyncValueWait::whateverHappens, AsyncValueWait::cancellable}) {
          auto value = AsyncValue<int>::make();
          if (value->getValue([] { return 42; }, wait) == 42) ++answered;
        }
      });
    }
    // The callers are let go only after a refusal has been seen and the pool reports itself
    // saturated. Released earlier, they might find a free thread and the test would not exercise
    // the shortage.
    ASSERT_TRUE(refused.waitUntilRefused(1, std::chrono::minutes(1)));
    ASSERT_TRUE(pool.isSaturated());
    go.set_value();
    // The deadline turns a deadlock into a failed expectation. Two answers are enough to show
    // progress while thread starts are still refused.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answered.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    inTime = answered.load() >= 2;
  }
  // With threads again, the callers still queued get one.
  Task<void>([] {}).wait();
  for (auto& caller : callers) caller.wait();
  EXPECT_TRUE(inTime) << "the callers on the pool's threads waited for a thread";
  // Each caller computes once per wait mode, so a complete run gives two answers per caller.
  EXPECT_EQ(answered.load(), static_cast<int>(2 * callers.size()));
}

}  // namespace
}  // namespace pelora
