/*
 * Keeps a count of free slots and a queue of blocked requests under one mutex. A release hands its
 * slot straight to a queued waiter without raising the count, which grows only when no waiter
 * accepts. The queue holds bare pointers to waiters on the blocked threads' stacks.
 */
#include "Concurrency/ConcurrencyLimiter.h"

#include <algorithm>
#include <cstdlib>

#include "Concurrency/Cancellation.h"

namespace pelora {

ConcurrencyLimiter::ConcurrencyLimiter(std::int64_t limit, Order order, Logger logger)
    : order_(order), available_(limit), logger_(std::move(logger)) {
  if (limit < 1) {
    logger_.fault("ConcurrencyLimiter limit must be at least 1 (got %lld)", static_cast<long long>(limit));
    std::abort();
  }
}

void ConcurrencyLimiter::acquireSlot() { acquire(true); }
void ConcurrencyLimiter::acquireSlotIgnoringCancellation() { acquire(false); }

void ConcurrencyLimiter::acquire(bool cancellable) {
  // An empty token can never be stopped, so the wait below then ends only by a wake.
  const std::stop_token token = cancellable ? currentStopToken() : std::stop_token();
  std::unique_lock lock(mutex_);
  if (available_ > 0) {
    --available_;
    return;
  }
  if (token.stop_requested()) throw CancellationError();
  logger_.debug("ConcurrencyLimiter queued (%ld waiting)", static_cast<long>(waiters_.size() + 1));
  detail::Waiter waiter;
  waiters_.push_back(&waiter);
  if (waiter.wait(lock, token) == detail::Waiter::Outcome::woken) return;  // the slot was handed over
  // releaseSlot may already have popped this waiter and been declined, and then the erase finds
  // nothing. Otherwise the pointer must go before the waiter leaves scope.
  std::erase(waiters_, &waiter);
  logger_.debug("ConcurrencyLimiter cancelled a waiter (%ld waiting)", static_cast<long>(waiters_.size()));
  throw CancellationError();
}

void ConcurrencyLimiter::releaseSlot() {
  std::lock_guard lock(mutex_);
  while (!waiters_.empty()) {
    detail::Waiter* next;
    if (order_ == Order::lifo) {
      next = waiters_.back();
      waiters_.pop_back();
    } else {
      next = waiters_.front();
      waiters_.pop_front();
    }
    // A waiter whose task was just cancelled declines; it removes itself.
    if (next->wake()) {
      logger_.debug(order_ == Order::lifo ? "ConcurrencyLimiter dequeued LIFO (%ld waiting)"
                                          : "ConcurrencyLimiter dequeued FIFO (%ld waiting)",
                    static_cast<long>(waiters_.size()));
      return;
    }
  }
  // Reached when the queue is empty or every waiter in it declined: with limit 2 and both slots
  // held, 0 becomes 1.
  ++available_;
}

std::int64_t ConcurrencyLimiter::availableSlots() const {
  std::lock_guard lock(mutex_);
  return available_;
}

std::size_t ConcurrencyLimiter::waitingCount() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

}  // namespace pelora
