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

// Arrays and objects nested deeper than this are refused as damaged. No
// document of the system comes near it, and every walk over a value
// (writing, copying, comparing) recurses once per level: a few hundred KB of
// brackets would otherwise exhaust the stack of whoever reads or writes it.
inline constexpr int maximumJSONNesting = 256;

// The refusal of a document nested deeper than maximumJSONNesting: a
// dataCorrupted DecodingError at the top (empty path), "The document is
// nested deeper than 256 levels.". Readers of the application's own files
// catch it to set the damaged file aside.
class JSONNestingError : public DecodingError {
 public:
  JSONNestingError();
};

// Throws JSONNestingError when arrays and objects in `text` nest deeper than
// maximumJSONNesting; builds nothing. Brackets inside strings do not count,
// and text that is not JSON is not judged otherwise.
void checkJSONNesting(std::string_view text);

// The value of JSON text, with those escapes read back as their bytes; a
// discarded value (is_discarded()) when the text is not JSON. Throws
// JSONNestingError, before building anything, for text nested too deeply.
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
