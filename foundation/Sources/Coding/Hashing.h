// Hashing of values so they can key caches: records hash their coding
// fields, containers their elements, variants their case and payload.
// -0.0 hashes as 0.0 (they compare equal), and every NaN alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/TypeTraits.h"

namespace pelora {

// A running 64-bit hash. combine picks a branch by type and recurses until it reaches plain words
// or bytes, which combineBits folds into state_. Each step depends on the state before it, so the
// same values combined in another order generally give another hash.
class Hasher {
 public:
  void combineBits(std::uint64_t bits) {
    // A 64-bit mix (splitmix64 finaliser) per combined word.
    state_ ^= bits + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2);
    state_ ^= state_ >> 30;
    state_ *= 0xbf58476d1ce4e5b9ULL;
    state_ ^= state_ >> 27;
    state_ *= 0x94d049bb133111ebULL;
    state_ ^= state_ >> 31;
  }
  void combineBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The bytes are folded into a local h first, so a text of any length reaches state_ as a
    // single word.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ULL;
    combineBits(h ^ size);
  }
  template <class T>
  void combine(const T& value);

  std::size_t finalize() const { return static_cast<std::size_t>(state_); }

 private:
  std::uint64_t state_ = 0x2545f4914f6cdd1dULL;
};

// The first matching branch wins, so a type's own hashInto or hashValue comes before its treatment
// as a container or record. Values that compare equal must feed the same words here, or lookups in
// hashed containers miss them.
template <class T>
void Hasher::combine(const T& value) {
  if constexpr (requires { value.hashInto(*this); }) {
    value.hashInto(*this);
  } else if constexpr (requires { { value.hashValue() } -> std::convertible_to<std::size_t>; }) {
    combineBits(value.hashValue());
  } else if constexpr (std::is_same_v<T, bool>) {
    combineBits(value ? 1 : 0);
  } else if constexpr (std::is_floating_point_v<T>) {
    double d = static_cast<double>(value);
    if (d == 0) d = 0;             // -0.0 and 0.0 are equal
    if (std::isnan(d)) d = NAN;    // one NaN
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    combineBits(bits);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    combineBits(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    std::string_view text = value;
    combineBytes(text.data(), text.size());
  } else if constexpr (std::is_same_v<T, Date>) {
    combine(value.secondsSinceReferenceDate);
  } else if constexpr (std::is_same_v<T, Data>) {
    combineBytes(value.data(), value.size());
  } else if constexpr (IsOptional<T>::value) {
    // The flag keeps empty apart from a held zero: an empty optional feeds 0, an optional holding
    // 0 feeds 1 and then 0.
    combineBits(value.has_value());
    if (value) combine(*value);
  } else if constexpr (IsVariant<T>::value) {
    // The index separates alternatives whose payloads feed the same words.
    combineBits(value.index());
    std::visit([&](const auto& alternative) { combine(alternative); }, value);
  } else if constexpr (IsPair<T>::value) {
    combine(value.first);
    combine(value.second);
  } else if constexpr (IsVector<T>::value || IsSet<T>::value || IsMap<T>::value || requires { value.elements(); }) {
    // The size marks where nested containers end: [[1],[2,3]] feeds 2,1,1,2,2,3 while [[1,2],[3]]
    // feeds 2,2,1,2,1,3.
    combineBits(value.size());
    for (const auto& element : value) combine(element);
  } else if constexpr (CodingRecord<T>) {
    // Members are combined in the order fieldsOf gives them; one that is not listed there has no
    // effect on the hash.
    std::apply([&](const auto&... fields) { (combine(value.*(fields.member)), ...); }, detail::fieldsOf<T>());
  } else if constexpr (SingleValueCoded<T>) {
    combine(value.*(T::codingSingleValue()));
  } else {
    // The last resort needs a std::hash specialisation for T; without one, the call does not
    // compile.
    combineBits(std::hash<T>{}(value));
  }
}

template <class T>
std::size_t hashValue(const T& value) {
  Hasher hasher;
  hasher.combine(value);
  return hasher.finalize();
}

// For unordered containers keyed by values: std::unordered_map<K, V, ValueHash>.
struct ValueHash {
  template <class T>
  std::size_t operator()(const T& value) const {
    return hashValue(value);
  }
};

}  // namespace pelora
