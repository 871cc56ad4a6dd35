#include "Concurrency/TaskPool.h"

#include <errno.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

// A thread starts with the name of the thread that starts it: the pool's
// threads, started from whichever thread queues work, would pass for the
// threads that name themselves (the file watching's reader, a database's).
// They carry the program's name, as threads that name nothing do.
void takeTheProgramsName() {
  const std::string name = std::string(program_invocation_short_name).substr(0, 15);
  ::pthread_setname_np(::pthread_self(), name.c_str());
}

thread_local bool onWorkerThread = false;
// Whether the calling worker is the one kept for interactive work.
thread_local bool onReserveThread = false;
// The priority of the innermost PriorityScope on this thread; -1: none.
thread_local int scopedPriority = -1;
// The replacements (see replaceLocked) whose start this worker's wait
// watches for, by their generation; 0: none.
thread_local std::uint64_t watchedReplacements = 0;

// A worker that waited this long for work ends, unless it is one of the
// last few idle ones: bursts (a project opening, a thousand thumbnails)
// leave dozens of threads behind otherwise, and an idle window would hold
// them for good.
constexpr auto defaultIdleTimeout = std::chrono::milliseconds(2000);
// Idle workers kept whatever the wait, so that the next job starts without
// a thread being made for it; the thread kept for interactive work besides.
constexpr std::size_t idleThreadsKept = 2;
// First wait of the queue's watch before it assumes that queued work is stuck
// behind threads blocked without saying so; it doubles while it keeps adding
// threads without progress, so long computations do not multiply threads.
constexpr auto watchFirstInterval = std::chrono::milliseconds(50);
constexpr auto watchLongestInterval = std::chrono::seconds(2);
// How long a worker waits at an instrumented wait, while work is queued and
// no idle worker can take it, before the pool starts a thread in its place
// (see replaceLocked).
constexpr auto defaultReplacementDelay = std::chrono::milliseconds(25);
// A worker that runs out of work first watches the queue for a few
// microseconds before it sleeps: a job submitted meanwhile starts without a
// futex wake-up on either side. The watch is bounded by time, not by a count
// of pauses: a pause lasts from a few nanoseconds to some 25 (AMD's recent
// cores), and a thousand of them there kept each worker that ran dry
// spinning for 25 µs, several times what the wake-up it spares costs, which
// in an import of small photos (thousands of short jobs a second) took a few
// per cent of the process's processor time from the work itself. At most
// `maximumSpinners` workers watch at once.
constexpr auto idleSpinTime = std::chrono::microseconds(4);
// The clock is read once every this many pauses.
constexpr int idleSpinPausesPerClockRead = 16;
constexpr std::size_t maximumSpinners = 2;

