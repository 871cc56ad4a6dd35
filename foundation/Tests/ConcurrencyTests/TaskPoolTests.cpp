// The task pool's ceiling: bursts of blocking work, work waiting for the
// work it started, threads the system refuses, and idle workers ending.
#include "Concurrency/TaskPool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/ReservedThreads.h"
#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/HeldWorkers.h"
#include "TestSupport/PidsLimit.h"
#include "TestSupport/Waiting.h"

namespace pelora {
namespace {

// The threads of this process, as the kernel counts them.
std::size_t processThreads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Counts what a burst did, for the test thread to wait on.
struct Tally {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t started = 0;
  std::size_t finished = 0;
  std::size_t mostThreads = 0;  // the process's threads, as seen by the tasks

  void start() {
    const std::size_t threads = processThreads();
    std::lock_guard lock(mutex);
    ++started;
    mostThreads = std::max(mostThreads, threads);
    changed.notify_all();
  }
  void finish() {
    std::lock_guard lock(mutex);
    ++finished;
    changed.notify_all();
  }
  // A deadlock guard, not a timing: false when `done` did not come true in
  // two minutes.
  bool waitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::minutes(2), done);
  }
};

// A gate every task of a burst waits at (an instrumented wait).
struct Gate {
  AsyncStream<int>::Pair pair = AsyncStream<int>::makeStream();
  void wait() {
    auto stream = pair.stream;
    stream.next();
  }
  void open() { pair.continuation.finish(); }
};

// Shortens the pool's idle timeout for one test.
struct ShortIdleTimeout {
  explicit ShortIdleTimeout(std::chrono::milliseconds timeout) { TaskPool::shared().setIdleTimeout(timeout); }
  ~ShortIdleTimeout() { TaskPool::shared().setIdleTimeout(std::chrono::milliseconds(2000)); }
};

// Waits (two minutes at most: a guard, not a timing) until the pool holds
// no more threads than those blocked and `spare` others, while `meanwhile`
// runs between looks; answers whether it did.
// Lets the shared pool shrink to its spare idle workers and answers how many
// workers it has then that no job holds (none when it did not shrink within
// the bound).
std::optional<std::size_t> shrinkToSpareWorkers();

bool waitUntilPoolShrinks(std::size_t spare, const std::function<void()>& meanwhile = [] {
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}) {
  auto& pool = TaskPool::shared();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto now = pool.statistics();
    if (now.threads <= now.blocked + spare) return true;
    meanwhile();
  }
  return false;
}

std::optional<std::size_t> shrinkToSpareWorkers() {
  {
    ShortIdleTimeout shortTimeout(std::chrono::milliseconds(1));
    Task<void>([] {}).wait();
    if (!waitUntilPoolShrinks(TaskPool::spareIdleThreads())) return std::nullopt;
  }
  const auto now = TaskPool::shared().statistics();
  return now.threads - now.reserved - now.blocked;
}

TEST(TaskPool, ItsCeilingFollowsTheHardwareThreadsAboveAFloor) {
  EXPECT_EQ(TaskPool::ceilingFor(1), 512u);
  EXPECT_EQ(TaskPool::ceilingFor(16), 512u);
  EXPECT_EQ(TaskPool::ceilingFor(64), 2048u);
  EXPECT_EQ(TaskPool::shared().ceiling(), TaskPool::ceilingFor(std::thread::hardware_concurrency()));
  EXPECT_GE(TaskPool::shared().ceiling(), TaskPool::shared().targetConcurrency());
}

