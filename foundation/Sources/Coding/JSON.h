// Direct access to JSON values for the few places that hold raw JSON (opaque
// documents, tests). Includes nlohmann: keep it out of widely used headers.
#pragma once

#include <nlohmann/json.hpp>

#include "Coding/Coding.h"

namespace pelora {

// JSON text of a value, compact or indented by `indent` spaces. Strings are
// bytes and keep them: in a string that is not UTF-8 (a Linux file name may
// be any bytes), each byte outside a well-formed sequence is written as the
// escape \udc80 ... \udcff, 0xdc00 plus the byte. That is a lone low
// surrogate, which no UTF-8 text can hold, so the escape never stands for a
// character; Python's "surrogateescape" reads it as the same byte.
std::string dumpJSON(const Json& value, int indent = -1);

// The value of JSON text, with those escapes read back as their bytes; a
// discarded value (is_discarded()) when the text is not JSON.
Json parseJSON(std::string_view text);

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
