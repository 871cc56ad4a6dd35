#include "TestSupport/HeldWorkers.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"

namespace pelora::testing {

struct HeldWorkers::State {
  AsyncStream<int>::Pair gate = AsyncStream<int>::makeStream();
  std::optional<RefusedThreadStarts> refused;
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t submitted = 0;
  std::size_t finished = 0;
  bool released = false;
};

HeldWorkers::HeldWorkers(Refusals refusals) : state_(std::make_unique<State>()) {
  auto& pool = TaskPool::shared();
  // The kept thread starts with the pool's first job: before the refusals.
  pool.submit([] {});
  // From the pool's spare workers: the hundreds an earlier burst left idle
  // would all be held, up to the pool's ceiling, which the pool reports.
  pool.setIdleTimeout(std::chrono::milliseconds(1));
  const auto shrunk = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // a guard
  for (;;) {
    const auto now = pool.statistics();
    if (now.threads <= now.blocked + TaskPool::spareIdleThreads() || std::chrono::steady_clock::now() > shrunk) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pool.setIdleTimeout(std::chrono::milliseconds(2000));
  if (refusals == Refusals::byTheTest) state_->refused.emplace(1 << 30);
  State& state = *state_;
  const auto held = [&pool] {
    const auto now = pool.statistics();
    return now.queued > 0 && now.blocked >= now.threads - now.reserved && pool.isSaturated();
  };
  // Background jobs that wait at the gate until the workers are all taken
  // and more are queued than they can run: one more each time none is left
  // over (the pool may have ended an idle worker meanwhile, or started one
  // before the refusals began).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!held() && std::chrono::steady_clock::now() < deadline) {
    if (pool.statistics().queued == 0) {
      {
        std::lock_guard lock(state.mutex);
        ++state.submitted;
      }
      pool.submit(
          [&state] {
            auto stream = state.gate.stream;
            stream.next();
            std::lock_guard lock(state.mutex);
            ++state.finished;
            state.ended.notify_all();
          },
          TaskPool::Priority::background);
    } else {
      std::this_thread::yield();
    }
  }
  holds_ = held();
}

HeldWorkers::~HeldWorkers() { release(); }

void HeldWorkers::release() {
  State& state = *state_;
  if (state.released) return;
  state.released = true;
  state.refused.reset();
  state.gate.continuation.finish();
  // Those still queued need a thread that the refusals may have kept from
  // starting: one more job asks for it.
  TaskPool::shared().submit([] {}, TaskPool::Priority::background);
  std::unique_lock lock(state.mutex);
  state.ended.wait(lock, [&] { return state.finished == state.submitted; });
}

}  // namespace pelora::testing
