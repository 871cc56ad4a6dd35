#include "EditsModel/ColorMatrixKey.h"

namespace pelora {

void Codable<ColorMatrixKey>::encode(Encoder& e, const ColorMatrixKey& key) {
  e.encodeEmptyObject();
  e.field("id", [&](Encoder& c) { encodeValue(c, key.id); });
  e.field("type", [&](Encoder& c) { encodeValue(c, key.type); });
}

ColorMatrixKey Codable<ColorMatrixKey>::decode(const Decoder& d) {
  // The older form: a bare word. Anything else is read as the object form,
  // and only that reading's failure is reported.
  if (d.kind() == Decoder::Kind::string) {
    if (auto option = enumFromText<ColorMatrixKey::LegacyOption>(d.decodeString()))
      return ColorMatrixKey::fromLegacyOption(*option);
  }
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  ColorMatrixKey key;
  key.id = d.field("id", [](const Decoder& c) { return decodeValue<std::optional<ColorMatrixID>>(c); });
  key.type = d.field("type", [](const Decoder& c) { return decodeValue<ColorMatrixType>(c); });
  return key;
}

}  // namespace pelora
