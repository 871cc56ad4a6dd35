#include "EditsModelV0/DocumentShapes.h"

namespace pelora {

void Codable<v0::ClosedInterval>::encode(Encoder& e, const v0::ClosedInterval& v) {
  e.encodeEmptyArray();
  e.element([&](Encoder& c) { c.encode(v.lowerBound); });
  e.element([&](Encoder& c) { c.encode(v.upperBound); });
}

v0::ClosedInterval Codable<v0::ClosedInterval>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::array) d.typeMismatch("an array of two numbers");
  // A missing bound fails at its index as a missing value.
  v0::ClosedInterval interval{d.element(0, [](const Decoder& c) { return c.decodeDouble(); }),
                              d.element(1, [](const Decoder& c) { return c.decodeDouble(); })};
  // A third number would be dropped by a round trip; refuse it rather than
  // guess what it meant.
  if (d.count() > 2)
    d.fail(DecodingError::Kind::dataCorrupted,
           "Expected a range of two bounds but found " + std::to_string(d.count()) + " numbers.");
  if (!(interval.lowerBound <= interval.upperBound))
    d.fail(DecodingError::Kind::dataCorrupted, "Range requires lowerBound <= upperBound");
  return interval;
}

}  // namespace pelora