// A process confined to a few of the machine's cores (taskset, a slice's
// CPU set) aims at as many running workers as it has cores, not the
// machine's count: more would only take turns on them. In a fresh copy of
// the test process started with two of its cores, or with one.
TEST(TaskPool, ItsRunningThreadsFollowTheCoresTheProcessMayUse) {
  // The machine's count, which the copies share (their own cores are fewer).
  if (std::thread::hardware_concurrency() < 3) GTEST_SKIP() << "the machine has fewer than three cores";
  cpu_set_t process;
  ASSERT_EQ(::sched_getaffinity(0, sizeof process, &process), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int cores;
    std::size_t target;
  };
  for (const Case& c : {Case{2, 2}, Case{1, 2}}) {
    SCOPED_TRACE(c.cores);
    // A process confined to fewer cores already (taskset) cannot give its
    // copy more.
    if (CPU_COUNT(&process) < c.cores) continue;
    cpu_set_t confined;
    CPU_ZERO(&confined);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < c.cores; ++cpu)
      if (CPU_ISSET(cpu, &process)) CPU_SET(cpu, &confined), ++kept;
    // The copy inherits the affinity of the thread that starts it.
    ASSERT_EQ(::sched_setaffinity(0, sizeof confined, &confined), 0);
    EXPECT_EXIT(
        {
          if (usableCores() != c.cores) std::_Exit(3);
          std::_Exit(TaskPool::shared().targetConcurrency() == c.target ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(::sched_setaffinity(0, sizeof process, &process), 0);
  }
  EXPECT_EQ(usableCores(), CPU_COUNT(&process));
}

TEST(TaskPool, AThreadTheSystemRefusesIsReportedOnceAndTheQueueWaits) {
  // Every thread the pool asks for is refused while blocking work comes in:
  // no exception leaves `submit`, the refusal is reported once, not per job,
  // and the work runs on the pool's threads once they are free or it gets
  // one again.
  auto& pool = TaskPool::shared();
  // The workers an earlier burst left (up to the ceiling) end first: the
  // pool asks for a thread only while it has room for one.
  {
    ShortIdleTimeout shortTimeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitUntilPoolShrinks(TaskPool::spareIdleThreads()))
        << pool.statistics().threads << " threads, " << pool.statistics().blocked << " blocked";
  }
  // More than the threads it holds, so that it asks for more.
  const std::size_t count = pool.statistics().threads + 3 * pool.targetConcurrency();
  Gate gate;
  Tally tally;
  std::vector<Task<void>> tasks;
  ExpectedIssues refusal("refused to start another thread");
  {
    RefusedThreadStarts refused(1 << 30);
    for (std::size_t i = 0; i < count; ++i) {
      tasks.emplace_back([&] {
        tally.start();
        gate.wait();
        tally.finish();
      });
    }
    // The pool asks for a thread once its own are all taken.
    EXPECT_TRUE(refused.waitUntilRefused(1, std::chrono::minutes(2)));
    gate.open();
    // The threads it held take the queue on, without any new one.
    if (pool.statistics().threads > pool.statistics().reserved) {
      EXPECT_TRUE(tally.waitUntil([&] { return tally.finished == count; }));
    }
  }
  // With threads again, whatever still waits gets one.
  Task<void>([] {}).wait();
  for (auto& task : tasks) task.wait();
  EXPECT_EQ(tally.finished, count);
  EXPECT_EQ(refusal.matched(), 1);
}

TEST(TaskPool, ABurstOfBlockingJobsStaysWithinTheCeilingAndFinishesThemAll) {
  // Twice as many tasks as the ceiling allows threads all block at a gate:
  // the pool fills up to its ceiling, reports once that its threads all
  // wait, and the rest wait in the queue, taking no thread and no process
  // id, until the gate opens. The thread kept for interactive work takes
  // none of them.
  auto& pool = TaskPool::shared();
  // The pool reports its next saturation once it has been below its
  // ceiling again: the workers an earlier burst left end first.
  {
    ShortIdleTimeout shortTimeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitUntilPoolShrinks(TaskPool::spareIdleThreads()))
        << pool.statistics().threads << " threads, " << pool.statistics().blocked << " blocked";
  }
  const std::size_t ceiling = pool.ceiling();
  // The threads not left for them: those blocked already, and the one kept.
  const std::size_t heldBefore = pool.statistics().blocked + 1;
  const std::size_t otherThreads = processThreads() - pool.statistics().threads;
  pool.resetPeakThreads();
  ExpectedIssues saturated("holds its ceiling");
  Gate gate;
  Tally tally;
  const std::size_t count = 2 * ceiling;
  std::vector<Task<void>> tasks;
  for (std::size_t i = 0; i < count; ++i) {
    tasks.emplace_back([&] {
      tally.start();
      gate.wait();
      tally.finish();
    });
  }
  const bool filled = tally.waitUntil([&] { return tally.started >= ceiling - heldBefore; });
  EXPECT_TRUE(filled) << tally.started << " of " << ceiling - heldBefore << " threads ever ran";
  {
    std::lock_guard lock(tally.mutex);
    EXPECT_EQ(tally.started, ceiling - heldBefore);
  }
  EXPECT_LE(pool.statistics().threads, ceiling);
  EXPECT_GT(pool.statistics().queued, 0u);
  // The last thread to block may have been counted as one about to look for
  // work: then the pool's monitor reports the saturation, a moment later.
  for (int i = 0; i < 1000 && saturated.matched() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  gate.open();
  EXPECT_TRUE(tally.waitUntil([&] { return tally.finished == count; }));
  for (auto& task : tasks) task.wait();
  EXPECT_LE(pool.statistics().peakThreads, ceiling);
  EXPECT_LE(tally.mostThreads, ceiling + otherThreads + 1);  // the monitor
  EXPECT_EQ(saturated.matched(), 1);
}

// Level `depth` of a chain: a task that starts the next level, with a
// task-local bound for it alone, and waits for it; every other level is a
// task group.
TaskLocal<int> chainLevel(-1);

int chain(int depth, int levels, std::atomic<int>& seen) {
  if (depth == levels) return 0;
  if (depth % 2 == 0) {
    Task<int> next = chainLevel.withValue(depth + 1, [&] {
      return Task<int>([&, depth] {
        if (chainLevel.get() == depth + 1) seen.fetch_add(1);
        return chain(depth + 1, levels, seen) + 1;
      });
    });
    return next.value();
  }
  return chainLevel.withValue(depth + 1, [&] {
    TaskGroup<int> group;
    group.addTask([&, depth] {
      if (chainLevel.get() == depth + 1) seen.fetch_add(1);
      return chain(depth + 1, levels, seen) + 1;
    });
    return *group.next();
  });
}

TEST(TaskPool, WorkWaitingForTheWorkItStartedNeedsNoThreadPerLevel) {
  // A chain twice as deep as the ceiling, each level waiting for the next:
  // were every waiting level to hold a thread of its own, the chain would
  // stall at the ceiling. A waiting worker runs the level it waits for
  // itself, in that level's own context.
  auto& pool = TaskPool::shared();
  const int levels = static_cast<int>(2 * pool.ceiling());
  std::atomic<int> seen{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  int length = 0;
  Task<void> root([&] {
    const int result = chain(0, levels, seen);
    std::lock_guard lock(mutex);
    length = result;
    done = true;
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return done; }))
      << "the chain stalled; the pool holds " << pool.statistics().threads << " threads";
  lock.unlock();
  root.wait();
  EXPECT_EQ(length, levels);
  EXPECT_EQ(seen.load(), levels);
  EXPECT_LE(pool.statistics().threads, pool.ceiling());
}

// Starts `count` tasks that all wait at `gate`, and waits until each runs:
// the pool must find a thread for every one, however many it let go.
std::vector<Task<void>> burstAtGate(std::size_t count, Gate& gate, Tally& tally) {
  std::vector<Task<void>> tasks;
  for (std::size_t i = 0; i < count; ++i) {
    tasks.emplace_back([&] {
      tally.start();
      gate.wait();
      tally.finish();
    });
  }
  EXPECT_TRUE(tally.waitUntil([&] { return tally.started == count; })) << tally.started << " of " << count;
  return tasks;
}

// The names of this process's threads.
std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(entry.path() / "comm"), name);
    names.push_back(name);
  }
  return names;
}

