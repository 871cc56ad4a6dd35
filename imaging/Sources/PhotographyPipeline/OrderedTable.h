// A map that iterates in insertion order: the graphs' identifier tables, so
// that orders, entry-point lists and concatenations of several predecessors'
// outputs come out the same on every run. Replacing a value keeps its
// position; erasing closes the gap.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelora {

template <class Key, class Value>
class OrderedTable {
 public:
  using Entry = std::pair<Key, Value>;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool contains(const Key& key) const { return index_.contains(key); }

  const Value* find(const Key& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  Value* find(const Key& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }

  // Stores the value under the key: in place when the key is present,
  // otherwise at the end.
  Value& assign(const Key& key, Value value) {
    if (Value* existing = find(key)) {
      *existing = std::move(value);
      return *existing;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
    return entries_.back().second;
  }
  // The value under the key, a default-made one appended when absent.
  Value& operator[](const Key& key) {
    if (Value* existing = find(key)) return *existing;
    return assign(key, Value{});
  }

  bool erase(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const std::size_t position = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    return true;
  }

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }

  // Equal as maps: the same keys with equal values, whatever the order.
  friend bool operator==(const OrderedTable& a, const OrderedTable& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.entries_) {
      const Value* other = b.find(key);
      if (!other || !(*other == value)) return false;
    }
    return true;
  }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<Key, std::size_t> index_;
};

}  // namespace pelora
