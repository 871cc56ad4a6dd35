#include "LensCorrectionsModel/LensCorrectionsSupport.h"

namespace pelora {

void Codable<LensCorrectionsSupport>::encode(Encoder& e, const LensCorrectionsSupport& v) {
  e.encodeEmptyObject();
  if (v.preference) e.field("preference", [&](Encoder& c) { encodeValue(c, *v.preference); });
  e.field("options", [&](Encoder& c) {
    c.encodeEmptyArray();
    for (const auto& option : v.options) c.element([&](Encoder& o) { encodeValue(o, option); });
  });
}

LensCorrectionsSupport Codable<LensCorrectionsSupport>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  LensCorrectionsSupport support;
  d.fieldIfPresent("preference",
                   [&](const Decoder& c) { support.preference = decodeValue<LensCorrectionType>(c); });
  d.field("options", [&](const Decoder& list) {
    for (std::size_t i = 0, n = list.count(); i < n; ++i)
      support.options.insert(list.element(i, [](const Decoder& c) { return decodeValue<LensCorrectionType>(c); }));
  });
  return support;
}

}  // namespace pelora
