/*
 * Exercises tasks, serial executors, task groups, continuations and blocking observers by running
 * small bodies concurrently and checking what their waiters receive. The usual path is to make a
 * task, let its body park or throw, then block on its value until the outcome or error comes
 * through. A shared task-local string serves as the probe for which context a body runs in. Tests
 * that cancel parked work first wait on an activity tracker, so that the cancel finds the body
 * already blocked. Expected issue reports are declared before the code that provokes them.
 */
#include "Concurrency/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Executor.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/TaskPool.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

// The default is what a body reads outside any `withValue` scope, so "none" in a test means that
// nothing was inherited.
TaskLocal<std::string> requestName("none");

// Blocks the calling task until `release` is called; the wait is an
// instrumented one, as every wait of the library is.
struct Gate {
  // No element is ever yielded, so a `next()` on this stream ends only when the stream finishes or
  // the waiting task is cancelled.
  AsyncStream<int> stream;
  AsyncStream<int>::Continuation continuation;
  // Delegates so that the pair has a name: both halves must be moved out of the same
  // `makeStream()` result.
  Gate() : Gate(AsyncStream<int>::makeStream()) {}
  explicit Gate(AsyncStream<int>::Pair pair)
      : stream(std::move(pair.stream)), continuation(std::move(pair.continuation)) {}
  void wait() { stream.next(); }
  void release() { continuation.finish(); }
};

TEST(Task, EveryWaiterGetsTheValueOrTheError) {
  Task<std::string> task([] { return std::string("photo"); });
  std::vector<Task<std::string>> waiters;
  // Each body captures a copy of the handle; the copies share one outcome, and reading it does not
  // use it up.
  for (int i = 0; i < 4; ++i) waiters.emplace_back([task] { return task.value(); });
  for (auto& waiter : waiters) EXPECT_EQ(waiter.value(), "photo");
  EXPECT_EQ(task.value(), "photo");

  Task<int> failing([]() -> int { throw std::runtime_error("unreadable"); });
  // The error crosses two tasks: `failing.value()` throws inside this body, which makes it the
  // outcome of `relay` too.
  Task<int> relay([failing] { return failing.value(); });
  EXPECT_THROW(failing.value(), std::runtime_error);
  EXPECT_THROW(relay.value(), std::runtime_error);
  EXPECT_TRUE(failing.isFinished());
}

TEST(Task, InheritsTaskLocalsButDetachedTasksStartEmpty) {
  requestName.withValue("import", [] {
    Task<std::string> child([] { return requestName.get(); });
    // The inner task is made from within a running body, so the value has to be handed on twice.
    Task<std::string> grandchild([] { return Task<std::string>([] { return requestName.get(); }).value(); });
    auto detached = Task<std::string>::detached([] { return requestName.get(); });
    EXPECT_EQ(child.value(), "import");
    EXPECT_EQ(grandchild.value(), "import");
    EXPECT_EQ(detached.value(), "none");
  });
}

TEST(Task, ADeferredTaskRunsOnItsMakersThreadWithItsOwnTokenAndLocals) {
  // Nothing of the pool takes it: its body runs when the thread that made
  // it says so, on that thread (here one of its own, not the pool's), with
  // the maker's task-locals and the task's token, once; a waiter that is no
  // worker of the pool waits for it meanwhile.
  std::thread::id maker;
  // These plain variables are written on the other thread and read here only after `join()`, which
  // orders the accesses.
  std::thread::id ran;
  std::string local;
  // Starts as true so that the final check also fails if the body never wrote it.
  bool cancelled = true;
  std::atomic<int> runs{0};
  std::optional<Task<std::string>> task;
  std::promise<void> made;
  std::thread thread([&] {
    maker = std::this_thread::get_id();
    requestName.withValue("regeneration", [&] {
      task = Task<std::string>::deferred([&] {
        ++runs;
        ran = std::this_thread::get_id();
        local = requestName.get();
        cancelled = isCancelled();
        return std::string("proxy");
      });
    });
    // Signalled after `task` is assigned and before it runs: the main thread may then copy the
    // handle and begin waiting while the body is still pending.
    made.set_value();
    // The pool had every chance to take it meanwhile.
    EXPECT_TRUE(TaskPool::shared().waitUntilQuiet(std::chrono::minutes(2)));
    EXPECT_EQ(runs.load(), 0);
    EXPECT_FALSE(task->isFinished());
    EXPECT_TRUE(task->runHere());
    EXPECT_FALSE(task->runHere());
  });
  made.get_future().wait();
  const Task<std::string> copy = *task;
  EXPECT_EQ(copy.value(), "proxy");
  thread.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(ran, maker);
  EXPECT_EQ(local, "regeneration");
  EXPECT_FALSE(cancelled);
}

