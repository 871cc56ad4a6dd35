#include "ParallelLoops/ParallelLoops.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "Concurrency/ReservedThreads.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& loopsLogger() {
  static const Logger instance("ParallelLoops");
  return instance;
}

// Threads reserved beyond oneTBB's limit: should its scheduler ever start a
// worker more than its limit lets it use, that start is served too.
constexpr int kSpareWorkers = 2;

// oneTBB's reserve and the limit that keeps it within it. Never destroyed:
// loops may run while the statics go.
struct Workers {
  std::mutex mutex;
  std::shared_ptr<ThreadReserve> reserve;
  oneapi::tbb::global_control* limit = nullptr;
  int reserved = 0;  // every thread ever reserved, taken or waiting
  int granted = 0;   // the workers oneTBB may use
  int wanted = 0;
  bool filled = false;  // the limit was raised from 1 once already
  std::chrono::steady_clock::time_point nextTry{};
  std::atomic<bool> prepared{false};
  std::atomic<bool> full{false};
};

Workers& workers() {
  static auto* instance = new Workers;
  return *instance;
}

// Under `workers.mutex`.
void prepare(Workers& w) {
  if (w.prepared.load(std::memory_order_relaxed)) return;
  w.wanted = std::max(0, oneapi::tbb::info::default_concurrency() - 1);
  w.reserve = ThreadReserve::make(
      oneapi::tbb::global_control::active_value(oneapi::tbb::global_control::thread_stack_size));
  ThreadReserve::serveLibrary("libtbb.so", w.reserve);
  // No worker until the reserve holds some.
  w.limit = new oneapi::tbb::global_control(oneapi::tbb::global_control::max_allowed_parallelism, 1);
  w.prepared.store(true, std::memory_order_release);
}

// Reserves what is missing and lets oneTBB use what the reserve holds. A
// worker oneTBB starts takes a reserved thread and keeps it, so the limit
// counts every thread ever reserved: oneTBB never starts more distinct
// workers than its limit allows. Under `workers.mutex`.
void fill(Workers& w) {
  const int added = w.reserve->add(w.wanted + kSpareWorkers - w.reserved);
  w.nextTry = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  w.reserved += added;
  if (w.reserved >= w.wanted + kSpareWorkers) w.full.store(true, std::memory_order_release);
  const int granted = std::min(w.reserved, w.wanted);
  if (granted == w.granted && w.limit != nullptr) return;
  const bool wasShort = w.filled;
  w.filled = true;
  w.granted = granted;
  // The lower of two limits holds: the new one is made before the old goes.
  auto* limit = new oneapi::tbb::global_control(oneapi::tbb::global_control::max_allowed_parallelism,
                                                static_cast<std::size_t>(1 + w.granted));
  delete std::exchange(w.limit, limit);
  if (w.granted < w.wanted) {
    loopsLogger().notice("The system started %d of oneTBB's %d workers; loops run on fewer until it starts the rest",
                         w.granted, w.wanted);
  } else if (wasShort) {
    loopsLogger().notice("oneTBB has all its %d workers again", w.wanted);
  }
}

// Fills what the reserve lacks, at most once a second.
void growWorkers() {
  Workers& w = workers();
  std::unique_lock lock(w.mutex, std::try_to_lock);
  if (!lock) return;
  prepare(w);
  if (std::chrono::steady_clock::now() < w.nextTry) return;
  fill(w);
}

// A fill handed to the task pool and not yet run.
std::atomic<bool> fillHandedOver{false};

// The reserved threads inherit the priority of the thread that starts them,
// and oneTBB's workers are those threads for good: filled from a thread of
// lowered priority (an import's decodes, the first loop of a process that
// imports at once) every later loop, the display's frames among them, would
// run behind background work and every other program. Such a thread hands
// the fill to the task pool, whose workers keep the process's priority, and
// runs its own loop with the workers there are.
void keepWorkersGrowing() {
  Workers& w = workers();
  if (w.full.load(std::memory_order_acquire)) return;
  if (!threadPriorityIsLowered()) {
    growWorkers();
    return;
  }
  if (fillHandedOver.exchange(true)) return;
  TaskPool::shared().submit(
      [] {
        // A worker started by a lowered thread before the pool had one of
        // its own (the process's first work was queued there) leaves the
        // fill to a later loop.
        if (!threadPriorityIsLowered()) growWorkers();
        fillHandedOver.store(false);
      },
      TaskPool::Priority::interactive);
}

std::atomic<int> failingStarts{0};

// Chunk claims of one loop: each chunk is claimed once, by whoever runs it,
// and runs of consecutive claimed chunks are handed to the body as one range.
struct Claims {
  std::size_t count;
  std::size_t grain;
  std::size_t chunks;
  const std::function<void(std::size_t, std::size_t)>& body;
  std::unique_ptr<std::atomic<bool>[]> claimed;
  std::atomic<std::size_t> begun{0};
  std::atomic<bool> stop{false};
  std::mutex failureMutex;
  std::exception_ptr failure;

