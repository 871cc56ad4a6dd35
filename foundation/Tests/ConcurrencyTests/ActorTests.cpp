/*
 * Drives actors and slot limiters from several tasks at once and checks order, exclusion and
 * cancellation. Where order matters, tasks start under an ActivityTracker and the test calls
 * waitUntilIdle before its next move, so that earlier tasks are already parked or queued. Results
 * are then read after the tasks have been waited for, which is why some plain locals need no lock
 * of their own.
 */
#include "Concurrency/Actor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/ConcurrencyLimiter.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskGroup.h"

namespace pelora {
namespace {

TaskLocal<std::string> caller("none");

TEST(Actor, StepsNeverOverlapAndSeeTheCallersTaskLocals) {
  Actor actor;
  // It is a plain int on purpose: if two steps overlapped, increments could be lost and the total
  // could fall short of 8 tasks times 1000.
  int counter = 0;  // touched only inside steps
  withTaskGroup<void>([&](TaskGroup<void>& group) {
    for (int t = 0; t < 8; ++t) {
      group.addTask([&] {
        for (int i = 0; i < 1000; ++i) actor.run([&] { ++counter; });
      });
    }
  });
  EXPECT_EQ(counter, 8000);
  EXPECT_EQ(caller.withValue("editor", [&] { return actor.run([] { return caller.get(); }); }), "editor");
  EXPECT_FALSE(actor.isIsolated());
  EXPECT_TRUE(actor.run([&] { return actor.isIsolated(); }));
}

TEST(Actor, IsReentrantAtItsWaitsAndResumesWaitersAfterTheStep) {
  Actor actor;
  std::vector<std::string> log;
  std::optional<Continuation<void>> parked;
  auto tracker = ActivityTracker::make();

  auto waiter = tracker->run([&] {
    return Task<void>([&] {
      actor.run([&] {
        log.push_back("waiter registers");
        // Waiting here gives up the actor in the middle of a step, which is what lets the
        // resumer's step in. The continuation is stored outside so that another task can resume
        // it.
        withContinuation<void>([&](Continuation<void> continuation) { parked = continuation; });
        log.push_back("waiter resumed");
      });
    });
  });
  // Without this wait the resumer could run first and dereference an empty optional.
  tracker->waitUntilIdle();  // the waiter waits, outside the actor

  auto resumer = tracker->run([&] {
    return Task<void>([&] {
      actor.run([&] {
        log.push_back("resumer starts");
        // Resuming only makes the waiter ready. It has to get the actor back before it goes on, so
        // "resumer ends" is logged before "waiter resumed".
        parked->resume();
        log.push_back("resumer ends");
      });
    });
  });
  resumer.value();
  waiter.value();
  EXPECT_EQ(log, (std::vector<std::string>{"waiter registers", "resumer starts", "resumer ends", "waiter resumed"}));
}

TEST(Actor, ActorsCallingEachOtherDoNotDeadlock) {
  Actor first, second;
  int calls = 0;
  withTaskGroup<void>([&](TaskGroup<void>& group) {
    for (int t = 0; t < 4; ++t) {
      group.addTask([&] {
        for (int i = 0; i < 200; ++i) {
          // One group of tasks enters first and then second, the other the reverse, which would
          // deadlock with ordinary nested locks. The increment happens inside a step of first in
          // both groups, so the count stays exact: 4 x 200 + 4 x 200 = 1600.
          first.run([&] { second.run([&] { first.run([&] { ++calls; }); }); });
        }
      });
      group.addTask([&] {
        for (int i = 0; i < 200; ++i) {
          second.run([&] { first.run([&] { ++calls; }); });
        }
      });
    }
  });
  EXPECT_EQ(calls, 1600);
}

TEST(ConcurrencyLimiter, NeverRunsMoreThanItsLimit) {
  ConcurrencyLimiter limiter(2, ConcurrencyLimiter::Order::fifo);
  LockIsolated<std::pair<int, int>> running;  // now, most
  // The stream serves as a gate: nothing is yielded, so next() waits until the opener finishes it,
  // and that lets all holders go together.
  auto [gate, opener] = AsyncStream<int>::makeStream();
  auto tracker = ActivityTracker::make();
  std::vector<Task<void>> tasks;
  for (int i = 0; i < 5; ++i) {
    tasks.push_back(tracker->run([&, gate = gate] {
      return Task<void>([&, gate]() mutable {
        limiter.withSlot([&] {
          // The count goes up before the maximum is taken, so a task counts itself. The pair
          // starts at zero for both.
          running.withValue([](auto& r) { r.second = std::max(r.second, ++r.first); });
          gate.next();  // holds the slot until the gate opens
          running.withValue([](auto& r) { --r.first; });
        });
      });
    }));
  }
  // Once idle, two of the five tasks sit at the gate with a slot and the other three are queued in
  // the limiter.
  tracker->waitUntilIdle();
  EXPECT_EQ(running.value().first, 2);
  EXPECT_EQ(limiter.waitingCount(), 3u);
  opener.finish();
  for (auto& task : tasks) task.value();
  EXPECT_EQ(running.value().second, 2);
  EXPECT_EQ(limiter.availableSlots(), 2);
}

TEST(ConcurrencyLimiter, HandsFreedSlotsOutInItsOrder) {
  struct Case {
    ConcurrencyLimiter::Order order;
    std::vector<int> expected;
  };
  for (const auto& [order, expected] : {Case{ConcurrencyLimiter::Order::fifo, {0, 1, 2}},
                                         Case{ConcurrencyLimiter::Order::lifo, {2, 1, 0}}}) {
    ConcurrencyLimiter limiter(1, order);
    // Taking the single slot up front forces the three tasks to queue. Otherwise the first one
    // would run at once and the order would show nothing.
    limiter.acquireSlot();
    auto tracker = ActivityTracker::make();
    LockIsolated<std::vector<int>> ran;
    std::vector<Task<void>> tasks;
    for (int i = 0; i < 3; ++i) {
      tasks.push_back(tracker->run([&, i] {
        return Task<void>([&, i] { limiter.withSlot([&] { ran.withValue([i](auto& list) { list.push_back(i); }); }); });
      }));
      tracker->waitUntilIdle();  // queued before the next one arrives
    }
    EXPECT_EQ(limiter.waitingCount(), 3u);
    // One slot passes from task to task, so the order of the list is the order in which the
    // limiter handed it out.
    limiter.releaseSlot();
    for (auto& task : tasks) task.value();
    EXPECT_EQ(ran.value(), expected);
    EXPECT_EQ(limiter.availableSlots(), 1);
  }
}

TEST(ConcurrencyLimiter, CancellationRemovesAQueuedWaiter) {
  ConcurrencyLimiter limiter(1, ConcurrencyLimiter::Order::fifo);
  limiter.acquireSlot();
  auto tracker = ActivityTracker::make();
  bool ran = false;
  auto waiter = tracker->run([&] { return Task<void>([&] { limiter.withSlot([&] { ran = true; }); }); });
  tracker->waitUntilIdle();
  EXPECT_EQ(limiter.waitingCount(), 1u);

  waiter.cancel();
  // The cancelled wait throws out of withSlot before the body is called, and the error becomes the
  // task's result.
  EXPECT_THROW(waiter.value(), CancellationError);
  EXPECT_FALSE(ran);
  EXPECT_EQ(limiter.waitingCount(), 0u);

  // The slot was never taken by the cancelled waiter: giving ours back frees it.
  limiter.releaseSlot();
  EXPECT_EQ(limiter.availableSlots(), 1);
}

TEST(ConcurrencyLimiter, AnAlreadyCancelledRequestStillGetsAFreeSlotAndErrorsFreeTheirSlot) {
  ConcurrencyLimiter limiter(1, ConcurrencyLimiter::Order::lifo);
  std::stop_source source;
  source.request_stop();
  // The token makes this code count as cancelled from the start, without a task. Cancellation
  // matters only to a request that has to wait: the first finds a free slot and succeeds, the
  // second would queue and throws.
  withStopToken(source.get_token(), [&] {
    EXPECT_NO_THROW(limiter.acquireSlot());
    EXPECT_THROW(limiter.acquireSlot(), CancellationError);  // would have to wait
    limiter.releaseSlot();
  });
  // The body's own exception passes through unchanged, and the slot is given back on the way out.
  EXPECT_THROW(limiter.withSlot([] { throw std::runtime_error("decode failed"); }), std::runtime_error);
  EXPECT_EQ(limiter.availableSlots(), 1);
}

}  // namespace
}  // namespace pelora
