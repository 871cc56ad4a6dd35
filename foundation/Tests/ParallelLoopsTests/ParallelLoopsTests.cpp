// The parallel loops: every index exactly once in whole chunks, whatever
// oneTBB manages to start; the bodies' errors; oneTBB's workers taken from
// the reserve; and a process the system lets start no thread at all, whose
// loops run on the reserved workers instead of ending the program.
#include "ParallelLoops/ParallelLoops.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/PidsLimit.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// What a loop did: how often each index ran, and whether each range was
// whole chunks.
struct Coverage {
  explicit Coverage(std::size_t count) : runs(new std::atomic<int>[count]), count(count) {
    for (std::size_t i = 0; i < count; ++i) runs[i] = 0;
  }
  std::unique_ptr<std::atomic<int>[]> runs;
  std::size_t count;
  std::atomic<bool> misaligned{false};
  std::mutex threadsMutex;
  std::set<std::thread::id> threads;

  std::function<void(std::size_t, std::size_t)> body(std::size_t grain) {
    return [this, grain](std::size_t begin, std::size_t end) {
      if (begin % grain != 0 || (end % grain != 0 && end != count) || begin >= end) misaligned = true;
      for (std::size_t i = begin; i < end; ++i) runs[i].fetch_add(1);
      const std::lock_guard lock(threadsMutex);
      threads.insert(std::this_thread::get_id());
    };
  }
  std::size_t notOnce() const {
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < count; ++i) wrong += runs[i] != 1;
    return wrong;
  }
};

// The threads that ran a loop whose every index waits (ten seconds at most)
// until two threads have taken one: a worker must come for it to end early.
// With `lowered`, also whether any of them ran at a lowered priority.
std::size_t threadsOfALoopThatWaitsForTwo(bool* lowered = nullptr) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  // One deadline for the whole loop: without a worker it ends in 10 s, not
  // in 10 s per chunk.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  parallelFor(64, [&](std::size_t) {
    {
      const std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
      if (lowered && threadPriorityIsLowered()) *lowered = true;
    }
    while (std::chrono::steady_clock::now() < deadline) {
      {
        const std::lock_guard lock(mutex);
        if (threads.size() >= 2) return;
      }
      std::this_thread::yield();
    }
  });
  return threads.size();
}

TEST(ParallelLoops, EveryIndexRunsExactlyOnceInWholeChunks) {
  struct Case {
    std::size_t count;
    std::size_t grain;
  };
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{7, 8}, Case{9, 8}, Case{1000, 1}, Case{1001, 64},
                       Case{100000, 8}}) {
    SCOPED_TRACE(std::to_string(c.count) + " by " + std::to_string(c.grain));
    Coverage coverage(c.count);
    parallelForRanges(c.count, c.grain, coverage.body(c.grain));
    EXPECT_EQ(coverage.notOnce(), 0u);
    EXPECT_FALSE(coverage.misaligned);
  }
  parallelForRanges(0, 4, [](std::size_t, std::size_t) { ADD_FAILURE() << "nothing to run"; });
}

TEST(ParallelLoops, ALoopOneTBBFailsToRunIsFinishedByTheCallingThread) {
  // oneTBB gives up on the loop after its first range: the ranges it began
  // end, and the calling thread runs what it did not begin, once each.
  for (const bool isolated : {false, true}) {
    SCOPED_TRACE(isolated ? "isolated" : "shared");
    LogCapture log;
    Coverage coverage(20000);
    {
      const detail::FailedParallelStarts failing;
      parallelForRanges(coverage.count, 4, coverage.body(4), isolated);
    }
    EXPECT_EQ(coverage.notOnce(), 0u);
    EXPECT_FALSE(coverage.misaligned);
    EXPECT_TRUE(coverage.threads.contains(std::this_thread::get_id()));
    const auto messages = log.messages("PhotoEditor", "ParallelLoops");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the calling thread runs what was left"), std::string::npos) << messages[0];
  }
}

