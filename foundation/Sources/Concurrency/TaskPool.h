// The thread pool that runs tasks. It keeps about one running thread per
// core the process may use (its affinity's, not the machine's); when a
// worker blocks at an instrumented wait (or inside `blockingWait`) the pool
// wakes an idle one, or, once the wait has lasted some milliseconds,
// starts another, so blocked work does not starve it and short waits do
// not multiply threads (the wait itself, or the kept thread, starts it when
// due; where neither can, it starts at once). The thread kept for
// interactive work (below) adds a thread when queued work makes no progress
// for a while (work blocked in a way nobody announced). An idle worker ends
// after a couple of seconds without work unless it is one of the last
// `spareIdleThreads()` idle ones; work goes to the most recently idle
// worker, so after a burst the pool shrinks back to the threads that are
// blocked plus those few, whatever the burst was.
//
// Queued jobs are taken by priority: interactive ones first, then
// foreground, then background, each kind in the order it was queued. One
// thread is kept for interactive work alone, started with the pool's first
// job and counted among the spare ones: the other workers may all wait
// (streams waiting for
// their next value, groups for their children, sleeps of samplers) while the
// system refuses another thread, and a short job whose result a window
// shows next still runs at once instead of waiting for one of them to end.
//
// The pool never holds more than `ceiling()` worker threads, whatever comes:
// beyond it jobs wait in the queue until a thread is free. A thread that
// waits for a task whose job has not started yet runs that job itself (see
// Task.h), so work waiting for the work it started never needs a thread of
// its own. Should every thread at the ceiling be blocked while work is
// queued, the pool reports it once as a runtime issue and keeps waiting: it
// never takes the machine's process ids. A thread the system refuses is
// reported once and asked for again at the next occasion; the queue waits
// meanwhile.
#pragma once

#include <chrono>
#include <optional>
#include <cstddef>

#include "Concurrency/Job.h"

namespace pelora {

class TaskPool {
 public:
  // How soon a queued job is taken.
  enum class Priority {
    // Work nobody is looking at: imports, proxies, upkeep. The default off
    // the main thread, for the work other work starts too.
    background,
    // Work the photographer's last action started on the main thread, which
    // may wait for long (an effect that follows a stream for as long as an
    // editor lives): taken before background work. The default there.
    foreground,
    // Short work whose result a window shows next: an observed query fetched
    // again, values handed to what a window follows. Taken first, and by the
    // thread kept for it when every other thread is busy or waits. Such a
    // job must not wait for long, nor for work queued behind it.
    interactive,
  };

  struct Statistics {
    std::size_t threads = 0;  // worker threads alive, the one kept for interactive work included
    std::size_t idle = 0;     // waiting for work
    std::size_t blocked = 0;  // inside an instrumented wait
    std::size_t queued = 0;   // jobs not yet started
    std::size_t peakThreads = 0;  // the most worker threads alive at once
    std::size_t reserved = 0;     // 1 while the thread kept for interactive work lives
  };

  // The ceiling on worker threads for a machine with `hardwareThreads`:
  //   ceiling = max(512, 32 * hardwareThreads)
  // Its running threads follow the cores; the rest is room for work that
  // waits (an open project's watches, streams and imports hold a few
  // hundred at most). The kernel gives a machine at least 32,768 process
  // ids, 1,024 per core on larger ones, so the pool takes at most 1/32 of
  // what the kernel provides per core and at most 1/64 of the smallest
  // process-id space.
  static std::size_t ceilingFor(std::size_t hardwareThreads);

  // The process-wide pool (never destroyed, so detached work may outlive main).
  static TaskPool& shared();

  // Queues `job` at the calling thread's default priority
  // (`defaultPriority()`); it runs on some worker thread. Jobs must not throw.
  void submit(Job job);
  // Queues `job` at `priority`.
  void submit(Job job, Priority priority);

  // The priority of work queued on the calling thread without one: that of
  // the innermost `PriorityScope`, else foreground on the process's main
  // thread (the one that draws and answers the photographer), background on
  // every other (a worker's jobs included, so that what a long-lived effect
  // starts does not go ahead of the photographer's next action).
  static Priority defaultPriority() noexcept;

  // While alive, work queued on the calling thread without a priority gets
  // `priority`: for a thread of one's own that does the main thread's work
  // (the renders of the displays on screen), or for work handed to one.
  // Scopes nest; the innermost counts.
  class PriorityScope {
   public:
    explicit PriorityScope(Priority priority) noexcept;
    ~PriorityScope();
    PriorityScope(const PriorityScope&) = delete;
    PriorityScope& operator=(const PriorityScope&) = delete;

   private:
    int previous_;
  };

  Statistics statistics() const;

  // Waits until no job is queued or running, at most `timeout`; answers
  // whether the pool went quiet. Called on the way out of `main` after the
  // work has been cancelled: a job still running while statics are torn down
  // would read destroyed objects. Never call it from a worker.
  bool waitUntilQuiet(std::chrono::milliseconds timeout);
  // How long a worker waits at an instrumented wait, while work is queued
  // that no idle worker can take, before the pool starts a thread in its
  // place (25 ms; 0: at once). Tests change it to see either side.
  void setReplacementDelay(std::chrono::milliseconds delay);
  // How long an idle worker waits for work before it ends (unless it is
  // one of the spare ones). Tests shorten it to see workers come and go.
  void setIdleTimeout(std::chrono::milliseconds timeout);
  // The idle workers kept however long they wait, the one kept for
  // interactive work included.
  static std::size_t spareIdleThreads();
  // The number of running threads the pool aims at: the cores the process
  // could use when the pool was made, at least 2.
  std::size_t targetConcurrency() const;
  // The most worker threads the pool ever holds.
  std::size_t ceiling() const;
  // Starts counting `peakThreads` again from the threads alive now.
  void resetPeakThreads();

  // Whether a job queued now would wait for a thread: none is idle (the one
  // kept for interactive work aside) and the pool cannot start another (it
  // holds its ceiling, or the system refused its last start).
  bool isSaturated() const;

  // Whether the calling thread is one of the pool's workers.
  static bool isWorkerThread() noexcept;

  // A worker announces that it blocks, and that it runs again. A wait that
  // can wake by itself (`wakesItself`) may be given a time: the thread
  // started in its worker's place is then put off until it, and the wait
  // calls `workerWaitLasted` if it still waits then.
  std::optional<std::chrono::steady_clock::time_point> workerWillBlock(bool wakesItself = false);
  void workerWaitLasted();
  void workerDidUnblock();

  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

 private:
  TaskPool();
  struct State;
  State* state_;
};

}  // namespace pelora
