// An ordered list of elements keyed by their `id`, coded as a plain JSON
// array. Decoding refuses a repeated id with dataCorrupted
// "Duplicate element at offset N" (N zero-based, the later position).
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"

namespace pelora {

template <class T>
using IdOf = std::remove_cvref_t<decltype(std::declval<const T&>().id)>;

template <class T>
class IdentifiedArray {
 public:
  using ID = IdOf<T>;
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = typename std::vector<T>::iterator;

  IdentifiedArray() = default;
  // Keeps the first element of each id.
  IdentifiedArray(std::initializer_list<T> elements) {
    for (const auto& element : elements) append(element);
  }
  explicit IdentifiedArray(std::vector<T> elements) {
    for (auto& element : elements) append(std::move(element));
  }

  std::size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  const T& operator[](std::size_t index) const { return elements_[index]; }
  // Mutable access must not change an element's id.
  T& operator[](std::size_t index) { return elements_[index]; }
  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }
  iterator begin() { return elements_.begin(); }
  iterator end() { return elements_.end(); }
  const std::vector<T>& elements() const { return elements_; }

  // Constant time: an index by id is kept beside the elements.
  std::optional<std::size_t> indexOf(const ID& id) const {
    auto it = index_.find(id);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  bool contains(const ID& id) const { return index_.contains(id); }
  const T* find(const ID& id) const {
    auto index = indexOf(id);
    return index ? &elements_[*index] : nullptr;
  }
  T* find(const ID& id) {
    auto index = indexOf(id);
    return index ? &elements_[*index] : nullptr;
  }

  // Adds the element at the end unless its id is present; returns whether it was added.
  bool append(T element) {
    if (contains(element.id)) return false;
    index_.emplace(element.id, elements_.size());
    elements_.push_back(std::move(element));
    return true;
  }
  bool insert(T element, std::size_t at) {
    if (contains(element.id)) return false;
    at = std::min(at, elements_.size());
    elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(at), std::move(element));
    reindexFrom(at);
    return true;
  }
  std::optional<T> remove(const ID& id) {
    auto index = indexOf(id);
    if (!index) return std::nullopt;
    // The index entry goes first: once the element is moved out, its id may
    // be empty (a string, a set) and would no longer find the entry.
    index_.erase(id);
    T removed = std::move(elements_[*index]);
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(*index));
    reindexFrom(*index);
    return removed;
  }
  void removeAt(std::size_t index) {
    index_.erase(elements_[index].id);
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(index));
    reindexFrom(index);
  }
  void move(std::size_t from, std::size_t to) {
    T element = std::move(elements_[from]);
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(from));
    to = std::min(to, elements_.size());
    elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(to), std::move(element));
    reindexFrom(std::min(from, to));
  }
  void clear() {
    elements_.clear();
    index_.clear();
  }

  friend bool operator==(const IdentifiedArray& a, const IdentifiedArray& b) { return a.elements_ == b.elements_; }

 private:
  void reindexFrom(std::size_t start) {
    for (std::size_t i = start; i < elements_.size(); ++i) index_[elements_[i].id] = i;
  }

  struct IDHash {
    std::size_t operator()(const ID& id) const {
      if constexpr (requires { std::hash<ID>{}(id); })
        return std::hash<ID>{}(id);
      else
        return ::pelora::hashValue(id);
    }
  };

  std::vector<T> elements_;
  std::unordered_map<ID, std::size_t, IDHash> index_;
};

template <class T>
struct Codable<IdentifiedArray<T>> {
  static void encode(Encoder& e, const IdentifiedArray<T>& v) { encodeValue(e, v.elements()); }
  static IdentifiedArray<T> decode(const Decoder& d) {
    std::size_t n = d.count();
    IdentifiedArray<T> out;
    for (std::size_t i = 0; i < n; ++i) {
      if (!out.append(d.element(i, [](const Decoder& c) { return decodeValue<T>(c); })))
        d.fail(DecodingError::Kind::dataCorrupted, "Duplicate element at offset " + std::to_string(i));
    }
    return out;
  }
};

}  // namespace pelora
