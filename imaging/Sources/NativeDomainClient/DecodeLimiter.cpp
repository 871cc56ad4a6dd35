/*
 * Counts decode slots under one mutex and queues the requests that find none free. A request
 * either takes a slot at once or blocks on a waiter object placed on its own stack. Releasing,
 * promoting and changing the total alter the counts or the queue and then run the same hand-over
 * step, which picks a waiter by priority. The thread that hands a slot over also does the counting
 * for it, so a woken request returns without touching the state.
 */
#include "NativeDomainClient/DecodeLimiter.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"

namespace pelora {

std::string_view nativeDomainAccessPriorityName(NativeDomainAccessPriority priority) {
  return priority == NativeDomainAccessPriority::foreground ? "foreground" : "background";
}

namespace {
const Logger& limiterLogger() {
  static const Logger logger("NativeDomainDecodeLimiter");
  return logger;
}
}  // namespace

struct DecodeLimiter::State {
  struct Waiter {
    UUID id;
    NativeDomainAccessPriority priority;
    // Points into the stack frame of the blocked acquire call, so the entry must leave the queue
    // before that call returns.
    detail::Waiter* waiter;
  };

  mutable std::mutex mutex;
  std::int64_t total = 2;
  std::int64_t backgroundMax = 2;
  std::int64_t inFlight = 0;
  std::int64_t backgroundInFlight = 0;
  std::vector<Waiter> waiters;  // in order of arrival
  std::unordered_map<UUID, AsyncStream<std::int64_t>::Continuation> totalObservers;
  // Remembers the priority each slot was admitted with, so that release lowers the same counters
  // that admit raised.
  std::unordered_map<UUID, NativeDomainAccessPriority> admitted;

  // Decides for a newcomer only; queued requests go through admitNextWaiter. With total 4 and
  // backgroundMax 3, three background decodes in flight turn a fourth background request away,
  // while a foreground request still gets the last slot.
  bool admits(NativeDomainAccessPriority priority) const {
    if (inFlight >= total) return false;
    if (priority == NativeDomainAccessPriority::foreground) return true;
    return backgroundInFlight < backgroundMax &&
           std::none_of(waiters.begin(), waiters.end(), [](const Waiter& waiter) {
             return waiter.priority == NativeDomainAccessPriority::foreground;
           });
  }

  // Checks no limit itself: the caller holds the mutex and has already found room.
  void admit(NativeDomainAccessPriority priority, const UUID& holder) {
    ++inFlight;
    if (priority == NativeDomainAccessPriority::background) ++backgroundInFlight;
    admitted[holder] = priority;
  }

  // Hands one slot to the waiter that the rules pick, if any. A waiter whose
  // task was cancelled at this moment declines the wake; the next is tried.
  bool admitNextWaiter() {
    // Each declined wake has removed one entry from the queue, so the loop ends at the latest when
    // no eligible waiter is left.
    while (true) {
      if (inFlight >= total) return false;
      auto foreground = std::find_if(waiters.rbegin(), waiters.rend(), [](const Waiter& waiter) {
        return waiter.priority == NativeDomainAccessPriority::foreground;
      });
      std::vector<Waiter>::iterator chosen;
      if (foreground != waiters.rend()) {
        // base() points one past the element found, hence the step back. In a queue B1, F1, F2, B2
        // the backward search stops at F2, base() refers to B2, and prev yields F2, the newest
        // foreground request.
        chosen = std::prev(foreground.base());
      } else {
        if (backgroundInFlight >= backgroundMax || waiters.empty()) return false;
        chosen = waiters.begin();
      }
      // Copied because erase invalidates the element. The entry goes before the wake, so the woken
      // call has nothing left to remove.
      const Waiter waiter = *chosen;
      waiters.erase(chosen);
      if (!waiter.waiter->wake()) continue;
      admit(waiter.priority, waiter.id);
      limiterLogger().debug(waiter.priority == NativeDomainAccessPriority::foreground
                                ? "DecodeLimiter admitted foreground (%ld waiting)"
                                : "DecodeLimiter admitted background (%ld waiting)",
                            static_cast<long>(waiters.size()));
      return true;
    }
  }
};

DecodeLimiter::DecodeLimiter() : state_(std::make_shared<State>()) {}

DecodeLimiter::~DecodeLimiter() {
  // Observers see their streams finish; their termination handlers find the
  // state gone.
  decltype(state_->totalObservers) observers;
  {
    std::lock_guard lock(state_->mutex);
    // The continuations are destroyed after the lock is let go, because a termination handler that
    // still reaches the state locks this same mutex.
    observers.swap(state_->totalObservers);
  }
}

void DecodeLimiter::acquire(NativeDomainAccessPriority priority, const UUID& holder) {
  const std::stop_token token = currentStopToken();
  std::unique_lock lock(state_->mutex);
  if (state_->admits(priority)) {
    state_->admit(priority, holder);
    return;
  }
  limiterLogger().debug("DecodeLimiter queued %s (%ld waiting)",
                        std::string(nativeDomainAccessPriorityName(priority)).c_str(),
                        static_cast<long>(state_->waiters.size() + 1));
  if (token.stop_requested()) throw CancellationError();
  detail::Waiter waiter;
  state_->waiters.push_back({holder, priority, &waiter});
  // The waking thread has already counted the slot and recorded the holder; admitting again here
  // would count it twice.
  if (waiter.wait(lock, token) == detail::Waiter::Outcome::woken) return;  // admitted
  auto& waiters = state_->waiters;
  // Matched by the waiter's address, not by holder, since the address is unique to this call.
  auto mine = std::find_if(waiters.begin(), waiters.end(), [&](const State::Waiter& w) { return w.waiter == &waiter; });
  // The entry is already gone when admitNextWaiter took it out and this waiter declined the wake.
  if (mine != waiters.end()) {
    waiters.erase(mine);
    limiterLogger().debug("DecodeLimiter cancelled a waiter (%ld waiting)", static_cast<long>(waiters.size()));
  }
  throw CancellationError();
}

void DecodeLimiter::release(const UUID& holder) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->admitted.find(holder);
  if (found == state_->admitted.end()) {
    reportIssue("DecodeLimiter released a slot it never admitted");
    return;
  }
  // Read before the erase, which invalidates the iterator.
  const auto priority = found->second;
  state_->admitted.erase(found);
  --state_->inFlight;
  if (priority == NativeDomainAccessPriority::background) --state_->backgroundInFlight;
  // After a lowered total this may admit nobody: with 4 in flight and a total of 2, the first
  // release leaves 3, still no room.
  state_->admitNextWaiter();
}

