// A counting semaphore for work run by tasks: at most `limit` holders at
// once; further requests wait in a queue and a freed slot passes straight to
// the waiter that the order picks (the oldest, `fifo`, or the newest,
// `lifo`), so no third request can take it in between.
//
// A waiting request reacts to its task's cancellation: it leaves the queue
// and throws `CancellationError`, holding nothing. A request from a task that
// is already cancelled still gets a free slot at once; it throws only when it
// would have to wait. `acquireSlotIgnoringCancellation` waits for its slot
// whatever happens to its task.
//
// Debug log lines: "ConcurrencyLimiter queued (%ld waiting)" (counting the new
// waiter), "ConcurrencyLimiter dequeued FIFO (%ld waiting)" or "... LIFO ..."
// (counting those left), "ConcurrencyLimiter cancelled a waiter (%ld waiting)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "Concurrency/Blocking.h"
#include "Logging/Logger.h"

namespace pelora {

class ConcurrencyLimiter {
 public:
  enum class Order { fifo, lifo };

  // `limit` must be at least 1; a smaller one is a programming error and
  // stops the program.
  ConcurrencyLimiter(std::int64_t limit, Order order, Logger logger = Logger("ConcurrencyLimiter"));
  ConcurrencyLimiter(const ConcurrencyLimiter&) = delete;
  ConcurrencyLimiter& operator=(const ConcurrencyLimiter&) = delete;

  // Returns holding one slot; throws `CancellationError` if the task is
  // cancelled while it waits.
  void acquireSlot();
  void acquireSlotIgnoringCancellation();

  // Gives one slot back: to a waiter if there is one.
  void releaseSlot();

  // Runs `operation` holding a slot, which is given back also when it throws.
  template <class F>
  decltype(auto) withSlot(F&& operation) {
    acquireSlot();
    struct Release {
      ConcurrencyLimiter& limiter;
      ~Release() { limiter.releaseSlot(); }
    } release{*this};
    return std::forward<F>(operation)();
  }

  Order order() const noexcept { return order_; }
  std::int64_t availableSlots() const;
  std::size_t waitingCount() const;

 private:
  void acquire(bool cancellable);

  mutable std::mutex mutex_;
  const Order order_;
  std::int64_t available_;
  std::deque<detail::Waiter*> waiters_;
  Logger logger_;
};

}  // namespace pelora
