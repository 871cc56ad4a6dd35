// A thread-safe key-value cache bounded by an entry count and a total cost
// (0 means no bound), with a name for diagnostics. When either bound is
// exceeded the least recently used entries go first. Every value that leaves
// the cache (dropped for a bound, replaced, removed) is handed to the
// eviction callback just before it is dropped; the callback runs outside the
// cache's lock and may use the cache. Destroying the cache notifies nobody.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelora {

template <class Key, class Value, class Hash = std::hash<Key>>
class BoundedCache {
 public:
  using EvictionCallback = std::function<void(const Value&)>;

  struct Options {
    std::string name;
    std::size_t countLimit = 0;
    std::int64_t totalCostLimit = 0;
    EvictionCallback willEvict;
  };

  BoundedCache() = default;
  explicit BoundedCache(Options options)
      : name_(std::move(options.name)),
        countLimit_(options.countLimit),
        totalCostLimit_(options.totalCostLimit),
        willEvict_(std::move(options.willEvict)) {}
  BoundedCache(const BoundedCache&) = delete;
  BoundedCache& operator=(const BoundedCache&) = delete;

  // The value stored under `key` (a copy), which becomes the most recently used.
  std::optional<Value> value(const Key& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    entries_.splice(entries_.end(), entries_, found->second);
    return found->second->value;
  }

  bool contains(const Key& key) const {
    std::lock_guard lock(mutex_);
    return index_.contains(key);
  }

  // Stores `value` under `key` with `cost`, replacing what was there, then
  // drops the least recently used entries while a bound is exceeded (the new
  // entry last of all, so one entry costlier than the whole budget does not
  // stay).
  void setValue(Value value, const Key& key, std::int64_t cost = 0) {
    std::vector<Value> dropped;
    {
      std::lock_guard lock(mutex_);
      if (auto found = index_.find(key); found != index_.end()) {
        totalCost_ -= found->second->cost;
        dropped.push_back(std::move(found->second->value));
        entries_.erase(found->second);
        index_.erase(found);
      }
      entries_.push_back(Entry{key, std::move(value), cost});
      index_.emplace(key, std::prev(entries_.end()));
      totalCost_ += cost;
      trimLocked(dropped);
    }
    notify(dropped);
  }

  // Stores a value, or with none removes the key.
  template <class Optional>
    requires std::same_as<std::decay_t<Optional>, std::optional<Value>>
  void setValue(Optional&& value, const Key& key, std::int64_t cost = 0) {
    if (value) {
      setValue(Value(*std::forward<Optional>(value)), key, cost);
    } else {
      removeValue(key);
    }
  }

  void removeValue(const Key& key) {
    std::vector<Value> dropped;
    {
      std::lock_guard lock(mutex_);
      auto found = index_.find(key);
      if (found == index_.end()) return;
      totalCost_ -= found->second->cost;
      dropped.push_back(std::move(found->second->value));
      entries_.erase(found->second);
      index_.erase(found);
    }
    notify(dropped);
  }

  void removeAll() {
    std::vector<Value> dropped;
    {
      std::lock_guard lock(mutex_);
      for (auto& entry : entries_) dropped.push_back(std::move(entry.value));
      entries_.clear();
      index_.clear();
      totalCost_ = 0;
    }
    notify(dropped);
  }

  std::size_t countLimit() const {
    std::lock_guard lock(mutex_);
    return countLimit_;
  }
  void setCountLimit(std::size_t limit) {
    std::vector<Value> dropped;
    {
      std::lock_guard lock(mutex_);
      countLimit_ = limit;
      trimLocked(dropped);
    }
    notify(dropped);
  }

  std::int64_t totalCostLimit() const {
    std::lock_guard lock(mutex_);
    return totalCostLimit_;
  }
  void setTotalCostLimit(std::int64_t limit) {
    std::vector<Value> dropped;
    {
      std::lock_guard lock(mutex_);
      totalCostLimit_ = limit;
      trimLocked(dropped);
    }
    notify(dropped);
  }

  std::string name() const {
    std::lock_guard lock(mutex_);
    return name_;
  }
  void setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
  }

  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  std::int64_t totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
  }

 private:
  struct Entry {
    Key key;
    Value value;
    std::int64_t cost;
  };

  void trimLocked(std::vector<Value>& dropped) {
    while (!entries_.empty() && ((countLimit_ > 0 && entries_.size() > countLimit_) ||
                                 (totalCostLimit_ > 0 && totalCost_ > totalCostLimit_))) {
      auto& oldest = entries_.front();
      totalCost_ -= oldest.cost;
      dropped.push_back(std::move(oldest.value));
      index_.erase(oldest.key);
      entries_.pop_front();
    }
  }

  void notify(std::vector<Value>& dropped) {
    if (!willEvict_) return;
    for (const auto& value : dropped) willEvict_(value);
  }

  mutable std::mutex mutex_;
  std::string name_;
  std::size_t countLimit_ = 0;
  std::int64_t totalCostLimit_ = 0;
  EvictionCallback willEvict_;
  std::list<Entry> entries_;  // least recently used first
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
  std::int64_t totalCost_ = 0;
};

}  // namespace pelora