TEST(Task, SerialExecutorRunsCallsWithTheCallersTaskLocals) {
  auto executor = SerialExecutor::make();
  auto seen = requestName.withValue("write", [&] { return runOn(*executor, [] { return requestName.get(); }); });
  EXPECT_EQ(seen, "write");
  // Outside the scope the same executor reads the default again, so a job leaves no locals behind
  // for the next one.
  EXPECT_EQ(runOn(*executor, [] { return requestName.get(); }), "none");
  EXPECT_THROW(runOn(*executor, []() -> int { throw std::runtime_error("disk full"); }), std::runtime_error);

  // Jobs run one at a time, in order.
  std::vector<int> order;
  for (int i = 0; i < 100; ++i) executor->enqueue([&order, i] { order.push_back(i); });
  // Queued behind the hundred jobs and waited for, this empty call is the barrier that makes
  // `order` complete and readable without a lock.
  runOn(*executor, [] {});
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(Task, ASerialExecutorReportsAThrowingJobAndRunsTheRestOfItsQueue) {
  auto executor = SerialExecutor::make();
  ExpectedIssues issue("A job of a serial executor threw; the queue goes on: disk full");
  std::vector<int> order;
  std::promise<void> done;
  executor->enqueue([&order] { order.push_back(0); });
  executor->enqueue([] { throw std::runtime_error("disk full"); });
  executor->enqueue([&order] { order.push_back(2); });
  // Last in the queue, so its promise is fulfilled only if the queue went on past the throwing
  // job.
  executor->enqueue([&done] { done.set_value(); });
  // Bounded only so a stopped queue fails instead of hanging the suite.
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{0, 2}));
  EXPECT_EQ(issue.matched(), 1);
}

TEST(Task, CancellationReachesAWaitingBodyThroughItsHandler) {
  auto tracker = ActivityTracker::make();
  std::atomic<bool> handlerRan = false;
  auto cancellable = tracker->run([&] {
    return Task<void>([&] {
      std::optional<Continuation<void>> parked;
      // Guards `parked`, which the body sets and the handler reads, possibly from the cancelling
      // thread.
      std::mutex mutex;
      withTaskCancellationHandler(
          [&] {
            withContinuation<void>([&](Continuation<void> continuation) {
              std::lock_guard lock(mutex);
              parked = continuation;
            });
          },
          [&] {
            handlerRan = true;
            std::lock_guard lock(mutex);
            // Makes `withContinuation` throw inside the body; the error leaves the body and
            // becomes the task's outcome.
            if (parked) parked->resumeThrowing(CancellationError());
          });
    });
  });
  // Returns once the body is parked. Cancelling earlier could run the handler while `parked` is
  // still empty, leaving nothing to resume.
  tracker->waitUntilIdle();
  EXPECT_FALSE(cancellable.isFinished());
  cancellable.cancel();
  EXPECT_THROW(cancellable.value(), CancellationError);
  EXPECT_TRUE(handlerRan);
}

TEST(Task, CancellationHandlerRunsAtOnceWhenAlreadyCancelled) {
  std::stop_source source;
  source.request_stop();
  std::vector<std::string> order;
  withStopToken(source.get_token(), [&] {
    EXPECT_TRUE(isCancelled());
    EXPECT_THROW(checkCancellation(), CancellationError);
    // With the stop already requested, the handler runs before the operation, and the operation is
    // still run.
    withTaskCancellationHandler([&] { order.push_back("operation"); }, [&] { order.push_back("handler"); });
  });
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "operation"}));
  EXPECT_FALSE(isCancelled());
}

TEST(Task, BlockedTasksDoNotStarveThePool) {
  // Three times as many tasks as the pool runs at once all wait for a task
  // queued behind them.
  const auto count = 3 * TaskPool::shared().targetConcurrency();
  Gate gate;
  std::vector<Task<void>> blocked;
  for (std::size_t i = 0; i < count; ++i) {
    blocked.emplace_back([stream = gate.stream]() mutable { stream.next(); });
  }
  // Queued last, so it can start only if the pool makes up for its blocked tasks. With a target of
  // 8, 24 tasks would be waiting ahead of it, and a fixed set of 8 threads would hang here.
  Task<void> opener([continuation = gate.continuation] { continuation.finish(); });
  for (auto& task : blocked) task.wait();
  opener.wait();
}

TEST(TaskGroup, CollectsResultsAndWaitsForItsChildren) {
  auto total = requestName.withValue("group", [] {
    return withTaskGroup<std::size_t>([](TaskGroup<std::size_t>& group) {
      for (std::size_t i = 1; i <= 10; ++i) group.addTask([i] { return i * requestName.get().size(); });
      std::size_t sum = 0;
      while (auto value = group.next()) sum += *value;
      return sum;
    });
  });
  // The children multiply 1 to 10 by the length of "group": 55 * 5 = 275. A child that missed the
  // task-local would use the 4 letters of "none".
  EXPECT_EQ(total, 55u * 5);

  std::atomic<int> finished = 0;
  {
    // Nothing waits explicitly: the group's destructor must block until all eight children have
    // run, which also keeps their reference to `finished` valid.
    TaskGroup<void> group;
    for (int i = 0; i < 8; ++i) group.addTask([&] { ++finished; });
  }
  EXPECT_EQ(finished, 8);
}

