#include "Concurrency/TaskPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

thread_local bool onWorkerThread = false;

// Threads beyond the target end after this long without work.
constexpr auto extraThreadIdleTimeout = std::chrono::seconds(5);
// The ceiling on threads while any of them can still run (see TaskPool.h):
// far above anything the application starts, so a runaway of work blocked
// without saying so cannot exhaust the process.
constexpr std::size_t maximumThreads = 512;
// First wait of the monitor before it assumes that queued work is stuck
// behind threads blocked without saying so; it doubles while it keeps adding
// threads without progress, so long computations do not multiply threads.
constexpr auto monitorFirstInterval = std::chrono::milliseconds(50);
constexpr auto monitorLongestInterval = std::chrono::seconds(2);
// A worker that runs out of work first watches the queue for a few
// microseconds before it sleeps: a job submitted meanwhile starts without a
// futex wake-up on either side. One worker spins at a time.
constexpr int idleSpinIterations = 1000;
constexpr std::size_t maximumSpinners = 2;

inline void relaxWhileIdle() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

struct TaskPool::State {
  mutable std::mutex mutex;
  std::condition_variable workAvailable;
  std::condition_variable monitorWake;
  std::condition_variable quiet;  // no job queued or running
  std::deque<Job> queue;
  std::size_t running = 0;  // jobs taken and not yet finished
  std::size_t target = 2;
  std::size_t threads = 0;
  std::size_t idle = 0;      // waiting for work, signalled or not
  std::size_t signalled = 0;  // idle threads told to take work, not yet awake
  std::size_t blocked = 0;
  std::size_t spinning = 0;    // workers watching the queue before they sleep
  std::size_t spinClaims = 0;  // queued jobs left to a spinning worker
  std::atomic<std::size_t> queued{0};  // queue.size(), readable without the lock
  std::uint64_t progress = 0;  // jobs taken so far
  bool monitorStarted = false;

  std::size_t availableIdle() const { return idle - signalled; }

  // Makes sure someone will take the queued work: an idle thread if there is
  // one (answers true: the caller signals it after unlocking, so it does not
  // wake only to wait for the lock), else a new thread while fewer than
  // `target` threads can run.
  [[nodiscard]] bool dispatchLocked(TaskPool* pool) {
    if (queue.empty()) return false;
    if (spinning > spinClaims) {
      ++spinClaims;
      return false;
    }
    if (availableIdle() > 0) {
      ++signalled;
      return true;
    }
    if (threads - blocked < target) spawnLocked(pool);
    return false;
  }

  void spawnLocked(TaskPool* pool) {
    // At the ceiling the pool still grows when every thread is blocked in an
    // announced wait: the queued work may be what they wait for, and no
    // thread of the pool would ever take it.
    if (threads >= maximumThreads && blocked < threads) return;
    ++threads;
    try {
      std::thread([this, pool] { workerLoop(pool); }).detach();
    } catch (const std::system_error&) {
      // The system refused another thread; the queue waits for one of ours.
      --threads;
      reportIssue("The task pool could not start another thread");
    }
  }

  void workerLoop(TaskPool* pool) {
    onWorkerThread = true;
    std::unique_lock lock(mutex);
    for (;;) {
      if (!queue.empty()) {
        Job job = std::move(queue.front());
        queue.pop_front();
        queued.store(queue.size(), std::memory_order_relaxed);
        ++progress;
        ++running;
        lock.unlock();
        try {
          job();
        } catch (...) {
          reportIssue("A job of the task pool ended with an exception");
        }
        job = Job();  // destroy captures before taking the lock again
        lock.lock();
        if (--running == 0 && queue.empty()) quiet.notify_all();
        continue;
      }
      if (spinning < maximumSpinners) {
        ++spinning;
        lock.unlock();
        for (int i = 0; i < idleSpinIterations && queued.load(std::memory_order_relaxed) == 0; ++i) relaxWhileIdle();
        lock.lock();
        --spinning;
        if (spinClaims > 0) --spinClaims;
        if (!queue.empty()) continue;
      }
      ++idle;
      const bool woken = workAvailable.wait_for(lock, extraThreadIdleTimeout, [&] { return signalled > 0; });
      if (woken) {
        --signalled;
        --idle;
        continue;
      }
      --idle;
      if (threads > target && queue.empty()) {
        --threads;
        return;
      }
    }
    (void)pool;
  }

  void monitorLoop(TaskPool* pool) {
    std::unique_lock lock(mutex);
    auto interval = std::chrono::steady_clock::duration(monitorFirstInterval);
    for (;;) {
      monitorWake.wait(lock, [&] { return !queue.empty(); });
      const auto before = progress;
      monitorWake.wait_for(lock, interval);
      if (!queue.empty() && progress == before && availableIdle() == 0) {
        spawnLocked(pool);
        interval = std::min<std::chrono::steady_clock::duration>(interval * 2, monitorLongestInterval);
      } else if (progress != before) {
        interval = monitorFirstInterval;
      }
    }
  }
};

TaskPool::TaskPool() : state_(new State) {
  state_->target = std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

TaskPool& TaskPool::shared() {
  // Leaked on purpose: detached tasks may still run while statics are torn down.
  static TaskPool* pool = new TaskPool();
  return *pool;
}

void TaskPool::submit(Job job) {
  auto& s = *state_;
  std::unique_lock lock(s.mutex);
  const bool wasEmpty = s.queue.empty();
  s.queue.push_back(std::move(job));
  s.queued.store(s.queue.size(), std::memory_order_relaxed);
  const bool signal = s.dispatchLocked(this);
  if (!s.monitorStarted) {
    s.monitorStarted = true;
    std::thread([this] { state_->monitorLoop(this); }).detach();
  } else if (wasEmpty) {
    s.monitorWake.notify_one();
  }
  lock.unlock();
  if (signal) s.workAvailable.notify_one();
}

TaskPool::Statistics TaskPool::statistics() const {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  return {s.threads, s.idle, s.blocked, s.queue.size()};
}

bool TaskPool::waitUntilQuiet(std::chrono::milliseconds timeout) {
  auto& s = *state_;
  std::unique_lock lock(s.mutex);
  return s.quiet.wait_for(lock, timeout, [&] { return s.running == 0 && s.queue.empty(); });
}

std::size_t TaskPool::targetConcurrency() const { return state_->target; }

bool TaskPool::isWorkerThread() noexcept { return onWorkerThread; }

void TaskPool::workerWillBlock() {
  auto& s = *state_;
  std::unique_lock lock(s.mutex);
  ++s.blocked;
  const bool signal = s.dispatchLocked(this);
  lock.unlock();
  if (signal) s.workAvailable.notify_one();
}

void TaskPool::workerDidUnblock() {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  --s.blocked;
}

}  // namespace pelora