  Claims(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body)
      : count(count), grain(grain), chunks((count + grain - 1) / grain), body(body),
        claimed(new std::atomic<bool>[chunks]) {
    for (std::size_t c = 0; c < chunks; ++c) claimed[c].store(false, std::memory_order_relaxed);
  }

  void runRange(std::size_t firstChunk, std::size_t endChunk) {
    if (firstChunk == endChunk || stop.load(std::memory_order_relaxed)) return;
    try {
      body(firstChunk * grain, std::min(endChunk * grain, count));
    } catch (...) {
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
      stop.store(true, std::memory_order_relaxed);
    }
  }

  // Runs the chunks of [first, end) that nobody claimed yet.
  void run(std::size_t first, std::size_t end) {
    std::size_t runStart = first;
    std::size_t mine = 0;
    for (std::size_t c = first; c < end; ++c) {
      if (!claimed[c].exchange(true, std::memory_order_acq_rel)) {
        ++mine;
        continue;
      }
      runRange(runStart, c);
      runStart = c + 1;
    }
    begun.fetch_add(mine, std::memory_order_relaxed);
    runRange(runStart, end);
  }
};

#if defined(__SANITIZE_THREAD__)
// oneTBB is not built with ThreadSanitizer, which therefore cannot see how its
// scheduler orders work handed between threads and would report races inside
// every parallel loop. Sanitized builds spread the chunks over plain threads
// instead (as many as oneTBB would use), so races between chunks are still
// found; a helper the system refuses leaves its share to the others.
void runLoop(Claims& claims, bool) {
  const auto threads =
      std::min<std::size_t>(claims.chunks, std::max(1, oneapi::tbb::this_task_arena::max_concurrency()));
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t chunk; (chunk = next.fetch_add(1)) < claims.chunks;) claims.run(chunk, chunk + 1);
  };
  std::vector<std::thread> helpers(threads > 0 ? threads - 1 : 0);
  std::size_t started = 0;
  for (auto& helper : helpers) {
    if (!startThread(helper, work)) break;
    ++started;
  }
  work();
  for (std::size_t i = 0; i < started; ++i) helpers[i].join();
}
#else
void runLoop(Claims& claims, bool isolated) {
  const bool failing = failingStarts.load(std::memory_order_relaxed) > 0;
  std::atomic<int> ranges{0};
  const auto loop = [&] {
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, claims.chunks, 1),
                              [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
                                // As oneTBB throws when a worker it wants cannot start.
                                if (failing && ranges.fetch_add(1) == 1)
                                  throw std::runtime_error("pthread_create has failed: refused by a test");
                                claims.run(range.begin(), range.end());
                              });
  };
  try {
    if (isolated) {
      oneapi::tbb::this_task_arena::isolate(loop);
    } else {
      loop();
    }
  } catch (const std::exception& error) {
    // The bodies' own exceptions never reach oneTBB: this one is the
    // scheduler's. Its loop was cancelled; what did not begin runs here.
    loopsLogger().error("oneTBB could not run a loop (%s); the calling thread runs what was left of it", error.what());
  }
}
#endif

}  // namespace

void prepareParallelWorkers() {
  Workers& w = workers();
  std::lock_guard lock(w.mutex);
  prepare(w);
}

void reserveParallelWorkers() {
  Workers& w = workers();
  std::lock_guard lock(w.mutex);
  prepare(w);
  if (!w.full.load(std::memory_order_relaxed)) fill(w);
}

ParallelWorkers parallelWorkers() {
  Workers& w = workers();
  std::lock_guard lock(w.mutex);
  return {w.granted, w.wanted, w.reserve ? w.reserve->missed() : 0};
}

void parallelForRanges(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body,
                       bool isolated) {
  if (count == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  if (count <= grain) {
    body(0, count);
    return;
  }
  keepWorkersGrowing();
  Claims claims(count, grain, body);
  runLoop(claims, isolated);
  // Whatever a failed or cancelled loop left is run here, after every
  // range it began has ended.
  if (claims.begun.load(std::memory_order_relaxed) < claims.chunks) claims.run(0, claims.chunks);
  if (claims.failure) std::rethrow_exception(claims.failure);
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body) {
  parallelForRanges(count, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t index = begin; index != end; ++index) body(index);
  });
}

namespace detail {

FailedParallelStarts::FailedParallelStarts() { failingStarts.fetch_add(1); }
FailedParallelStarts::~FailedParallelStarts() { failingStarts.fetch_sub(1); }

}  // namespace detail

}  // namespace pelora