TEST(TaskGroup, RethrowsAChildsErrorAndCancelsChildrenWithItsTask) {
  EXPECT_THROW(withTaskGroup<void>([](TaskGroup<void>& group) {
                 group.addTask([] {});
                 group.addTask([] { throw std::runtime_error("bad file"); });
                 group.waitForAll();
               }),
               std::runtime_error);

  // Cancelling the task that owns the group reaches children blocked in a wait.
  auto tracker = ActivityTracker::make();
  Gate never;
  auto owner = tracker->run([&] {
    return Task<int>([stream = never.stream]() mutable {
      return withTaskGroup<int>([&](TaskGroup<int>& group) {
        for (int i = 0; i < 3; ++i) {
          group.addTask([stream]() mutable {
            stream.next();  // ends when cancelled
            // A cancelled `next()` returns instead of throwing, so without this check the child
            // would return 1 and not be counted as cancelled.
            checkCancellation();
            return 1;
          });
        }
        int cancelled = 0;
        for (;;) {
          // The try sits inside the loop so that one child's error does not end the collecting:
          // three calls throw, then an empty result breaks out.
          try {
            if (!group.next()) break;
          } catch (const CancellationError&) {
            ++cancelled;
          }
        }
        return cancelled;
      });
    });
  });
  tracker->waitUntilIdle();
  owner.cancel();
  // The owner was cancelled too, yet it has a value, because its body catches the children's
  // errors and returns normally.
  EXPECT_EQ(owner.value(), 3);
}

TEST(Continuation, ResumesFromAnotherThreadOnce) {
  auto value = withContinuation<int>([](Continuation<int> continuation) {
    // The handle is a temporary dropped at once; the task must run on without it, or the waiter
    // would never be resumed.
    Task<void>([continuation] { continuation.resume(7); });
  });
  EXPECT_EQ(value, 7);

  ExpectedIssues twice("resumed more than once");
  withContinuation<void>([](Continuation<void> continuation) {
    continuation.resume();
    continuation.resume();
  });
  EXPECT_EQ(twice.matched(), 1);
}

TEST(Continuation, DroppedWithoutResumeFailsTheWaiter) {
  ExpectedIssues dropped("dropped without being resumed");
  // The callback returns without resuming or storing its continuation, so the last copy dies and
  // the waiter gets an error instead of blocking forever.
  EXPECT_THROW(withContinuation<int>([](Continuation<int>) {}), ContinuationDroppedError);
  EXPECT_EQ(dropped.matched(), 1);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// A test executor in miniature: observed work runs one unit at a time, and a
// unit gives the baton up whenever it waits.
class Baton final : public BlockingObserver {
 public:
  void workWillRun() noexcept override {}
  // Takes the baton, blocking the starting unit until it is free; a unit waking from a wait comes
  // through here again.
  void workDidStart() noexcept override {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [&] { return !held_; });
    held_ = true;
    ++starts_;
  }
  void workDidStop() noexcept override {
    std::lock_guard lock(mutex_);
    held_ = false;
    free_.notify_one();
  }
  int starts() {
    std::lock_guard lock(mutex_);
    return starts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  // A flag rather than a held lock, since the baton stays taken between two separate calls;
  // `mutex_` guards it and `starts_`.
  bool held_ = false;
  int starts_ = 0;
};

TEST(BlockingObserver, CanRunObservedWorkOneUnitAtATime) {
  auto baton = std::make_shared<Baton>();
  int counter = 0;  // deliberately unsynchronised: the baton serialises its users
  std::atomic<int> inside = 0, most = 0;
  std::vector<Task<void>> tasks;
  // Needed only while the four tasks are made: they carry the observer with them and pass it to
  // the children they make later.
  withBlockingObserver(baton, [&] {
    for (int t = 0; t < 4; ++t) {
      tasks.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
          most = std::max(most.load(), ++inside);
          ++counter;
          --inside;
          // The child needs the baton itself, so a waiter that kept it would deadlock with its own
          // child.
          Task<void>([] {}).wait();  // a wait hands the baton on
        }
      });
    }
  });
  for (auto& task : tasks) task.wait();
  EXPECT_EQ(counter, 400);
  EXPECT_EQ(most, 1);
  // 4 tasks, 400 children and 400 wakes after waiting give 804 starts, just above the bound.
  EXPECT_GE(baton->starts(), 800);  // every task and child, and every wake
}

}  // namespace
}  // namespace pelora
