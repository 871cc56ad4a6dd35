#include "TestSupport/Waiting.h"

#include <thread>

#include "Clocks/Scheduler.h"

namespace pelora::testing {

bool turnUntil(const std::function<bool()>& done, const std::function<void()>& turn,
               const std::shared_ptr<TestScheduler>& queue, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    turn();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (queue)
      queue->waitForPending(std::chrono::milliseconds(5));
    else
      std::this_thread::yield();
  }
}

}  // namespace pelora::testing
