/*
 * Writes a closed range as a two-number array and reads it back, rejecting any other shape, length
 * or order of bounds.
 */
#include "EditsModel/SettingInterfaces.h"

namespace pelora {

void Codable<ClosedRange>::encode(Encoder& e, const ClosedRange& v) {
  e.encodeEmptyArray();
  e.element([&](Encoder& c) { c.encode(v.lowerBound); });
  e.element([&](Encoder& c) { c.encode(v.upperBound); });
}

ClosedRange Codable<ClosedRange>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::array) d.typeMismatch("an array of two numbers");
  if (d.count() != 2) d.fail(DecodingError::Kind::dataCorrupted, "Expected a range of two bounds.");
  ClosedRange range{d.element(0, [](const Decoder& c) { return c.decodeDouble(); }),
                    d.element(1, [](const Decoder& c) { return c.decodeDouble(); })};
  // Negated rather than written as `>`, so that a NaN bound is rejected too; equal bounds pass.
  if (!(range.lowerBound <= range.upperBound))
    d.fail(DecodingError::Kind::dataCorrupted, "Range requires lowerBound <= upperBound");
  return range;
}

}  // namespace pelora