TEST(TaskPool, AWorkerStartedFromANamedThreadDoesNotTakeItsName) {
  // A thread starts with the name of the thread that starts it: workers
  // started while the file watching's reader or a database's thread queues
  // work would pass for more of those. Blocking work is queued from a named
  // thread, one job at a time, until the pool has started workers for it.
  auto& pool = TaskPool::shared();
  // The workers an earlier burst left end first: the jobs would go to those
  // instead of to workers started for them.
  {
    ShortIdleTimeout shortTimeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitUntilPoolShrinks(TaskPool::spareIdleThreads()))
        << pool.statistics().threads << " threads, " << pool.statistics().blocked << " blocked";
  }
  Gate gate;
  std::vector<Task<void>> tasks;
  std::size_t started = 0;
  std::thread named([&] {
    ::pthread_setname_np(::pthread_self(), "pelora-named");
    std::optional<std::size_t> threadsOnceNoneIdle;
    for (int i = 0; i < 256 && started < 2; ++i) {
      const auto before = pool.statistics();
      // The thread kept for interactive work idles through it all.
      if (!threadsOnceNoneIdle && before.idle <= before.reserved) threadsOnceNoneIdle = before.threads;
      tasks.emplace_back([&] { gate.wait(); });
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (pool.statistics().blocked <= before.blocked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      if (threadsOnceNoneIdle) started = pool.statistics().threads - *threadsOnceNoneIdle;
    }
    // A worker takes its name once it runs, a moment after it was started.
    const auto named = [] {
      const auto names = threadNames();
      return std::count(names.begin(), names.end(), "pelora-named");
    };
    EXPECT_TRUE(testing::turnUntil([&] { return named() == 1; }, [] {}, nullptr, std::chrono::seconds(20)))
        << named() << " threads so named after " << started << " workers started";
  });
  named.join();
  EXPECT_GE(started, 2u);
  gate.open();
  for (auto& task : tasks) task.wait();
}

TEST(TaskPool, AfterABurstItsIdleWorkersEndDownToTheSpareOnesAndComeBackForTheNext) {
  // A project opening leaves dozens of workers behind; idle, they end,
  // leaving the blocked ones and a couple of spares, and the next burst of
  // blocking work gets its threads again, every task running at once.
  auto& pool = TaskPool::shared();
  ShortIdleTimeout shortTimeout(std::chrono::milliseconds(50));
  const std::size_t count = 4 * pool.targetConcurrency();
  for (int round = 0; round < 2; ++round) {
    Gate gate;
    Tally tally;
    auto tasks = burstAtGate(count, gate, tally);
    EXPECT_GE(pool.statistics().threads, count);
    gate.open();
    for (auto& task : tasks) task.wait();
    EXPECT_EQ(tally.finished, count);
    EXPECT_TRUE(waitUntilPoolShrinks(TaskPool::spareIdleThreads()))
        << pool.statistics().threads << " threads, " << pool.statistics().blocked << " blocked";
    const auto after = pool.statistics();
    EXPECT_EQ(after.idle, after.threads - after.blocked);
  }
}

