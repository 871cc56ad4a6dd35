// Direct access to JSON values for the few places that hold raw JSON (opaque
// documents, tests). Includes nlohmann: keep it out of widely used headers.
#pragma once

#include <nlohmann/json.hpp>

#include "Coding/Coding.h"

namespace pelora {

// Raw JSON held inside a record: copied through unchanged.
template <>
struct Codable<Json> {
  static void encode(Encoder& e, const Json& v) { e.json() = v; }
  static Json decode(const Decoder& d) { return d.json(); }
};

template <class T>
Json toJson(const T& value, const CodingOptions& options = {}) {
  Json out;
  Encoder encoder(out, options);
  encodeValue(encoder, value);
  return out;
}

template <class T>
T fromJson(const Json& json, const CodingOptions& options = {}) {
  Decoder decoder(json, options);
  return decodeValue<T>(decoder);
}

}  // namespace pelora
