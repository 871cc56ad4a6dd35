// A cache of values computed asynchronously. A request for a cached key
// answers at once; concurrent requests for a missing key share one
// computation; a successful result is stored with its cost before the
// waiters resume, and a failure is never stored (the next request computes
// again). After `cancel` the cache computes nothing more: cached values are
// still served, misses throw `CancellationError`.
//
// The operation is copied and may run after the request that handed it over
// has returned (a cancelled joiner returns at once): capture by value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "SimpleCaching/AsyncValue.h"
#include "SimpleCaching/SimpleCache.h"

namespace pelora {

template <class Key, class Value>
class SimpleAsyncCache {
 public:
  using Cache = SimpleCache<Key, Value>;
  using CostFunction = std::function<std::int64_t(const Value&)>;

  explicit SimpleAsyncCache(typename Cache::EvictionCallback willEvict = {},
                            const std::function<void(typename Cache::Storage&)>& configure = {})
      : state_(std::make_shared<State>(std::move(willEvict), configure)) {}
  SimpleAsyncCache(const SimpleAsyncCache&) = delete;
  SimpleAsyncCache& operator=(const SimpleAsyncCache&) = delete;

  // `wait`: how a request that starts the computation waits (AsyncValue.h).
  Value value(const Key& key, std::function<Value()> operation, CostFunction cost,
              AsyncValueWait wait = AsyncValueWait::whateverHappens) {
    if (auto cached = state_->cache.value(key)) return std::move(*cached);
    std::shared_ptr<AsyncValue<Value>> inFlight;
    {
      std::lock_guard lock(state_->lock);
      if (state_->isCancelled) throw CancellationError();
      // Looked up again under the lock: a computation that ended since the
      // look above stored its value and left the in-flight values together,
      // under this lock, and must not be run a second time.
      if (auto cached = state_->cache.value(key)) return std::move(*cached);
      auto& entry = state_->inFlightValues[key];
      if (!entry) entry = AsyncValue<Value>::make();
      inFlight = entry;
    }
    std::weak_ptr<State> weak = state_;
    return inFlight->getValue([weak, key, operation = std::move(operation), cost = std::move(cost)]() -> Value {
      try {
        Value value = operation();
        if (auto state = weak.lock()) {
          std::lock_guard lock(state->lock);
          state->cache.setValue(value, key, cost(value));
          state->removeInFlight(key);
        }
        return value;
      } catch (...) {
        if (auto state = weak.lock()) {
          std::lock_guard lock(state->lock);
          state->removeInFlight(key);
        }
        throw;
      }
    }, wait);
  }

  // The stored value, if any; never computes.
  std::optional<Value> cachedValue(const Key& key) { return state_->cache.value(key); }
  void remove(const Key& key) { state_->cache.removeValue(key); }
  void removeAll() { state_->cache.removeAll(); }

  // Cancels the cache for good: waiters of running computations get
  // `CancellationError` (the computations run on and still store their
  // results). With `waitForInFlight`, returns once no computation runs;
  // throws `CancellationError` if the calling task is cancelled meanwhile.
  // (Woken by the last computation to finish, rather than by polling.)
  void cancel(bool waitForInFlight) {
    std::vector<std::shared_ptr<AsyncValue<Value>>> snapshot;
    {
      std::lock_guard lock(state_->lock);
      state_->isCancelled = true;
      for (auto& [key, value] : state_->inFlightValues) snapshot.push_back(value);
    }
    for (auto& value : snapshot) value->cancel();
    if (!waitForInFlight) return;
    auto mine = std::make_shared<std::optional<Continuation<void>>>();
    withTaskCancellationHandler(
        [&] {
          withContinuation<void>([&](Continuation<void> continuation) {
            std::lock_guard lock(state_->lock);
            if (state_->inFlightValues.empty()) {
              continuation.resume();
            } else if (isCancelled()) {
              continuation.resumeThrowing(CancellationError());
            } else {
              *mine = continuation;
              state_->drainWaiters.push_back(continuation);
            }
          });
        },
        [state = state_, mine] {
          std::lock_guard lock(state->lock);
          if (!*mine || (*mine)->isResumed()) return;
          std::erase_if(state->drainWaiters, [&](const Continuation<void>& c) { return c.id() == (*mine)->id(); });
          (*mine)->resumeThrowing(CancellationError());
        });
  }

  std::int64_t totalCostLimit() const { return state_->cache.totalCostLimit(); }
  void setTotalCostLimit(std::int64_t limit) { state_->cache.setTotalCostLimit(limit); }

  std::size_t inFlightCount() const {
    std::lock_guard lock(state_->lock);
    return state_->inFlightValues.size();
  }

 private:
  // Shared with running computations, which may outlive the cache.
  struct State {
    State(typename Cache::EvictionCallback willEvict, const std::function<void(typename Cache::Storage&)>& configure)
        : cache(std::move(willEvict), configure) {}
    Cache cache;
    std::recursive_mutex lock;
    std::vector<Continuation<void>> drainWaiters;  // cancel(true) calls waiting for no computation
    bool isCancelled = false;
    std::unordered_map<Key, std::shared_ptr<AsyncValue<Value>>> inFlightValues;

    void removeInFlight(const Key& key) {
      inFlightValues.erase(key);
      if (!inFlightValues.empty()) return;
      for (auto& waiter : std::exchange(drainWaiters, {})) waiter.resume();
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace pelora