TEST(ParallelLoops, ABodysErrorIsRethrownAfterTheRangesBegunHaveEnded) {
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  Coverage coverage(4096);
  const auto record = coverage.body(1);
  EXPECT_THROW(parallelForRanges(coverage.count, 1,
                                 [&](std::size_t begin, std::size_t end) {
                                   running.fetch_add(1);
                                   record(begin, end);
                                   if (begin <= 100 && 100 < end) {
                                     running.fetch_sub(1);
                                     throw std::invalid_argument("index 100");
                                   }
                                   running.fetch_sub(1);
                                 }),
               std::invalid_argument);
  // Nothing of the loop runs on once it has thrown.
  if (running != 0) overlapped = true;
  EXPECT_FALSE(overlapped);
  for (std::size_t i = 0; i < coverage.count; ++i) EXPECT_LE(coverage.runs[i].load(), 1) << i;
  EXPECT_EQ(coverage.runs[100].load(), 1);
}

TEST(ParallelLoops, OneTBBsWorkersAreTheReservedThreads) {
  parallelFor(2, [](std::size_t) {});  // the first loop fills the reserve
  const ParallelWorkers workers = parallelWorkers();
  // One worker for each processor this process may run on, but its own.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(workers.wanted, CPU_COUNT(&allowed) - 1);
  EXPECT_EQ(workers.granted, workers.wanted);
  if (workers.wanted < 1) GTEST_SKIP() << "one hardware thread: no workers";
  // Each chunk waits until two threads have taken one, so a worker must
  // come; it is one of the reserve's, oneTBB starting none of its own.
  EXPECT_GE(threadsOfALoopThatWaitsForTwo(), 2u);
  EXPECT_EQ(parallelWorkers().unserved, 0);
}

// In a copy of the test process that the system lets start no thread: the
// loops still use oneTBB's workers (reserved when the process started), give
// every index once, and the process ends normally instead of being ended by
// a worker the system refused.
TEST(ParallelLoops, AProcessThatMayStartNoThreadRunsItsLoopsOnTheReservedWorkers) {
  std::string whyNot;
  if (!testing::PidsLimit::available(whyNot)) GTEST_SKIP() << whyNot;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(120);  // a hang fails the test
        reserveParallelWorkers();  // as the first loop would
        std::string reason;
        const auto limit = testing::PidsLimit::hold(0, reason);
        if (!limit) std::_Exit(3);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::size_t wrong = 0;
        for (int round = 0; round < 20; ++round) {
          Coverage coverage(50000);
          parallelForRanges(coverage.count, 16, [&](std::size_t begin, std::size_t end) {
            coverage.body(16)(begin, end);
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
          });
          wrong += coverage.notOnce();
        }
        if (wrong != 0) std::_Exit(4);
        // Not the calling thread alone: a worker comes (a busy machine may
        // let the calling thread end the loops above by itself).
        if (parallelWorkers().wanted > 0 && threads.size() < 2 && threadsOfALoopThatWaitsForTwo() < 2) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  testing::PidsLimit::removeGroupsOfChildren();
}

// A copy of the test process whose first loop comes while the system lets
// it start no thread: oneTBB gets no worker, the loops run on the calling
// thread (every index once), and once threads can start again a later loop
// reserves the workers, which then share the work.
TEST(ParallelLoops, AProcessShortOfThreadsAtItsFirstLoopRunsItOnTheCallingThreadAndGetsItsWorkersLater) {
  std::string whyNot;
  if (!testing::PidsLimit::available(whyNot)) GTEST_SKIP() << whyNot;
  if (usableCores() < 2) GTEST_SKIP() << "one core for the process: no workers";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(120);  // a hang fails the test
        setIssueHandler([](const Issue&) {});  // the refusal is reported; here it is expected
        std::string reason;
        const auto limit = testing::PidsLimit::hold(0, reason);
        if (!limit) std::_Exit(3);
        Coverage first(50000);
        parallelForRanges(first.count, 16, first.body(16));
        if (first.notOnce() != 0) std::_Exit(4);
        if (parallelWorkers().granted != 0 || first.threads.size() != 1) std::_Exit(5);
        limit->lift();
        // A loop a second after the refusal tries again.
        for (const auto deadline = std::chrono::steady_clock::now() + 30s;
             parallelWorkers().granted < parallelWorkers().wanted && std::chrono::steady_clock::now() < deadline;)
          parallelFor(2, [](std::size_t) { std::this_thread::yield(); });
        if (parallelWorkers().granted != parallelWorkers().wanted) std::_Exit(6);
        if (threadsOfALoopThatWaitsForTwo() < 2) std::_Exit(7);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  testing::PidsLimit::removeGroupsOfChildren();
}

