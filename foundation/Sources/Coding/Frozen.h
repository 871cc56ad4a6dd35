// An immutable value shared by reference: copying a `Frozen<T>` copies a
// pointer, never the value, so a state that carries the ids of 100,000
// photos can be copied, compared and observed on the main thread at the cost
// of what changed.
//
//   Frozen<std::vector<std::int64_t>> ids = fetchAll<std::int64_t>(c, query);  // made once
//   State copy = state;                    // shares the ids
//   copy.ids == state.ids;                 // true at once: the same value
//   for (std::int64_t id : ids) ...        // read as the container, or through * and ->
//
// It behaves as the value it holds: equality compares values (at once when
// both share one), hashing, coding, dumps and diffs are the value's own. A
// new value is a new `Frozen`; nothing changes one in place.
#pragma once

#include <concepts>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Coding/Coding.h"

namespace pelora {

// Declared in Dumping/Dump.h; named here so that a dump of a frozen value
// finds them when it is compiled.
template <class T>
void dumpInto(std::string& out, const T& value);
template <class T>
void diffInto(std::vector<std::string>& lines, const std::string& path, const T& expected, const T& actual);

template <class T>
class Frozen {
 public:
  using Value = T;

  // The default value; every default-made `Frozen<T>` shares one.
  Frozen() : value_(defaultValue()) {}
  Frozen(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit by design
  // A container from its elements: Frozen<std::set<int>> ids = {1, 2};
  template <class U = T>
    requires std::constructible_from<U, std::initializer_list<typename U::value_type>>
  Frozen(std::initializer_list<typename U::value_type> elements) : Frozen(T(elements)) {}  // NOLINT: implicit by design

  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  const T& get() const { return *value_; }
  operator const T&() const { return *value_; }  // NOLINT: read as the value

  // A container's reading members, so that a frozen container reads as the
  // container does (size, empty, iteration, indexing).
  auto begin() const { return value_->begin(); }
  auto end() const { return value_->end(); }
  auto rbegin() const { return value_->rbegin(); }
  auto rend() const { return value_->rend(); }
  auto size() const { return value_->size(); }
  bool empty() const { return value_->empty(); }
  template <class U = T>
  decltype(auto) operator[](typename U::size_type index) const {
    return (*value_)[index];
  }
  decltype(auto) front() const { return value_->front(); }
  decltype(auto) back() const { return value_->back(); }

  // Whether both hold the very same value (not merely an equal one).
  bool isSameValue(const Frozen& other) const { return value_ == other.value_; }

  friend bool operator==(const Frozen& a, const Frozen& b) { return a.value_ == b.value_ || *a.value_ == *b.value_; }
  friend bool operator==(const Frozen& a, const T& b) { return *a.value_ == b; }

  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(*value_);
  }

  static void peloraDump(std::string& out, const Frozen& value) { dumpInto(out, *value); }
  static void peloraDiff(std::vector<std::string>& lines, const std::string& path, const Frozen& expected,
                         const Frozen& actual) {
    diffInto(lines, path, *expected, *actual);
  }

 private:
  static const std::shared_ptr<const T>& defaultValue() {
    static const std::shared_ptr<const T> value = std::make_shared<const T>();
    return value;
  }

  // Never null.
  std::shared_ptr<const T> value_;
};

// Coded as the value it holds.
template <class T>
struct Codable<Frozen<T>> {
  static void encode(Encoder& e, const Frozen<T>& v) { encodeValue(e, *v); }
  static Frozen<T> decode(const Decoder& d) { return Frozen<T>(decodeValue<T>(d)); }
};

}  // namespace pelora
