// The elastic thread pool that runs tasks. It keeps about one running thread
// per core; when a worker blocks at an instrumented wait (or inside
// `blockingWait`) the pool starts or wakes another, so blocked work never
// starves it. A monitor adds a thread when queued work makes no progress for
// a while (work blocked in a way nobody announced). Threads beyond the core
// count end after a few idle seconds.
//
// The rule for blocked work: a task blocked in a wait the concurrency layer
// knows about (every wait of this library, and `blockingWait`) never keeps
// queued work from starting. The pool holds at most 512 threads while any of
// them can run; once every thread is blocked in such a wait and work is
// queued, it starts another one past that ceiling, since the queued work may
// be what they all wait for. Threads blocked in waits nobody announced get
// no such promise: the monitor adds threads for them only up to the ceiling.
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
  };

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
  // The number of running threads the pool aims at (at least 2).
  std::size_t targetConcurrency() const;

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