// A copy of the test process whose first loop runs on a thread of lowered
// priority (an import's decode at once after the start), with the task pool
// running already or not yet: the workers that fill the reserve keep the
// process's priority, as a later loop elsewhere (the display's) finds them.
TEST(ParallelLoops, TheWorkersOfAFirstLoopOnALoweredThreadKeepTheProcesssPriority) {
  if (usableCores() < 2) GTEST_SKIP() << "one core for the process: no workers";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool poolRunning : {true, false}) {
    SCOPED_TRACE(poolRunning ? "the task pool runs" : "the task pool has no thread yet");
    EXPECT_EXIT(
        {
          ::alarm(120);  // a hang fails the test
          if (poolRunning) {
            std::promise<void> ran;
            TaskPool::shared().submit([&ran] { ran.set_value(); });
            ran.get_future().wait();
          }
          std::thread background([] {
            if (!lowerThreadPriority()) std::_Exit(3);
            parallelFor(64, [](std::size_t) { std::this_thread::yield(); });
          });
          background.join();
          if (poolRunning) {
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (parallelWorkers().granted < parallelWorkers().wanted && std::chrono::steady_clock::now() < deadline)
              std::this_thread::sleep_for(10ms);
            if (parallelWorkers().granted != parallelWorkers().wanted) std::_Exit(4);
          }
          bool lowered = false;
          if (threadsOfALoopThatWaitsForTwo(&lowered) < 2) std::_Exit(5);
          std::_Exit(lowered ? 6 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A thread of lowered priority waiting inside its own loop (an import's
// render, one of whose chunks a worker holds) takes up none of another
// loop's chunks: the display's loop would then wait for a chunk run behind
// every other program.
TEST(ParallelLoops, AThreadOfLoweredPriorityRunsNoChunkOfAnotherThreadsLoop) {
  if (usableCores() < 3) GTEST_SKIP() << "too few cores for the process for two loops and a worker";
  parallelFor(64, [](std::size_t) {});  // the reserve filled here, at the test's priority
  if (parallelWorkers().granted < 2) GTEST_SKIP() << "fewer than two workers";
  std::atomic<bool> workerHeld{false}, displayStarted{false}, displayDone{false};
  std::thread background([&] {
    ASSERT_TRUE(lowerThreadPriority());
    const auto caller = std::this_thread::get_id();
    // Until one of its chunks went to a worker, which holds it while the
    // display's loop runs; the caller runs the other until the display's
    // loop has begun, and then waits inside its own.
    for (int attempt = 0; attempt < 100 && !workerHeld.load(); ++attempt) {
      parallelForRanges(2, 1, [&](std::size_t, std::size_t) {
        if (std::this_thread::get_id() == caller) {
          const auto deadline = std::chrono::steady_clock::now() + 100ms;
          while (!workerHeld.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
          const auto longest = std::chrono::steady_clock::now() + 10s;
          while (workerHeld.load() && !displayStarted.load() && std::chrono::steady_clock::now() < longest)
            std::this_thread::yield();
          return;
        }
        workerHeld = true;
        const auto longest = std::chrono::steady_clock::now() + 10s;
        while (!displayDone.load() && std::chrono::steady_clock::now() < longest) std::this_thread::yield();
      });
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!workerHeld.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  std::atomic<int> loweredChunks{0};
  if (workerHeld.load()) {
    parallelFor(4096, [&](std::size_t) {
      displayStarted = true;
      if (threadPriorityIsLowered()) loweredChunks.fetch_add(1);
      const auto until = std::chrono::steady_clock::now() + 50us;
      while (std::chrono::steady_clock::now() < until) {
      }
    });
  }
  displayDone = true;
  background.join();
  ASSERT_TRUE(workerHeld.load()) << "no worker took a chunk of the lowered thread's loop";
  EXPECT_EQ(loweredChunks.load(), 0);
}

}  // namespace
}  // namespace pelora