// Sets how long a wait goes unreplaced, for one test.
struct ReplacementDelay {
  explicit ReplacementDelay(std::chrono::milliseconds delay) { TaskPool::shared().setReplacementDelay(delay); }
  ~ReplacementDelay() { TaskPool::shared().setReplacementDelay(std::chrono::milliseconds(25)); }
};

// Queues `count` jobs, each of which waits at a gate of its own that opens
// as soon as it waits, and waits for them all.
void runJobsThatWaitAMoment(std::size_t count) {
  std::vector<Gate> gates(count);
  std::vector<std::atomic<bool>> waiting(count);
  std::vector<Task<void>> tasks;
  for (std::size_t i = 0; i < count; ++i) {
    tasks.emplace_back([&, i] {
      waiting[i].store(true);
      gates[i].wait();
    });
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!waiting[i].load() && std::chrono::steady_clock::now() < guard) std::this_thread::yield();
    if (!waiting[i].load()) {
      ADD_FAILURE() << "job " << i << " never ran";
      for (std::size_t j = i; j < count; ++j) gates[j].open();
      break;
    }
    gates[i].open();
  }
  for (auto& task : tasks) task.wait();
}

TEST(TaskPool, WaitsOfAMomentStartNoThreadsInTheirPlace) {
  // A photographer's step queues dozens of jobs, each of which waits a
  // moment (a write's turn, a reader, a job another thread runs): they run
  // on about the threads the pool aims at, not on a thread for every wait.
  // Here each job waits at a gate of its own, opened as soon as it waits,
  // with the threads for waiting workers due only after a minute.
  auto& pool = TaskPool::shared();
  {
    ShortIdleTimeout shortTimeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitUntilPoolShrinks(TaskPool::spareIdleThreads()))
        << pool.statistics().threads << " threads, " << pool.statistics().blocked << " blocked";
  }
  ReplacementDelay longDelay(std::chrono::minutes(1));
  const std::size_t target = pool.targetConcurrency();
  const std::size_t before = pool.statistics().threads;
  pool.resetPeakThreads();
  const std::size_t count = 8 * target;
  runJobsThatWaitAMoment(count);
  // The queue's watch may add a thread or two should this thread stall.
  EXPECT_LE(pool.statistics().peakThreads, before + 2 * target) << count << " jobs, " << target << " aimed at";
}

TEST(TaskPool, WaitsOfAMomentStartNoThreadsWhileTheKeptThreadRunsAJob) {
  // As above, while the thread kept for interactive work runs a job of its
  // own (an observation's fetch, say) and so cannot start the threads for
  // the waiting workers when due: each wait starts them itself if it lasts
  // that long, so none starts a thread at once.
  auto& pool = TaskPool::shared();
  {
    ShortIdleTimeout shortTimeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitUntilPoolShrinks(TaskPool::spareIdleThreads()))
        << pool.statistics().threads << " threads, " << pool.statistics().blocked << " blocked";
  }
  ReplacementDelay longDelay(std::chrono::minutes(1));
  // The idle workers held, so that the interactive job goes to the kept thread.
  // The first holder also starts the pool's threads where this test runs
  // first in its process.
  Gate holding;
  std::vector<Task<void>> holders;
  holders.emplace_back([&] { holding.wait(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // a guard
  for (;;) {
    const auto now = pool.statistics();
    if (now.queued == 0 && now.idle == 1 && now.threads == now.blocked + 1) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << now.threads << " threads, " << now.blocked << " blocked, " << now.idle << " idle, " << now.queued
        << " queued";
    if (now.queued == 0 && now.idle > 1) holders.emplace_back([&] { holding.wait(); });
    std::this_thread::yield();
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool released = false;
  pool.submit(
      [&] {
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
      },
      TaskPool::Priority::interactive);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return held; }));
  }
  const std::size_t target = pool.targetConcurrency();
  const std::size_t before = pool.statistics().threads;
  pool.resetPeakThreads();
  const std::size_t count = 8 * target;
  runJobsThatWaitAMoment(count);
  // The threads the pool aims at are started for the jobs, and some more
  // where a busy machine stretches a wait past its last watcher's: far
  // fewer than one for each wait.
  EXPECT_LE(pool.statistics().peakThreads, before + 3 * target) << count << " jobs, " << target << " aimed at";
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  holding.open();
  for (auto& holder : holders) holder.wait();
  EXPECT_TRUE(pool.waitUntilQuiet(std::chrono::minutes(2)));
}

