// The thread pool that runs tasks. It keeps about one running thread per
// core; when a worker blocks at an instrumented wait (or inside
// `blockingWait`) the pool starts or wakes another, so blocked work does not
// starve it. A monitor adds a thread when queued work makes no progress for
// a while (work blocked in a way nobody announced). An idle worker ends
// after a couple of seconds without work unless it is one of the last
// `spareIdleThreads()` idle ones; work goes to the most recently idle worker,
// so after a burst the pool shrinks back to the threads that are blocked
// plus those few, whatever the burst was.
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
#include <cstddef>

#include "Concurrency/Job.h"

namespace pelora {

class TaskPool {
 public:
  struct Statistics {
    std::size_t threads = 0;  // worker threads alive
    std::size_t idle = 0;     // waiting for work
    std::size_t blocked = 0;  // inside an instrumented wait
    std::size_t queued = 0;   // jobs not yet started
    std::size_t peakThreads = 0;  // the most worker threads alive at once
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

  // Queues `job`; it runs on some worker thread. Jobs must not throw.
  void submit(Job job);

  Statistics statistics() const;

  // Waits until no job is queued or running, at most `timeout`; answers
  // whether the pool went quiet. Called on the way out of `main` after the
  // work has been cancelled: a job still running while statics are torn down
  // would read destroyed objects. Never call it from a worker.
  bool waitUntilQuiet(std::chrono::milliseconds timeout);
  // How long an idle worker waits for work before it ends (unless it is
  // one of the spare ones). Tests shorten it to see workers come and go.
  void setIdleTimeout(std::chrono::milliseconds timeout);
  // The idle workers kept however long they wait.
  static std::size_t spareIdleThreads();
  // The number of running threads the pool aims at (at least 2).
  std::size_t targetConcurrency() const;
  // The most worker threads the pool ever holds.
  std::size_t ceiling() const;
  // Starts counting `peakThreads` again from the threads alive now.
  void resetPeakThreads();

  // Whether a job queued now would wait for a thread: none is idle and the
  // pool cannot start another (it holds its ceiling, or the system refused
  // its last start).
  bool isSaturated() const;

  // Whether the calling thread is one of the pool's workers.
  static bool isWorkerThread() noexcept;

  // A worker announces that it blocks, and that it runs again.
  void workerWillBlock();
  void workerDidUnblock();

  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

 private:
  TaskPool();
  struct State;
  State* state_;
};

}  // namespace pelora
