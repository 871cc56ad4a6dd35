// The JSON forms of the rooted paths: each is one string holding its raw
// value; decoding passes the string through `fromRawValue`, so a rejected
// text fails with dataCorrupted.
#pragma once

#include "Coding/Coding.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

namespace detail {
template <class T>
struct RawValueCodable {
  static void encode(Encoder& e, const T& value) { e.encode(std::string_view(value.rawValue())); }
  static T decode(const Decoder& d) {
    auto value = T::fromRawValue(d.decodeString());
    if (!value) d.fail(DecodingError::Kind::dataCorrupted, "Invalid " + std::string(T::typeName) + " raw value.");
    return *value;
  }
};
}  // namespace detail

template <>
struct Codable<RootURL> : detail::RawValueCodable<RootURL> {};
template <>
struct Codable<AbsoluteURL> : detail::RawValueCodable<AbsoluteURL> {};
template <>
struct Codable<RelativeURL> : detail::RawValueCodable<RelativeURL> {};

}  // namespace pelora