TEST(TaskPool, WorkQueuedBehindWaitingWorkersRunsWhileTheKeptThreadIsHeldByAJob) {
  // Every worker waits at a gate that only a job queued behind them opens,
  // and the thread kept for interactive work runs a job that waits, without
  // saying so, for that gate too: the kept thread cannot start a thread for
  // the queued job once the waits have lasted the delay. Waits that wake
  // themselves then start it, and for waits that cannot (a wait the library
  // does not see) it starts at once, however long the delay; whether the
  // job is queued before the kept thread takes its own or while it runs it.
  // The pool has just run a burst (beside whatever this process ran before)
  // and work queued from a thread of lowered priority: once its idle workers
  // have ended, it replaces waiting workers as a fresh one does.
  auto& pool = TaskPool::shared();
  {
    Gate gate;
    Tally tally;
    auto burst = burstAtGate(4 * pool.targetConcurrency(), gate, tally);
    gate.open();
    for (auto& task : burst) task.wait();
    runOnThreadOfItsOwn([] {
      lowerThreadPriority();
      Task<void>([] {}).wait();
    });
  }
  // The workers left idle end first: a waiter for each would hold the pool
  // at its ceiling, where no thread can start for the job behind them.
  {
    ShortIdleTimeout shortTimeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitUntilPoolShrinks(TaskPool::spareIdleThreads()))
        << pool.statistics().threads << " threads, " << pool.statistics().blocked << " blocked";
  }
  struct Case {
    const char* name;
    bool wakesItself;  // the workers wait at the library's gate, not in a wait it does not see
    bool openerFirst;  // queued before the kept thread takes its job
  };
  for (const Case& c : {Case{"waits that wake themselves, the opener queued while the kept thread runs its job", true, false},
                        Case{"waits that wake themselves, the opener queued before the kept thread takes its job", true, true},
                        Case{"unseen waits, the opener queued while the kept thread runs its job", false, false},
                        Case{"unseen waits, the opener queued before the kept thread takes its job", false, true}}) {
    SCOPED_TRACE(c.name);
    // Unseen waits must not wait for the delay at all.
    ReplacementDelay delay(c.wakesItself ? std::chrono::milliseconds(25) : std::chrono::minutes(1));
    Gate gate;
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    bool held = false;
    const auto openGate = [&] {
      gate.open();
      std::lock_guard lock(mutex);
      opened = true;
      changed.notify_all();
    };
    std::vector<Task<void>> waiters;
    const auto addWaiter = [&] {
      if (c.wakesItself) {
        waiters.emplace_back([&] { gate.wait(); });
      } else {
        waiters.emplace_back([&] {
          blockingWait([&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return opened; });
          });
        });
      }
    };
    for (std::size_t i = 0; i < pool.targetConcurrency(); ++i) addWaiter();
    // Until every worker but the kept one waits at the gate: the next
    // interactive job goes to the kept thread. A guard, not a timing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
      const auto now = pool.statistics();
      if (now.queued == 0 && now.threads == now.blocked + 1 && now.idle == 1) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << now.threads << " threads, " << now.blocked << " blocked, " << now.idle << " idle, " << now.queued
          << " queued";
      if (now.queued == 0 && now.idle > 1) addWaiter();
      std::this_thread::yield();
    }
    if (c.openerFirst) pool.submit(openGate, TaskPool::Priority::background);
    pool.submit(
        [&] {
          std::unique_lock lock(mutex);
          held = true;
          changed.notify_all();
          changed.wait(lock, [&] { return opened; });
        },
        TaskPool::Priority::interactive);
    if (!c.openerFirst) {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return held; }));
      lock.unlock();
      pool.submit(openGate, TaskPool::Priority::background);
    }
    std::unique_lock lock(mutex);
    const bool ran = changed.wait_for(lock, std::chrono::seconds(30), [&] { return opened; });  // a guard
    lock.unlock();
    EXPECT_TRUE(ran) << "the job queued behind the waiting workers never ran: " << pool.statistics().threads
                     << " threads, " << pool.statistics().blocked << " blocked, " << waiters.size() << " waiters";
    if (!ran) openGate();  // lets the pool go on for the tests after this one
    for (auto& waiter : waiters) waiter.wait();
    EXPECT_TRUE(pool.waitUntilQuiet(std::chrono::minutes(2)));
  }
}

TEST(TaskPool, ATrickleOfWorkKeepsOnlyTheWorkersItNeeds) {
  // Work keeps coming, a job a millisecond, after a burst left many idle
  // workers: it goes to the worker that was idle last, so the others reach
  // their timeout and end instead of each being woken just often enough to
  // stay.
  auto& pool = TaskPool::shared();
  ShortIdleTimeout shortTimeout(std::chrono::milliseconds(200));
  Gate gate;
  Tally tally;
  auto tasks = burstAtGate(4 * pool.targetConcurrency(), gate, tally);
  gate.open();
  for (auto& task : tasks) task.wait();
  std::atomic<int> ran{0};
  int submitted = 0;
  // The trickle's own job may hold a thread at the look, so may a spinner.
  EXPECT_TRUE(waitUntilPoolShrinks(TaskPool::spareIdleThreads() + 2, [&] {
    pool.submit([&ran] { ran.fetch_add(1); });
    ++submitted;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  })) << pool.statistics().threads << " threads";
  Task<void>([] {}).wait();
  while (ran.load() < submitted) std::this_thread::yield();
  EXPECT_EQ(ran.load(), submitted);
}

