/*
 * Draws grain seeds, derives the pre-grain blur from the size, and codes the base gain so that an
 * unversioned amount is rescaled on reading and then marked `v1`.
 */
#include "EditsModel/Tools/Grain.h"

#include <cmath>

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

void Grain::newSeed() { seed = dependency<RandomNumberGenerator>()(); }

void Grain::applyAutoSoften() {
  if (!autoSoften.value.isOn) return;
  double s = size.value.amount;
  // A size of 0.5 gives a blur of 0.125; sizes within 0…1 stay within 0…1.
  preGrainBlur.value.amount = s * s * s;
}

void Codable<Grain::Gains::Base>::encode(Encoder& e, const Grain::Gains::Base& v) {
  e.encodeEmptyObject();
  e.field("amount", [&](Encoder& c) { c.encode(v.amount); });
  e.field("version", [&](Encoder& c) {
    if (v.version)
      encodeValue(c, *v.version);
    else
      c.encodeNull();
  });
}

Grain::Gains::Base Codable<Grain::Gains::Base>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  Grain::Gains::Base base;
  base.amount = d.field("amount", [](const Decoder& c) { return c.decodeDouble(); });
  // A new base starts as `v1`; without clearing that, an unversioned amount would skip the
  // conversion below.
  base.version = std::nullopt;
  d.fieldIfPresent("version", [&](const Decoder& c) { base.version = decodeValue<Grain::Gains::Base::Version>(c); });
  if (!base.version) {
    // Stored on the older scale.
    double converted = 3 * base.amount / (base.amount + 1);
    // An amount of 1 becomes 1.5 and 2 stays 2, but -1 divides by zero and is rejected here.
    if (!std::isfinite(converted))
      d.fail(DecodingError::Kind::dataCorrupted, "The unversioned base gain cannot be converted.");
    base.amount = converted;
    base.version = Grain::Gains::Base::Version::v1;
  }
  return base;
}

}  // namespace pelora
