/*
 * Exercises AsyncStream from both ends, then its operators, forEachValue, and finally a bounded
 * cache. A producer yields through a continuation and a consumer pulls from the stream, either by
 * blocking in next() or through callbacks given to forEachValue. Both sides share one ending,
 * which the termination handler reports as finished or cancelled. Tests that need a fixed
 * interleaving run the consumer under an ActivityTracker and wait for idle between producer steps.
 */
#include "Concurrency/AsyncStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Concurrency/BoundedCache.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/HeldWorkers.h"

namespace pelora {
namespace {

// Reads until the stream ends, blocking while it is empty. If the stream ended with an error, that
// error is thrown from the loop and the values gathered so far are lost.
template <class T>
std::vector<T> collect(AsyncStream<T> stream) {
  std::vector<T> values;
  for (auto& value : stream) values.push_back(value);
  return values;
}

TEST(AsyncStream, BufferingPoliciesDecideWhatIsKept) {
  struct Case {
    AsyncStreamBuffering buffering;
    std::vector<int> kept;
    std::vector<AsyncStreamYieldResult> results;
  };
  using R = AsyncStreamYieldResult;
  // A result of dropped means that some value was lost, not necessarily the one just yielded. With
  // bufferingNewest(1), yielding 2 pushes out 1 and reports dropped although 2 is now in the
  // buffer. With bufferingOldest(2), the third value itself is refused.
  const Case cases[] = {
      {AsyncStreamBuffering::unbounded(), {1, 2, 3}, {R::enqueued, R::enqueued, R::enqueued}},
      {AsyncStreamBuffering::bufferingNewest(1), {3}, {R::enqueued, R::dropped, R::dropped}},
      {AsyncStreamBuffering::bufferingOldest(2), {1, 2}, {R::enqueued, R::enqueued, R::dropped}},
  };
  for (const auto& c : cases) {
    auto [stream, continuation] = AsyncStream<int>::makeStream(c.buffering);
    std::vector<R> results;
    // Nobody reads until all three values are in, so the buffer alone decides what is kept.
    for (int value : {1, 2, 3}) results.push_back(continuation.yield(value));
    continuation.finish();
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(collect(stream), c.kept);
    EXPECT_EQ(continuation.yield(4), R::terminated);
  }
}

TEST(AsyncStream, FinishingWithAnErrorDeliversBufferedValuesFirst) {
  std::vector<AsyncStreamTermination> terminations;
  auto [stream, continuation] = AsyncStream<int>::makeStream();
  continuation.onTermination([&](AsyncStreamTermination how) { terminations.push_back(how); });
  continuation.yield(1);
  continuation.finish(std::make_exception_ptr(std::runtime_error("read failed")));
  // This second finish must neither replace the stored error nor call the handler again, hence the
  // single entry in terminations.
  continuation.finish();  // once ended, stays ended
  EXPECT_EQ(stream.next(), 1);
  // The error is delivered once, after the buffered 1. Later reads see a plain end.
  EXPECT_THROW(stream.next(), std::runtime_error);
  EXPECT_EQ(stream.next(), std::nullopt);
  EXPECT_EQ(terminations, std::vector<AsyncStreamTermination>{AsyncStreamTermination::finished});
}

TEST(AsyncStream, CancellingTheConsumersTaskEndsTheStream) {
  auto [stream, continuation] = AsyncStream<int>::makeStream();
  LockIsolated<std::vector<AsyncStreamTermination>> terminations;
  continuation.onTermination([&](AsyncStreamTermination how) { terminations.withValue([&](auto& t) { t.push_back(how); }); });
  auto tracker = ActivityTracker::make();
  auto consumer = tracker->run([&, stream = stream] {
    return Task<std::vector<int>>([stream]() mutable { return collect(stream); });
  });
  continuation.yield(1);
  tracker->waitUntilIdle();  // the consumer took 1 and waits for more
  // Cancelling ends the consumer's loop like a normal end instead of throwing, so collect still
  // returns the 1 it had taken.
  consumer.cancel();
  EXPECT_EQ(consumer.value(), std::vector<int>{1});
  EXPECT_EQ(terminations.value(), std::vector<AsyncStreamTermination>{AsyncStreamTermination::cancelled});
  EXPECT_EQ(continuation.yield(2), AsyncStreamYieldResult::terminated);
  EXPECT_TRUE(continuation.isTerminated());

  // A handler set after the end runs at once.
  bool late = false;
  continuation.onTermination([&](AsyncStreamTermination) { late = true; });
  EXPECT_TRUE(late);
}

TEST(AsyncStream, DroppingEitherSideEndsTheStream) {
  std::optional<AsyncStreamTermination> seen;
  {
    // The pair is kept whole so that its stream can be moved into the inner block. When that block
    // closes, the last consumer handle is gone while the continuation still lives.
    auto pair = AsyncStream<int>::makeStream();
    pair.continuation.onTermination([&](AsyncStreamTermination how) { seen = how; });
    { auto consumer = std::move(pair.stream); }
    EXPECT_EQ(seen, AsyncStreamTermination::cancelled);
  }

  // The continuation is not kept beyond the callback, so the producer side is dropped without a
  // call to finish. The value already yielded still arrives.
  AsyncStream<int> stream([](AsyncStream<int>::Continuation continuation) { continuation.yield(5); });
  EXPECT_EQ(collect(stream), std::vector<int>{5});  // the dropped producer finished it
}

TEST(AsyncStream, MapFilterAndRemoveDuplicatesTransformLazily) {
  // Duplicates are judged against the previous value only, so the later 1 passes. The steps give
  // 1, 2, 3, 1, 4, then 1, 2, 1, 4 after the filter, then the texts.
  auto values = AsyncStream<int>::of({1, 1, 2, 2, 3, 1, 4})
                    .removeDuplicates()
                    .filter([](int value) { return value != 3; })
                    .map([](int value) { return std::to_string(value * 10); });
  EXPECT_EQ(collect(values), (std::vector<std::string>{"10", "20", "10", "40"}));
}

TEST(AsyncStream, MergeInterleavesUntilEveryStreamEnds) {
  // The third stream has ended before the merge starts, and that must not end the merged output
  // for the other two.
  auto merged = AsyncStream<int>::merge({AsyncStream<int>::of({1, 2, 3}), AsyncStream<int>::of({10, 20}),
                                         AsyncStream<int>::finished()});
  auto values = collect(merged);
  // The order between the two sources is not fixed, so the values are sorted before comparing.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 10, 20}));

  auto failing = AsyncStream<int>::merge(
      {AsyncStream<int>([](auto continuation) {
         continuation.finish(std::make_exception_ptr(std::runtime_error("gone")));
       }),
       AsyncStream<int>::of({1})});
  // Whether the 1 comes out before the error is left open. Collecting throws in both cases.
  EXPECT_THROW(collect(failing), std::runtime_error);
}

TEST(AsyncStream, CombineLatestPairsTheNewestOfEachSide) {
  auto [a, aInput] = AsyncStream<int>::makeStream();
  auto [b, bInput] = AsyncStream<std::string>::makeStream();
  auto tracker = ActivityTracker::make();
  auto consumer = tracker->run([&, a = a, b = b] {
    return Task<std::vector<std::pair<int, std::string>>>([a, b] { return collect(combineLatest(a, b)); });
  });
  // The waits let the consumer take in each input before the next one arrives, which fixes the
  // pairs. Here 2 replaces 1 while b is still empty, so "x" pairs with 2 and the 1 never shows up.
  aInput.yield(1);  // nothing yet: b has no value
  tracker->waitUntilIdle();
  aInput.yield(2);
  tracker->waitUntilIdle();
  bInput.yield("x");
  tracker->waitUntilIdle();
  aInput.yield(3);
  tracker->waitUntilIdle();
  // A finished side keeps its newest value: 3 still pairs with the "y" that comes afterwards.
  aInput.finish();
  bInput.yield("y");
  tracker->waitUntilIdle();
  bInput.finish();
  EXPECT_EQ(consumer.value(), (std::vector<std::pair<int, std::string>>{{2, "x"}, {3, "x"}, {3, "y"}}));
}

TEST(AsyncStream, EndingTheOutputOfAnOperatorStopsItsUpstream) {
  auto [upstream, input] = AsyncStream<int>::makeStream();
  auto [ends, endsInput] = AsyncStream<AsyncStreamTermination>::makeStream();
  // The handler forwards the ending into a second stream, so the test can block on ends.next()
  // until it happens instead of polling for it.
  input.onTermination([endsInput = endsInput](AsyncStreamTermination how) { endsInput.yield(how); });
  {
    auto merged = AsyncStream<int>::merge({upstream});
    input.yield(1);
    EXPECT_EQ(merged.next(), 1);
    // While this variable held the upstream, dropping the merge would leave a consumer handle
    // alive and the cancellation would not show.
    upstream = AsyncStream<int>::finished();  // only the merge holds it now
  }
  // Dropping the output cancels the pump task, which drops the upstream.
  EXPECT_EQ(ends.next(), AsyncStreamTermination::cancelled);
}

TaskLocal<std::string> consumerName("none");

TEST(ForEachValue, TakesEachValueInOrderWithTheCallersTaskLocalsAndHoldsNoThreadBetweenThem) {
  auto [stream, input] = AsyncStream<int>::makeStream();
  auto tracker = ActivityTracker::make();
  LockIsolated<std::vector<std::string>> seen;
  LockIsolated<std::string> ended;
  auto consumer = tracker->run([&, stream = stream] {
    // The binding lasts only for the call that starts the consumer. The values arrive later, so
    // seeing "grid" in the callback shows that the task took the binding along.
    return consumerName.withValue("grid", [&] {
      return forEachValue(
          stream.removeDuplicates().filter([](int value) { return value != 3; }).map([](int value) {
            return std::to_string(value * 10);
          }),
          [&](std::string value) { seen.withValue([&](auto& v) { v.push_back(consumerName.get() + " " + value); }); },
          [&](std::exception_ptr error) { ended.setValue(error ? "error" : (isCancelled() ? "cancelled" : "finished")); });
    });
  });
  tracker->waitUntilIdle();
  // Taken while the consumer is already waiting and compared again after the values. A consumer
  // that blocked a pool thread only from some later wait on would raise the number.
  const auto blockedWhileWaiting = TaskPool::shared().statistics().blocked;
  // The second 1 is removed as a repeat and 3 by the filter, so five inputs leave three entries.
  for (int value : {1, 1, 2, 3, 4}) {
    input.yield(value);
    tracker->waitUntilIdle();  // each value is taken before the consumer stops again
  }
  EXPECT_EQ(seen.value(), (std::vector<std::string>{"grid 10", "grid 20", "grid 40"}));
  EXPECT_FALSE(consumer.isFinished());
  EXPECT_EQ(TaskPool::shared().statistics().blocked, blockedWhileWaiting);
  input.finish();
  consumer.wait();
  EXPECT_EQ(ended.value(), "finished");
  EXPECT_EQ(consumer.error(), nullptr);
}

TEST(ForEachValue, AThousandWaitingConsumersHoldNoThreads) {
  // The continuations are kept here because dropping one would finish its stream and end that
  // consumer early.
  std::vector<AsyncStream<int>::Continuation> inputs;
  std::vector<Task<void>> consumers;
  std::atomic<int> total{0};
  auto tracker = ActivityTracker::make();
  const auto before = TaskPool::shared().statistics();
  tracker->run([&] {
    for (int i = 0; i < 1000; ++i) {
      auto [stream, input] = AsyncStream<int>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
      inputs.push_back(input);
      consumers.push_back(forEachValue(stream, [&](int value) { total += value; }));
    }
  });
  tracker->waitUntilIdle();
  const auto waiting = TaskPool::shared().statistics();
  EXPECT_EQ(waiting.blocked, before.blocked);
  // The margin of 64 allows for threads the pool starts for other reasons. One thread per consumer
  // would need about a thousand.
  EXPECT_LT(waiting.threads, before.threads + 64);
  for (auto& input : inputs) input.yield(2);
  tracker->waitUntilIdle();
  EXPECT_EQ(total.load(), 2000);
  // The callbacks refer to the local total, so the consumers are cancelled and waited for before
  // the test returns.
  for (auto& consumer : consumers) consumer.cancel();
  for (auto& consumer : consumers) consumer.wait();
  for (auto& input : inputs) EXPECT_TRUE(input.isTerminated());
}

TEST(ForEachValue, AConsumerStartedOnTheMainThreadTakesItsValuesWhileEveryWorkerWaits) {
  // What a window follows is consumed from the main thread: its values are
  // taken even while every worker waits and no thread can start. A consumer
  // a job started waits for a worker like the rest of the background work.
  ExpectedIssues refusal("refused to start another thread");
  for (const bool onMainThread : {true, false}) {
    SCOPED_TRACE(onMainThread ? "started on the main thread" : "started by a job");
    auto [stream, input] = AsyncStream<int>::makeStream();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> seen;
    // Callable from either place, so the two rounds differ only in where the consumer is started.
    const auto start = [&, stream = stream] {
      return forEachValue(stream, [&](int value) {
        std::lock_guard lock(mutex);
        seen.push_back(value);
        changed.notify_all();
      });
    };
    auto tracker = ActivityTracker::make();
    // In the second round a job calls start and returns the consumer as its result. The outer
    // value() waits only for that job and yields the inner task, which is still running.
    Task<void> consumer = tracker->run([&] { return onMainThread ? start() : Task<Task<void>>(start).value(); });
    tracker->waitUntilIdle();  // it has looked at the stream once and waits
    {
      // While this object lives the workers are occupied. Leaving the block frees them, and that
      // is what lets the job's consumer take the 7 further down.
      testing::HeldWorkers held(testing::HeldWorkers::Refusals::byTheTest);
      ASSERT_TRUE(held.holds());
      input.yield(7);
      // Interactive work queued after the value runs after the consumer's
      // look at it, were that interactive too: the kept thread runs both.
      bool marked = false;
      TaskPool::shared().submit(
          [&] {
            std::lock_guard lock(mutex);
            marked = true;
            changed.notify_all();
          },
          TaskPool::Priority::interactive);
      std::unique_lock lock(mutex);
      // The long limit only turns a hang into a failure. The predicate is tested under the mutex
      // that also guards seen and marked, so a notification sent before the wait is not missed.
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return marked; }));
      // The marker has run by now, so a consumer on the main thread has already had its look at
      // the stream, while the other one still has no worker.
      EXPECT_EQ(seen, onMainThread ? std::vector<int>{7} : std::vector<int>{});
    }
    {
      // With the workers free again the background consumer catches up. In the first round the
      // condition already holds and the wait returns at once.
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return seen.size() == 1; }));
    }
    input.finish();
    consumer.wait();
    EXPECT_EQ(seen, std::vector<int>{7});
  }
}