TEST(TaskPool, NoJobIsLostWhileItsWorkersEnd) {
  // Workers end as soon as they wait at all, while several threads queue
  // jobs in bursts and gaps, some of which wait for a task of their own:
  // every job runs, and nothing waits for a worker that has ended.
  auto& pool = TaskPool::shared();
  ShortIdleTimeout shortTimeout(std::chrono::milliseconds(1));
  constexpr int submitters = 4;
  constexpr int jobsEach = 3000;
  Tally tally;
  std::vector<std::thread> threads;
  for (int s = 0; s < submitters; ++s) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < jobsEach; ++i) {
        if (i % 3 == 0) {
          pool.submit([&] {
            Task<int> inner([] { return 1; });
            if (inner.value() == 1) tally.finish();
          });
        } else {
          pool.submit([&] { tally.finish(); });
        }
        if ((i + s) % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(tally.waitUntil([&] { return tally.finished == std::size_t(submitters * jobsEach); }))
      << tally.finished << " of " << submitters * jobsEach;
  EXPECT_TRUE(pool.waitUntilQuiet(std::chrono::minutes(2)));
}

// Queues a background job, then an interactive one, while every other
// worker waits and no thread can start: the interactive job runs on the
// thread the pool keeps for such work, which leaves the background job
// queued until the workers go on. Answers what went wrong, or nothing.
std::string interactiveWorkRunsBesideHeldWorkers(testing::HeldWorkers::Refusals refusals) {
  auto& pool = TaskPool::shared();
  testing::HeldWorkers held(refusals);
  if (!held.holds()) return "the workers of the pool were never all held";
  std::mutex mutex;
  std::condition_variable changed;
  bool background = false;
  bool interactive = false;
  const auto note = [&](bool& ran) {
    return [&] {
      std::lock_guard lock(mutex);
      ran = true;
      changed.notify_all();
    };
  };
  pool.submit(note(background), TaskPool::Priority::background);
  pool.submit(note(interactive), TaskPool::Priority::interactive);
  {
    std::unique_lock lock(mutex);
    // A deadlock guard, not a timing.
    if (!changed.wait_for(lock, std::chrono::minutes(2), [&] { return interactive; }))
      return "the interactive job never ran";
    if (background) return "the background job ran while every worker was held";
  }
  held.release();
  std::unique_lock lock(mutex);
  if (!changed.wait_for(lock, std::chrono::minutes(2), [&] { return background; }))
    return "the background job never ran once the workers went on";
  return {};
}

TEST(TaskPool, InteractiveWorkRunsWhileEveryOtherWorkerWaitsAndNoThreadCanStart) {
  {
    SCOPED_TRACE("starts refused by the test");
    ExpectedIssues refusal("refused to start another thread");
    EXPECT_EQ(interactiveWorkRunsBesideHeldWorkers(testing::HeldWorkers::Refusals::byTheTest), "");
  }
  // The same in a copy of the test process held by a pids limit at the
  // tasks it has: the system refuses every start.
  std::string whyNot;
  if (!testing::PidsLimit::available(whyNot)) GTEST_SKIP() << "no pids limit here: " << whyNot;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(120);  // a hang fails the test
        setIssueHandler([](const Issue&) {});
        Task<void>([] {}).wait();  // the pool's threads, before the limit
        std::string reason;
        auto limit = testing::PidsLimit::hold(0, reason);
        if (!limit) std::_Exit(3);
        const auto failure = interactiveWorkRunsBesideHeldWorkers(testing::HeldWorkers::Refusals::bySystem);
        if (!failure.empty()) {
          std::fprintf(stderr, "%s\n", failure.c_str());
          std::_Exit(4);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  testing::PidsLimit::removeGroupsOfChildren();
}

TEST(TaskPool, QueuedWorkIsTakenInteractiveFirstThenForegroundThenBackground) {
  // The pool shrunk to its spare workers, each held by a job, and no thread
  // can start. Queued meanwhile, the jobs run in the order of their
  // priorities, each kind in the order it came, once one worker goes on
  // alone; the interactive one at once, beside them.
  auto& pool = TaskPool::shared();
  const auto shrunk = shrinkToSpareWorkers();
  ASSERT_TRUE(shrunk);
  const std::size_t spare = *shrunk;
  ASSERT_GE(spare, 1u);
  ExpectedIssues refusal("refused to start another thread");
  RefusedThreadStarts refused(1 << 30);
  // One gate per held worker: the first opens alone, so one worker takes
  // the queue, one job at a time.
  std::vector<std::unique_ptr<Gate>> gates;
  for (std::size_t i = 0; i < spare; ++i) gates.push_back(std::make_unique<Gate>());
  Tally tally;
  for (std::size_t i = 0; i < spare; ++i) {
    pool.submit(
        [&, gate = gates[i].get()] {
          tally.start();
          gate->wait();
          tally.finish();
        },
        TaskPool::Priority::background);
  }
  ASSERT_TRUE(tally.waitUntil([&] { return tally.started == spare; }));
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> order;
  const auto note = [&](std::string name) {
    return [&, name] {
      std::lock_guard lock(mutex);
      order.push_back(name);
      changed.notify_all();
    };
  };
  pool.submit(note("background 1"), TaskPool::Priority::background);
  pool.submit(note("foreground 1"), TaskPool::Priority::foreground);
  pool.submit(note("background 2"), TaskPool::Priority::background);
  pool.submit(note("interactive"), TaskPool::Priority::interactive);
  pool.submit(note("foreground 2"), TaskPool::Priority::foreground);
  const auto reached = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::minutes(2), [&] { return order.size() >= count; });
  };
  ASSERT_TRUE(reached(1));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, std::vector<std::string>{"interactive"});
  }
  gates.front()->open();
  ASSERT_TRUE(reached(5));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"interactive", "foreground 1", "foreground 2", "background 1",
                                               "background 2"}));
  }
  for (auto& gate : gates) gate->open();
  ASSERT_TRUE(tally.waitUntil([&] { return tally.finished == spare; }));
}

