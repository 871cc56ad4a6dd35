// A SimpleAsyncCache whose computations of missing values each run holding a
// slot of the cache's own concurrency limiter. Hits and requests that join a
// computation in flight take no slot; waiting for a slot counts as in flight.
// The limiter logs under the subsystem "SimpleCaching", category
// "LimitedAsyncCache".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "Concurrency/ConcurrencyLimiter.h"
#include "SimpleCaching/SimpleAsyncCache.h"

namespace pelora {

const Logger& limitedAsyncCacheLogger();

template <class Key, class Value>
class LimitedAsyncCache {
 public:
  using Cache = SimpleAsyncCache<Key, Value>;

  // A limit below 1 stops the program.
  LimitedAsyncCache(std::int64_t limit, ConcurrencyLimiter::Order order,
                    typename Cache::Cache::EvictionCallback willEvict = {},
                    const std::function<void(typename Cache::Cache::Storage&)>& configure = {})
      : limiter_(std::make_shared<ConcurrencyLimiter>(limit, order, limitedAsyncCacheLogger())),
        cache_(std::move(willEvict), configure) {}

  Value value(const Key& key, std::function<Value()> operation, typename Cache::CostFunction cost) {
    return cache_.value(
        key,
        [limiter = limiter_, operation = std::move(operation)]() -> Value {
          // The slot is waited for whatever happens to the computation.
          limiter->acquireSlotIgnoringCancellation();
          struct Release {
            ConcurrencyLimiter& limiter;
            ~Release() { limiter.releaseSlot(); }
          } release{*limiter};
          return operation();
        },
        std::move(cost));
  }

  std::optional<Value> cachedValue(const Key& key) { return cache_.cachedValue(key); }
  void remove(const Key& key) { cache_.remove(key); }
  void removeAll() { cache_.removeAll(); }
  void cancel(bool waitForInFlight) { cache_.cancel(waitForInFlight); }
  std::int64_t totalCostLimit() const { return cache_.totalCostLimit(); }
  void setTotalCostLimit(std::int64_t limit) { cache_.setTotalCostLimit(limit); }

 private:
  std::shared_ptr<ConcurrencyLimiter> limiter_;
  Cache cache_;
};

}  // namespace pelora