inline void relaxWhileIdle() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Watches `queued` until it is non-zero or idleSpinTime has passed.
void watchQueue(const std::atomic<std::size_t>& queued) {
  const auto until = std::chrono::steady_clock::now() + idleSpinTime;
  for (;;) {
    for (int i = 0; i < idleSpinPausesPerClockRead; ++i) {
      if (queued.load(std::memory_order_relaxed) != 0) return;
      relaxWhileIdle();
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

}  // namespace

struct TaskPool::State {
  // Where one idle worker sleeps. Shared, so that a dispatcher may signal it
  // after unlocking even if the worker has woken, worked and ended since.
  struct IdleSlot {
    std::condition_variable wake;
    bool signalled = false;
  };

  mutable std::mutex mutex;
  std::condition_variable quiet;  // no job queued or running
  // The queued jobs of each priority, oldest first.
  std::deque<Job> queues[3];
  std::size_t running = 0;  // jobs taken and not yet finished
  std::size_t target = 2;
  std::size_t threads = 0;    // the kept thread for interactive work included
  std::size_t idle = 0;      // waiting for work, signalled or not
  // The idle workers not yet signalled, the most recently idle last: work
  // goes to the last one, so those that have waited longest time out and end.
  std::vector<std::shared_ptr<IdleSlot>> idleSlots;
  std::chrono::steady_clock::duration idleTimeout = defaultIdleTimeout;
  std::size_t blocked = 0;
  // The thread kept for interactive work: whether it lives, where it waits
  // while it is idle and not yet signalled, and how many waits of its job it
  // is in (they nest).
  bool reserveStarted = false;
  std::shared_ptr<IdleSlot> reserveSlot;
  // Whether the kept thread sleeps until work is queued (the queue was
  // empty): only then does a job queued into an empty queue wake it. While
  // it watches a queue that was not empty it wakes by its own clock, and a
  // wake-up for each burst of jobs would only put it to sleep again.
  bool reserveWaitsForWork = false;
  std::size_t reserveBlocks = 0;
  // Workers a thread of lowered priority asked for, left to the kept thread
  // to start (see spawnLocked).
  std::size_t startsAsked = 0;
  // When the threads for workers that wait are due (none: none asked for),
  // and how long a wait goes unreplaced; the due replacements' generation,
  // and the waits that will start them when due.
  std::optional<std::chrono::steady_clock::time_point> replacementsDue;
  std::chrono::steady_clock::duration replacementDelay = defaultReplacementDelay;
  std::uint64_t replacementsGeneration = 0;
  std::size_t replacementWatchers = 0;
  std::size_t spinning = 0;    // workers watching the queue before they sleep
  std::size_t spinClaims = 0;  // queued jobs left to a spinning worker
  std::atomic<std::size_t> queued{0};  // queuedCount(), readable without the lock
  std::uint64_t progress = 0;  // jobs taken so far
  std::size_t ceiling = 512;
  std::size_t peakThreads = 0;
  // Reported once while the pool stays at its ceiling with every thread blocked.
  bool saturationReported = false;
  bool lastStartRefused = false;

  std::size_t availableIdle() const { return idleSlots.size(); }

  std::deque<Job>& queueOf(Priority priority) { return queues[static_cast<std::size_t>(priority)]; }
  std::size_t queuedCount() const { return queues[0].size() + queues[1].size() + queues[2].size(); }
  bool anyQueued() const { return !queues[0].empty() || !queues[1].empty() || !queues[2].empty(); }

  // The workers other than the one kept for interactive work, and those of
  // them in a wait: the threads that run the rest and count against `target`.
  std::size_t ordinaryThreads() const { return threads - (reserveStarted ? 1 : 0); }
  std::size_t ordinaryBlocked() const { return blocked - reserveBlocks; }

  // Takes the job to run next into `job`: the oldest of the highest priority
  // queued, or (`interactiveOnly`) the oldest interactive one. False when
  // there is none.
  bool takeLocked(Job& job, bool interactiveOnly) {
    for (auto priority : {Priority::interactive, Priority::foreground, Priority::background}) {
      auto& queue = queueOf(priority);
      if (queue.empty()) {
        if (interactiveOnly) return false;
        continue;
      }
      job = std::move(queue.front());
      queue.pop_front();
      queued.store(queuedCount(), std::memory_order_relaxed);
      ++progress;
      ++running;
      return true;
    }
    return false;
  }

  // Runs a job taken from the queue, with the lock released meanwhile; then
  // starts the threads for waiting workers that fell due meanwhile.
  void runLocked(std::unique_lock<std::mutex>& lock, Job& job, TaskPool* pool) {
    lock.unlock();
    try {
      job();
    } catch (...) {
      reportIssue("A job of the task pool ended with an exception");
    }
    job = Job();  // destroy captures before taking the lock again
    lock.lock();
    if (--running == 0 && !anyQueued()) quiet.notify_all();
    if (replacementsDue) startReplacementsLocked(pool);
  }

  // Makes sure someone will take the queued work: the most recently idle
  // thread if there is one (answers its slot: the caller signals it after
  // unlocking, so it does not wake only to wait for the lock), else the
  // thread kept for interactive work when such work is queued, else a new
  // thread while fewer than `target` threads can run.
  [[nodiscard]] std::shared_ptr<IdleSlot> dispatchLocked(TaskPool* pool, bool waitWakesItself = false) {
    if (!anyQueued()) return nullptr;
    if (spinning > spinClaims) {
      ++spinClaims;
      return nullptr;
    }
    if (!idleSlots.empty()) {
      auto slot = std::move(idleSlots.back());
      idleSlots.pop_back();
      slot->signalled = true;
      return slot;
    }
    if (reserveSlot && !queueOf(Priority::interactive).empty()) {
      auto slot = std::move(reserveSlot);
      slot->signalled = true;
      return slot;
    }
    if (ordinaryThreads() - ordinaryBlocked() < target) {
      if (ordinaryThreads() < target) {
        spawnLocked(pool);
      } else {
        replaceLocked(pool, waitWakesItself);
      }
    }
    return nullptr;
  }

  // The pool holds its running threads, but some of them wait. Most waits
  // of a photographer's step end within milliseconds (a write's turn on
  // the writer, a reader connection, a job that another thread runs): a
  // thread started at once for each of them would find its predecessor
  // running again soon after, and the burst would leave dozens of threads
  // behind. So the threads for waiting workers are started once a wait has
  // lasted `replacementDelay`, if the work still waits for them then.
  //
  // Every other thread may wait for the very work that is queued, so the
  // start is put off only while someone is sure to make it when due: a
  // wait that wakes itself then (`waitWakesItself`: it watches for the
  // replacements), or the kept thread while it watches the queue. A job the
  // kept thread runs may wait unannounced, and a wait that cannot wake
  // itself may never end: when no one else watches, the thread starts at
  // once.
  void replaceLocked(TaskPool* pool, bool waitWakesItself) {
    const auto now = std::chrono::steady_clock::now();
    if (replacementDelay <= std::chrono::steady_clock::duration::zero()) {
      spawnLocked(pool);
      return;
    }
    if (replacementsDue) {
      if (now >= *replacementsDue) {
        startReplacementsLocked(pool);
      } else if (waitWakesItself) {
        watchReplacementsLocked();
      } else if (replacementWatchers == 0 && !reserveSlot) {
        startReplacementsLocked(pool, true);
      }
      return;
    }
    if (!waitWakesItself && !reserveSlot) {
      spawnLocked(pool);
      return;
    }
    replacementsDue = now + replacementDelay;
    ++replacementsGeneration;
    replacementWatchers = 0;
    if (waitWakesItself) watchReplacementsLocked();
    // The kept thread wakes for it, if it is waiting.
    if (reserveSlot) reserveSlot->wake.notify_one();
  }

  // The calling worker's wait starts the due replacements if it lasts until then.
  void watchReplacementsLocked() {
    ++replacementWatchers;
    watchedReplacements = replacementsGeneration;
  }

  // The calling worker's wait no longer watches for the replacements; when
  // it watched the last due ones, and the kept thread does not watch them
  // either, they start now, as many as are still called for.
  void stopWatchingReplacementsLocked(TaskPool* pool) {
    const bool watched = watchedReplacements != 0 && watchedReplacements == replacementsGeneration && replacementsDue;
    watchedReplacements = 0;
    if (!watched) return;
    if (--replacementWatchers == 0 && !reserveSlot) startReplacementsLocked(pool, true);
  }

  // Starts the threads that were due (or, `early`, those not yet due), as
  // many as the queued work and the waiting workers still call for.
  void startReplacementsLocked(TaskPool* pool, bool early = false) {
    if (!replacementsDue || (!early && std::chrono::steady_clock::now() < *replacementsDue)) return;
    replacementsDue.reset();
    replacementWatchers = 0;
    std::size_t wanted = std::min(queuedCount(), target - std::min(target, ordinaryThreads() - ordinaryBlocked()));
    wanted = wanted > availableIdle() ? wanted - availableIdle() : 0;
    for (; wanted > 0; --wanted) {
      const std::size_t before = threads;
      spawnLocked(pool);
      if (threads == before) break;  // at the ceiling, refused, or left to the kept thread
    }
  }

  // Starts the thread kept for interactive work, unless it lives or the
  // pool holds its ceiling; a refusal is reported by the start, and the
  // next job asks again.
  void startReserveLocked(TaskPool* pool) {
    if (reserveStarted || threads >= ceiling) return;
    // It would keep the asking thread's lowered priority, and start the
    // workers at it: asked for again at the next job.
    if (threadPriorityIsLowered()) return;
    ++threads;
    reserveStarted = startDetachedThread([this, pool] { reserveLoop(pool); });
    if (!reserveStarted) {
      --threads;
      return;
    }
    peakThreads = std::max(peakThreads, threads);
  }

  // Starts another worker, unless the pool holds its ceiling. There the
  // queued work waits for one of the threads: once every one of them is
  // blocked, that is reported (once, until the pool has shrunk below its
  // ceiling again), for the work they wait for may be the queued work itself.
  void spawnLocked(TaskPool* pool) {
    if (threads >= ceiling) {
      if (ordinaryBlocked() >= ordinaryThreads() && anyQueued() && !saturationReported) {
        saturationReported = true;
        reportIssue("The task pool holds its ceiling of " + std::to_string(ceiling) +
                    " threads, every one of them waiting, while work is queued: the queued work waits for one of them");
      }
      return;
    }
    // A thread inherits the priority of the thread that starts it and
    // cannot raise it again: a worker started from a thread of background
    // work (an import's, the proxies') would run everything it takes from
    // then on behind that work and behind every other program. The kept
    // thread, at the pool's own priority, starts it instead.
    if (reserveStarted && !onReserveThread && threadPriorityIsLowered()) {
      ++startsAsked;
      if (reserveSlot) reserveSlot->wake.notify_one();
      return;
    }
    ++threads;
    // A refusal is reported by the start; the queue waits for one of our
    // threads, or for the next occasion to ask for another.
    lastStartRefused = !startDetachedThread([this, pool] { workerLoop(pool); });
    if (lastStartRefused) {
      --threads;
      return;
    }
    peakThreads = std::max(peakThreads, threads);
  }

  void workerLoop(TaskPool* pool) {
    onWorkerThread = true;
    takeTheProgramsName();
    // Started by a thread of lowered priority before the kept thread lived
    // (the process's first work was queued there): someone must run that
    // work, but a worker kept at that priority would run everything it
    // takes from then on behind every other program. It runs what is queued
    // until the kept thread lives, which starts the workers from then on,
    // and ends as soon as it finds nothing to do.
    const bool lowered = threadPriorityIsLowered();
    const auto slot = std::make_shared<IdleSlot>();
    std::unique_lock lock(mutex);
    for (;;) {
      if (lowered && (reserveStarted || !anyQueued())) {
        if (anyQueued()) {
          ++startsAsked;
          if (reserveSlot) reserveSlot->wake.notify_one();
        }
        if (--threads < ceiling) saturationReported = false;
        return;
      }
      if (Job job; takeLocked(job, false)) {
        runLocked(lock, job, pool);
        continue;
      }
      if (spinning < maximumSpinners) {
        ++spinning;
        lock.unlock();
        watchQueue(queued);
        lock.lock();
        --spinning;
        if (spinClaims > 0) --spinClaims;
        if (anyQueued()) continue;
      }
      for (;;) {
        slot->signalled = false;
        idleSlots.push_back(slot);
        ++idle;
        const bool woken = slot->wake.wait_until(lock, std::chrono::steady_clock::now() + idleTimeout,
                                                 [&] { return slot->signalled; });
        --idle;
        if (woken) break;
        // Not signalled, so still among the idle: leave them. Whoever queues
        // work from now on wakes another idle worker or starts a thread.
        std::erase(idleSlots, slot);
        if (anyQueued()) break;
        if (idleSlots.size() >= idleThreadsKept) {
          // Below its ceiling again, the pool reports its next saturation.
          if (--threads < ceiling) saturationReported = false;
          return;
        }
        // One of the spare ones: it waits again, without spinning first.
      }
    }
    (void)pool;
  }

  // The thread kept for interactive work: it takes nothing else, so the
  // rest, however long it waits, never holds it. Between its jobs it watches
  // the queue: work queued that makes no progress for a while is stuck
  // behind threads blocked without saying so, and it asks for another
  // thread, waiting longer each time it asks without progress, so long
  // computations do not multiply threads. It lives as long as the pool,
  // which is never destroyed.
  void reserveLoop(TaskPool* pool) {
    takeTheProgramsName();
    onWorkerThread = true;
    onReserveThread = true;
    const auto slot = std::make_shared<IdleSlot>();
    auto interval = std::chrono::steady_clock::duration(watchFirstInterval);
    std::unique_lock lock(mutex);
    for (;;) {
      // The workers threads of lowered priority asked for, while the queued
      // work still wants them.
      for (; startsAsked > 0; --startsAsked) {
        if (anyQueued() && availableIdle() == 0 && ordinaryThreads() - ordinaryBlocked() < target) spawnLocked(pool);
      }
      startReplacementsLocked(pool);
      if (Job job; takeLocked(job, true)) {
        // While it runs the job, the threads it would have started when due
        // start now, unless a wait watches for them.
        if (replacementWatchers == 0) startReplacementsLocked(pool, true);
        runLocked(lock, job, pool);
        continue;
      }
      slot->signalled = false;
      reserveSlot = slot;
      ++idle;
      if (!anyQueued()) {
        // Woken by interactive work, or by the first job queued (see submit).
        reserveWaitsForWork = true;
        slot->wake.wait(lock, [&] { return slot->signalled || anyQueued() || startsAsked > 0; });
        reserveWaitsForWork = false;
      } else {
        const auto before = progress;
        const auto watchDue = std::chrono::steady_clock::now() + interval;
        const auto until = replacementsDue ? std::min(watchDue, *replacementsDue) : watchDue;
        // Also woken when threads for waiting workers fall due before then.
        slot->wake.wait_until(lock, until, [&] {
          return slot->signalled || startsAsked > 0 || (replacementsDue && *replacementsDue < until);
        });
        if (!slot->signalled && startsAsked == 0 && std::chrono::steady_clock::now() >= watchDue) {
          if (anyQueued() && progress == before && availableIdle() == 0) {
            spawnLocked(pool);
            interval = std::min<std::chrono::steady_clock::duration>(interval * 2, watchLongestInterval);
          } else if (progress != before) {
            interval = watchFirstInterval;
          }
        }
      }
      --idle;
      // Not signalled: still listed as idle; listed again above.
      if (!slot->signalled) reserveSlot = nullptr;
    }
  }
};

std::size_t TaskPool::ceilingFor(std::size_t hardwareThreads) {
  return std::max<std::size_t>(512, 32 * hardwareThreads);
}

TaskPool::TaskPool() : state_(new State) {
  // The running threads follow the cores the process may use: confined to
  // a few of a larger machine's (taskset, a slice's CPU set), as many
  // running workers as the machine has would only take turns on them.
  state_->target = std::max<std::size_t>(2, static_cast<std::size_t>(usableCores()));
  state_->ceiling = ceilingFor(std::thread::hardware_concurrency());
}

TaskPool& TaskPool::shared() {
  // Leaked on purpose: detached tasks may still run while statics are torn down.
  static TaskPool* pool = new TaskPool();
  return *pool;
}

void TaskPool::submit(Job job) { submit(std::move(job), defaultPriority()); }

void TaskPool::submit(Job job, Priority priority) {
  auto& s = *state_;
  std::unique_lock lock(s.mutex);
  const bool wasEmpty = !s.anyQueued();
  s.queueOf(priority).push_back(std::move(job));
  s.queued.store(s.queuedCount(), std::memory_order_relaxed);
  auto signal = s.dispatchLocked(this);
  // Asked for again at the next job when the system refuses it.
  s.startReserveLocked(this);
  // The kept thread watches a queue that is no longer empty, whether or not
  // an idle worker was signalled for this job: work queued behind it while
  // that worker still wakes finds the queue not empty and wakes nobody, and
  // workers that then block without saying so would leave it unwatched.
  std::shared_ptr<State::IdleSlot> watch;
  if (wasEmpty && s.reserveWaitsForWork && s.reserveSlot && s.reserveSlot != signal) watch = s.reserveSlot;
  lock.unlock();
  if (signal) signal->wake.notify_one();
  if (watch) watch->wake.notify_one();
}

TaskPool::Priority TaskPool::defaultPriority() noexcept {
  if (scopedPriority >= 0) return static_cast<Priority>(scopedPriority);
  static const pid_t process = ::getpid();
  thread_local const bool onMainThread = ::gettid() == process;
  return onMainThread ? Priority::foreground : Priority::background;
}

TaskPool::PriorityScope::PriorityScope(Priority priority) noexcept : previous_(scopedPriority) {
  scopedPriority = static_cast<int>(priority);
}

TaskPool::PriorityScope::~PriorityScope() { scopedPriority = previous_; }

TaskPool::Statistics TaskPool::statistics() const {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  return {s.threads, s.idle, s.blocked, s.queuedCount(), s.peakThreads, s.reserveStarted ? 1u : 0u};
}

void TaskPool::resetPeakThreads() {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  s.peakThreads = s.threads;
}

std::size_t TaskPool::ceiling() const { return state_->ceiling; }

bool TaskPool::isSaturated() const {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  return s.availableIdle() == 0 && (s.threads >= s.ceiling || s.lastStartRefused);
}

bool TaskPool::waitUntilQuiet(std::chrono::milliseconds timeout) {
  auto& s = *state_;
  std::unique_lock lock(s.mutex);
  return s.quiet.wait_for(lock, timeout, [&] { return s.running == 0 && !s.anyQueued(); });
}

void TaskPool::setReplacementDelay(std::chrono::milliseconds delay) {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  s.replacementDelay = delay;
  // Replacements due later than a wait from now would be are due then.
  if (s.replacementsDue) s.replacementsDue = std::min(*s.replacementsDue, std::chrono::steady_clock::now() + delay);
}

void TaskPool::setIdleTimeout(std::chrono::milliseconds timeout) {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  s.idleTimeout = timeout;
}

std::size_t TaskPool::spareIdleThreads() { return idleThreadsKept + 1; }

std::size_t TaskPool::targetConcurrency() const { return state_->target; }

bool TaskPool::isWorkerThread() noexcept { return onWorkerThread; }

std::optional<std::chrono::steady_clock::time_point> TaskPool::workerWillBlock(bool wakesItself) {
  auto& s = *state_;
  std::unique_lock lock(s.mutex);
  ++s.blocked;
  if (onReserveThread) ++s.reserveBlocks;
  const auto signal = s.dispatchLocked(this, wakesItself && !onReserveThread);
  std::optional<std::chrono::steady_clock::time_point> due;
  if (watchedReplacements != 0 && watchedReplacements == s.replacementsGeneration) due = s.replacementsDue;
  lock.unlock();
  if (signal) signal->wake.notify_one();
  return due;
}

void TaskPool::workerWaitLasted() {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  const bool watched =
      watchedReplacements != 0 && watchedReplacements == s.replacementsGeneration && s.replacementsDue;
  watchedReplacements = 0;
  if (watched) s.startReplacementsLocked(this, true);
}

void TaskPool::workerDidUnblock() {
  auto& s = *state_;
  std::lock_guard lock(s.mutex);
  --s.blocked;
  if (onReserveThread) --s.reserveBlocks;
  s.stopWatchingReplacementsLocked(this);
  s.startReplacementsLocked(this);
}

}  // namespace pelora