TEST(TaskPool, WorkQueuedOnTheMainThreadIsForegroundAndWorkQueuedByAJobBackground) {
  EXPECT_EQ(TaskPool::defaultPriority(), TaskPool::Priority::foreground);
  EXPECT_EQ(Task<TaskPool::Priority>([] { return TaskPool::defaultPriority(); }).value(),
            TaskPool::Priority::background);
  std::thread other([] { EXPECT_EQ(TaskPool::defaultPriority(), TaskPool::Priority::background); });
  other.join();
}

TEST(Threads, WorkForAThreadOfItsOwnRunsInPlaceWhenTheSystemRefusesOne) {
  const auto caller = std::this_thread::get_id();
  EXPECT_NE(runOnThreadOfItsOwn([] { return std::this_thread::get_id(); }), caller);
  EXPECT_THROW(runOnThreadOfItsOwn([]() -> int { throw std::runtime_error("unreadable"); }), std::runtime_error);
  ExpectedIssues refusal("refused to start another thread");
  {
    // Every start refused meanwhile (the pool's too): work handed over from
    // work handed over holds a kept thread at each level, the idle ones
    // take the next level until none is left, and then the work runs where
    // it was asked for.
    RefusedThreadStarts refused(1000);
    std::function<int(int)> handOver = [&](int depth) -> int {
      const auto own = std::this_thread::get_id();
      if (runOnThreadOfItsOwn([] { return std::this_thread::get_id(); }) == own) return depth;
      if (depth == 64) return -1;
      return runOnThreadOfItsOwn([&] { return handOver(depth + 1); });
    };
    EXPECT_GE(handOver(0), 0) << "never ran in place";
    EXPECT_GE(refused.refused(), 1);
  }
  std::thread thread;
  EXPECT_TRUE(startThread(thread, [] {}));
  thread.join();
  EXPECT_EQ(refusal.matched(), 1);
}

int threadNiceness();

TEST(Threads, WorkForAThreadOfItsOwnRunsOnKeptThreads) {
  // Work that repeats (a decode for each photo) starts no thread each time:
  // a hundred pieces one after another, and a hundred from a few threads at
  // once, start only a few threads; a piece at background priority runs
  // there, and none of it leaves a kept thread lowered for the next piece.
  const auto caller = std::this_thread::get_id();
  runOnThreadOfItsOwn([] {});
  runOnBackgroundThread([] {});
  const std::uint64_t counted = threadsStartedSoFar();
  std::thread([] {}).join();
  ASSERT_EQ(threadsStartedSoFar(), counted + 1) << "a start the count does not see";
  const std::uint64_t before = threadsStartedSoFar();
  for (int i = 0; i < 100; ++i) {
    EXPECT_NE(runOnThreadOfItsOwn([] { return std::this_thread::get_id(); }), caller);
    EXPECT_FALSE(runOnThreadOfItsOwn([] { return threadPriorityIsLowered(); }));
  }
  std::vector<std::thread> callers;
  std::atomic<int> lowered{0};
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        if (runOnBackgroundThread([] { return threadPriorityIsLowered(); })) ++lowered;
      }
    });
  }
  for (auto& thread : callers) thread.join();
  // The four callers, and a few kept threads of either kind (a piece asked
  // for while the last one's thread is still on its way back to idle takes
  // another): far fewer than one for each of the 300 pieces.
  EXPECT_LE(threadsStartedSoFar() - before, 4u + 20u);
  if (threadNiceness() < kBackgroundThreadNiceness) {
    EXPECT_EQ(lowered, 100);
    // A piece that lowers its own thread ends that thread: the next runs at
    // the process's priority.
    runOnThreadOfItsOwn([] { lowerThreadPriority(); });
    EXPECT_FALSE(runOnThreadOfItsOwn([] { return threadPriorityIsLowered(); }));
  }
}