TEST(ForEachValue, ErrorsAndCancellationEndTheStreamAndReachTheEnd) {
  struct Case {
    std::string name;
    // Receives both the producer side and the running consumer, so a case can end things from
    // either of them.
    std::function<void(AsyncStream<int>::Continuation&, Task<void>&)> after;  // after the first value
    bool throwInOnValue;
    std::string ended;
    std::vector<AsyncStreamTermination> terminations;
  };
  using Term = AsyncStreamTermination;
  // An error sent by the producer counts as finished, because the source ended by itself. A
  // throwing callback or a cancelled task means the consumer walked away, so the producer sees
  // cancelled.
  const std::vector<Case> cases = {
      {"the stream's error",
       [](auto& input, auto&) { input.finish(std::make_exception_ptr(std::runtime_error("read failed"))); }, false,
       "read failed", {Term::finished}},
      {"onValue throws", [](auto& input, auto&) { input.yield(2); }, true, "from onValue", {Term::cancelled}},
      {"the task is cancelled", [](auto&, auto& consumer) { consumer.cancel(); }, false, "cancelled",
       {Term::cancelled}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [stream, input] = AsyncStream<int>::makeStream();
    LockIsolated<std::vector<Term>> terminations;
    input.onTermination([&](Term how) { terminations.withValue([&](auto& t) { t.push_back(how); }); });
    LockIsolated<std::vector<int>> seen;
    LockIsolated<std::string> ended;
    auto tracker = ActivityTracker::make();
    auto consumer = tracker->run([&, stream = stream] {
      return forEachValue(
          stream,
          [&](int value) {
            seen.withValue([&](auto& v) { v.push_back(value); });
            // The value is recorded before the throw, so seen holds 1 and 2 in that case. This is
            // why the final check looks only at the front.
            if (c.throwInOnValue && value == 2) throw std::runtime_error("from onValue");
          },
          [&](std::exception_ptr error) {
            // Finishing and cancelling both arrive with a null error. Only isCancelled(), asked
            // inside the handler, tells them apart.
            if (!error) {
              ended.setValue(isCancelled() ? "cancelled" : "finished");
              return;
            }
            try {
              // An exception_ptr can't be read directly, so it is thrown again to get at its
              // message.
              std::rethrow_exception(error);
            } catch (const std::exception& e) {
              ended.setValue(e.what());
            }
          });
    });
    input.yield(1);
    tracker->waitUntilIdle();
    c.after(input, consumer);
    // The end handler writes ended before the task completes, so the checks below may read it
    // after this wait.
    consumer.wait();
    EXPECT_EQ(ended.value(), c.ended);
    EXPECT_EQ(terminations.value(), c.terminations);
    EXPECT_EQ(input.yield(3), AsyncStreamYieldResult::terminated);
    EXPECT_EQ(seen.value().front(), 1);
  }
}

TEST(ForEachValue, TheTaskEndsWithWhatTheEndThrowsAndASourceThatOnlyWaitsStillWorks) {
  // The stream itself ends normally here. The error comes from the end handler alone and becomes
  // the result of the task.
  auto failing = forEachValue(AsyncStream<int>::of({1}), [](int) {},
                              [](std::exception_ptr) { throw std::runtime_error("end failed"); });
  EXPECT_THROW(failing.value(), std::runtime_error);

  // A source that cannot be polled is read by waiting, on the pool.
  struct WaitingOnly final : detail::StreamSource<int> {
    int left = 3;
    // The old value is returned before the decrement, so the source gives 3, 2, 1 and then no
    // value, which marks the end.
    std::optional<int> next() override { return left > 0 ? std::optional<int>(left--) : std::nullopt; }
    // Setting the count to zero makes the following next() report the end.
    void cancel() override { left = 0; }
  };
  std::vector<int> seen;
  forEachValue(AsyncStream<int>::fromSource(std::make_shared<WaitingOnly>()), [&](int v) { seen.push_back(v); })
      .wait();
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
}

TEST(BoundedCache, DropsLeastRecentlyUsedEntriesAndAnnouncesEveryDrop) {
  std::vector<std::string> evicted;
  // The handler is called for values pushed out by a limit, replaced or removed, so the list
  // records the order in which they leave.
  BoundedCache<int, std::string> cache({.name = "thumbnails",
                                        .countLimit = 2,
                                        .totalCostLimit = 100,
                                        .willEvict = [&](const std::string& value) { evicted.push_back(value); }});
  EXPECT_EQ(cache.name(), "thumbnails");
  cache.setValue("a", 1, 10);
  cache.setValue("b", 2, 10);
  // Reading counts as use. Without this line entry 1 would be the oldest, and adding 3 would push
  // out "a" instead of "b".
  EXPECT_EQ(cache.value(1), "a");  // 1 is now the most recent
  cache.setValue("c", 3, 10);      // over the count: 2 goes
  EXPECT_EQ(evicted, std::vector<std::string>{"b"});
  EXPECT_FALSE(cache.contains(2));

  // The cost is 10 for entry 1 plus 95 for the new value, 105 against a limit of 100. Dropping
  // entry 1 brings it to 95.
  cache.setValue("C", 3, 95);  // replacing announces the old value; over the cost: 1 goes
  EXPECT_EQ(evicted, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(cache.totalCost(), 95);

  cache.setValue(std::optional<std::string>(), 3);  // no value removes
  cache.removeValue(42);                            // absent: nothing
  EXPECT_EQ(evicted.back(), "C");
  EXPECT_EQ(cache.count(), 0u);

  // A cost of 500 can't fit under 100 whatever else is dropped, so "x" is announced and gone
  // straight away.
  cache.setValue("x", 1, 500);  // costlier than the whole budget: does not stay
  EXPECT_FALSE(cache.contains(1));
  cache.setTotalCostLimit(0);
  cache.setValue("y", 1, 500);
  cache.setValue("z", 2, 500);
  cache.removeAll();
  // The seven are b, c, a, C, x, y and z. Removing the absent key 42 added nothing.
  EXPECT_EQ(evicted.size(), 7u);
  EXPECT_EQ(cache.totalCost(), 0);
}

}  // namespace
}  // namespace pelora
