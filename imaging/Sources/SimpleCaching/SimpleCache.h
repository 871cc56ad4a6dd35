// A typed, thread-safe key-value cache that may drop entries on its own when
// its count or cost bound is exceeded (least recently used first). Values
// are stored in a `ValueBox`; the eviction callback receives the box of
// every value that leaves the cache: dropped for a bound, replaced or
// removed. Destroying the cache notifies nobody.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Concurrency/BoundedCache.h"

namespace pelora {

template <class Key, class Value>
class SimpleCache {
 public:
  // What the cache stores, and what the eviction callback is handed.
  struct ValueBox {
    Value wrappedValue;
  };
  using Storage = BoundedCache<Key, std::shared_ptr<const ValueBox>>;
  using EvictionCallback = std::function<void(const ValueBox&)>;

  // `configure` is called once with the underlying cache, to set its count
  // limit, total cost limit and name.
  explicit SimpleCache(EvictionCallback willEvict = {}, const std::function<void(Storage&)>& configure = {})
      : storage_(typename Storage::Options{
            .willEvict = willEvict ? [willEvict](const std::shared_ptr<const ValueBox>& box) { willEvict(*box); }
                                   : typename Storage::EvictionCallback()}) {
    if (configure) configure(storage_);
  }
  SimpleCache(const SimpleCache&) = delete;
  SimpleCache& operator=(const SimpleCache&) = delete;

  std::optional<Value> value(const Key& key) {
    auto box = storage_.value(key);
    if (!box) return std::nullopt;
    return (*box)->wrappedValue;
  }

  // Stores `value` with `cost`; with no value, removes the key.
  void setValue(std::optional<Value> value, const Key& key, std::int64_t cost = 0) {
    if (!value) {
      storage_.removeValue(key);
      return;
    }
    storage_.setValue(std::make_shared<const ValueBox>(ValueBox{std::move(*value)}), key, cost);
  }

  void removeValue(const Key& key) { storage_.removeValue(key); }
  void removeAll() { storage_.removeAll(); }

  std::int64_t totalCostLimit() const { return storage_.totalCostLimit(); }
  void setTotalCostLimit(std::int64_t limit) { storage_.setTotalCostLimit(limit); }

  Storage& storage() { return storage_; }

 private:
  Storage storage_;
};

}  // namespace pelora
