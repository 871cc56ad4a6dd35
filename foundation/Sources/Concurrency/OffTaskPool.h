// Running work that may use oneTBB off the task pool's threads. A pool thread
// that once ran oneTBB work stays attached to oneTBB's scheduler for the life
// of the pool, which keeps the scheduler's workers from being joined at exit.
// Work called on a pool thread therefore runs on a thread of its own, joined
// before the call returns, with the caller's task-locals (dependencies,
// cancellation, render context); elsewhere it runs in place.
#pragma once

#include <type_traits>

#include "Concurrency/Blocking.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"

namespace pelora {

template <class F>
std::invoke_result_t<F&> runOffTaskPool(F&& work) {
  if (!TaskPool::isWorkerThread()) return work();
  return blockingWait([&] { return runOnThreadOfItsOwn(work); });
}

}  // namespace pelora
