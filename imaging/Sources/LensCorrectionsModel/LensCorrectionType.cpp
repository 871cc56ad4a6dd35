/*
 * Writes a lens-correction source as an object with one key naming the case, and reads it back.
 * Encoding tests the cases in turn, while decoding checks the keys in a fixed order and is more
 * lenient than encoding.
 */
#include "LensCorrectionsModel/LensCorrectionType.h"

namespace pelora {

void Codable<LensCorrectionType>::encode(Encoder& e, const LensCorrectionType& v) {
  e.encodeEmptyObject();
  if (v.isDNG()) {
    e.field("dng", [](Encoder& c) { c.encodeEmptyObject(); });
  } else if (v.isEmbedded()) {
    e.field("embedded", [](Encoder& c) { c.encodeEmptyObject(); });
  } else {
    // Only the Lensfun case is left here, so the id is present.
    const UUID profile = *v.lensfunProfile();
    e.field("lensfun", [&](Encoder& c) {
      c.encodeEmptyObject();
      c.field("_0", [&](Encoder& id) { encodeValue(id, profile); });
    });
  }
}

LensCorrectionType Codable<LensCorrectionType>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  if (d.contains("dng")) return LensCorrectionType::dng();
  if (d.contains("embedded")) return LensCorrectionType::embedded();
  if (d.contains("lensfun")) {
    return d.field("lensfun", [](const Decoder& payload) {
      if (payload.kind() != Decoder::Kind::object) payload.typeMismatch("a keyed object");
      std::optional<UUID> profile;
      payload.fieldIfPresent("_0", [&](const Decoder& id) {
        // {"lensfun":{"_0":7}} holds a number, so no id is set and the value reads as DNG;
        // encoding it again writes {"dng":{}}.
        if (id.kind() == Decoder::Kind::string) profile = UUID::fromString(id.decodeString());
      });
      // Stored values without a usable id read as the DNG source rather
      // than failing the whole edit.
      return profile ? LensCorrectionType::lensfun(*profile) : LensCorrectionType::dng();
    });
  }
  d.fail(DecodingError::Kind::dataCorrupted, "unknown LensCorrectionType case");
}

}  // namespace pelora