bool DecodeLimiter::promote(const UUID& holder) {
  std::lock_guard lock(state_->mutex);
  auto& waiters = state_->waiters;
  auto found = std::find_if(waiters.begin(), waiters.end(), [&](const State::Waiter& w) { return w.id == holder; });
  if (found == waiters.end()) return false;
  if (found->priority == NativeDomainAccessPriority::foreground) return true;
  found->priority = NativeDomainAccessPriority::foreground;
  limiterLogger().debug("DecodeLimiter promoted a waiter to foreground");
  // The new priority may fit where the old one did not. With total 3, backgroundMax 2 and two
  // background decodes in flight, a third background request waits beside a free slot; promoted,
  // it takes that slot now.
  state_->admitNextWaiter();
  return true;
}

void DecodeLimiter::setTotal(std::int64_t total) {
  if (total < 1) {
    reportIssue("DecodeLimiter total must be at least 1 (got " + std::to_string(total) + "); using 1");
    total = 1;
  }
  std::lock_guard lock(state_->mutex);
  if (total == state_->total) return;
  state_->total = total;
  state_->backgroundMax = total > 2 ? total - 1 : total;
  limiterLogger().debug("DecodeLimiter total set to %ld (%ld in flight)", static_cast<long>(total),
                        static_cast<long>(state_->inFlight));
  // Sent while the mutex is held, so observers receive the totals in the order they were set.
  for (auto& [id, observer] : state_->totalObservers) observer.yield(total);
  // One call admits one waiter, but a raise can open several slots: going from 2 to 5 with 2 in
  // flight leaves room for three.
  while (state_->admitNextWaiter()) {
  }
}

AsyncStream<std::int64_t> DecodeLimiter::observeTotal() {
  auto [stream, continuation] = AsyncStream<std::int64_t>::makeStream();
  const UUID observer = UUID::random();
  // The state stores the continuation, so a strong pointer in its handler would form a cycle and
  // keep the state alive.
  continuation.onTermination([weak = std::weak_ptr<State>(state_), observer](AsyncStreamTermination) {
    auto state = weak.lock();
    if (!state) return;
    // Declared before the lock guard, so it is destroyed after the guard has unlocked.
    std::optional<AsyncStream<std::int64_t>::Continuation> dropped;  // released outside the lock
    std::lock_guard lock(state->mutex);
    if (auto found = state->totalObservers.find(observer); found != state->totalObservers.end()) {
      dropped.emplace(std::move(found->second));
      state->totalObservers.erase(found);
    }
  });
  // The first value and the registration share one lock, so no setTotal can fall between them and
  // be missed by this observer.
  std::lock_guard lock(state_->mutex);
  continuation.yield(state_->total);
  state_->totalObservers.emplace(observer, std::move(continuation));
  return std::move(stream);
}

DecodeLimiterUsage DecodeLimiter::usage() const {
  std::lock_guard lock(state_->mutex);
  return {state_->inFlight, static_cast<std::int64_t>(state_->waiters.size())};
}

std::int64_t DecodeLimiter::total() const {
  std::lock_guard lock(state_->mutex);
  return state_->total;
}

std::int64_t DecodeLimiter::backgroundMax() const {
  std::lock_guard lock(state_->mutex);
  return state_->backgroundMax;
}

}  // namespace pelora
