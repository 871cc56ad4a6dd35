// Running work off the task pool's threads: in place or on a thread of its
// own (Concurrency/OffTaskPool.h), or always on one of its own at background
// priority.
#pragma once

#include <thread>

#include <type_traits>
#include <utility>

#include "Concurrency/Blocking.h"
#include "Concurrency/OffTaskPool.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"

namespace pelora {

// Work nobody waits for, such as the proxies of a photo being imported or
// of a project's photos that lack them: always on a thread at background
// priority (lowerThreadPriority), one of a few kept for such work, so that
// it and the threads it starts (an encoder's) leave the cores to the
// threads that draw and answer the photographer whenever both want one, on
// a machine other programs keep busy too, and so that an import starts no
// thread per photo. The caller's thread keeps its priority. When the system
// refuses the thread the work runs on the caller's, at its priority.
// Called on a thread of lowered priority already (never one of the task
// pool's), the work runs in place.
template <class F>
std::invoke_result_t<F&> runInTheBackground(F&& work) {
  if (threadPriorityIsLowered()) return work();
  const auto run = [&] { return runOnBackgroundThread(work); };
  if (!TaskPool::isWorkerThread()) return run();
  return blockingWait(run);
}

}  // namespace pelora
