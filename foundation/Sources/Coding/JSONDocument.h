// A JSON value kept unread, as its compact text: for documents whose type
// another part of the system owns and has not defined yet. It decodes from
// any JSON value and encodes back to the same value.
#pragma once

#include <string>
#include <string_view>

#include "Coding/Coding.h"

namespace pelora {

class JSONDocument {
 public:
  // The JSON null value.
  JSONDocument();
  // Throws DecodingError(dataCorrupted) when `text` is not JSON.
  static JSONDocument fromText(std::string_view text);

  // The value's compact text (object keys in their original order).
  const std::string& text() const { return text_; }

  bool operator==(const JSONDocument&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(text_);
  }

 private:
  friend struct Codable<JSONDocument>;
  explicit JSONDocument(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

template <>
struct Codable<JSONDocument> {
  static void encode(Encoder& e, const JSONDocument& value);
  static JSONDocument decode(const Decoder& d);
};

}  // namespace pelora