// A test's refusals are reported even when the last start before them was
// refused too (by a test that ran earlier in the process).
TEST(Threads, EachTestsRefusalsAreReportedWhateverTheLastStartWas) {
  ExpectedIssues refusal("refused to start another thread");
  for (int stretch = 0; stretch < 2; ++stretch) {
    RefusedThreadStarts refused(1);
    std::thread thread;
    EXPECT_FALSE(startThread(thread, [] {}));
    EXPECT_EQ(refused.refused(), 1);
  }
  EXPECT_EQ(refusal.matched(), 2);
}

int threadNiceness() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

// A lowered thread and the threads it starts run at the background
// niceness; the thread that started it keeps its own.
TEST(Threads, ALoweredThreadAndTheThreadsItStartsRunAtBackgroundPriority) {
  const int callerBefore = threadNiceness();
  if (callerBefore >= kBackgroundThreadNiceness) GTEST_SKIP() << "the tests already run at niceness " << callerBefore;
  int lowered = 0, inherited = 0;
  runOnThreadOfItsOwn([&] {
    EXPECT_TRUE(lowerThreadPriority());
    lowered = threadNiceness();
    EXPECT_TRUE(lowerThreadPriority());  // once more: stays, no error
    runOnThreadOfItsOwn([&] { inherited = threadNiceness(); });
  });
  EXPECT_EQ(lowered, kBackgroundThreadNiceness);
  EXPECT_EQ(inherited, kBackgroundThreadNiceness);
  EXPECT_EQ(threadNiceness(), callerBefore);
}


// Work queued from a thread of background work, while every worker is
// held, runs on a worker started at the pool's own priority: a worker
// started by the lowered thread would keep its priority for good and run
// the photographer's work behind every other program.
TEST(TaskPool, AWorkerWantedByALoweredThreadRunsAtThePoolsPriority) {
  const int callerBefore = threadNiceness();
  if (callerBefore >= kBackgroundThreadNiceness) GTEST_SKIP() << "the tests already run at niceness " << callerBefore;
  auto& pool = TaskPool::shared();
  const auto shrunk = shrinkToSpareWorkers();
  ASSERT_TRUE(shrunk);
  const std::size_t spare = *shrunk;
  std::vector<std::unique_ptr<Gate>> gates;
  for (std::size_t i = 0; i < spare; ++i) gates.push_back(std::make_unique<Gate>());
  Tally tally;
  for (std::size_t i = 0; i < spare; ++i) {
    pool.submit([&, gate = gates[i].get()] {
      tally.start();
      gate->wait();
      tally.finish();
    });
  }
  ASSERT_TRUE(tally.waitUntil([&] { return tally.started == spare; }));
  std::atomic<int> workerNiceness{-100};
  std::atomic<bool> lowered{false};
  runOnThreadOfItsOwn([&] {
    lowered = lowerThreadPriority() && threadPriorityIsLowered();
    Task<void>([&] { workerNiceness = threadNiceness(); }).wait();
  });
  for (auto& gate : gates) gate->open();
  ASSERT_TRUE(tally.waitUntil([&] { return tally.finished == spare; }));
  EXPECT_TRUE(lowered);
  EXPECT_EQ(workerNiceness, callerBefore);
  EXPECT_FALSE(threadPriorityIsLowered());
}

// In a copy of the test process, whose pool has no thread yet, the first
// work is queued from a thread of lowered priority: a worker must be started
// there to run it, and once that work is done the photographer's next work,
// and every worker it takes, runs at the process's priority.
TEST(TaskPool, TheWorkerAFirstJobFromALoweredThreadStartedLeavesNothingAtItsPriority) {
  if (threadNiceness() >= kBackgroundThreadNiceness)
    GTEST_SKIP() << "the tests already run at niceness " << threadNiceness();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(120);  // a hang fails the test
        auto& pool = TaskPool::shared();
        if (pool.statistics().threads != 0) std::_Exit(3);
        std::thread background([] {
          if (!lowerThreadPriority()) std::_Exit(4);
          if (!Task<bool>([] { return threadPriorityIsLowered(); }).value()) std::_Exit(5);
        });
        background.join();
        if (!pool.waitUntilQuiet(std::chrono::seconds(60))) std::_Exit(6);
        if (Task<bool>([] { return threadPriorityIsLowered(); }).value()) std::_Exit(7);
        // As many jobs at once as the pool runs, each held until all have
        // started: each on a worker of its own.
        const std::size_t count = pool.targetConcurrency();
        std::atomic<std::size_t> started{0};
        std::atomic<bool> anyLowered{false};
        std::vector<Task<void>> jobs;
        for (std::size_t i = 0; i < count; ++i) {
          jobs.emplace_back([&] {
            if (threadPriorityIsLowered()) anyLowered = true;
            started.fetch_add(1);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (started.load() < count && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
          });
        }
        for (auto& job : jobs) job.wait();
        std::_Exit(anyLowered ? 8 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pelora
