#include "TestSupport/Waiting.h"

#include <condition_variable>
#include <mutex>

#include "Clocks/Scheduler.h"

namespace pelora::testing {

bool turnUntil(const std::function<bool()>& done, const std::function<void()>& turn,
               const std::shared_ptr<TestScheduler>& queue, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::mutex mutex;
  std::condition_variable never;
  for (;;) {
    turn();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (queue) {
      queue->waitForPending(std::chrono::milliseconds(5));
    } else {
      // Nothing wakes this wait: it leaves a busy machine's cores to the
      // work being waited for.
      std::unique_lock lock(mutex);
      never.wait_for(lock, std::chrono::milliseconds(1));
    }
  }
}

}  // namespace pelora::testing
