// An enumeration without payloads written like an enumeration with payloads:
// {"case": {}}, an object with exactly one member named after a case (other
// members are not counted) whose value is an object. Its texts are the case
// names (PELORA_ENUM_TEXTS); a type opts in with
//   template <> struct Codable<E> : EmptyCaseEnumCoding<E> {};
#pragma once

#include <optional>
#include <string>

#include "Coding/Coding.h"

namespace pelora {

template <TextEnum E>
struct EmptyCaseEnumCoding {
  static void encode(Encoder& e, E v) {
    e.encodeEmptyObject();
    e.field(enumText(v), [](Encoder& inner) { inner.encodeEmptyObject(); });
  }
  static E decode(const Decoder& d) {
    if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
    std::optional<E> found;
    int count = 0;
    for (const auto& [v, text] : enumTexts<E>()) {
      if (!d.contains(text)) continue;
      ++count;
      found = v;
    }
    if (count != 1) d.fail(DecodingError::Kind::typeMismatch, std::string(kInvalidNumberOfKeys));
    d.field(enumText(*found), [](const Decoder& inner) {
      if (inner.kind() != Decoder::Kind::object) inner.typeMismatch("a keyed object");
    });
    return *found;
  }
};

}  // namespace pelora
