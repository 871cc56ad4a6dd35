/*
 * Works out which lens corrections a photo offers and which one is preferred, and reads and writes
 * that pair as JSON. The constructor and `setPreference` keep a present preference among the
 * options, whereas decoding inserts what it reads without that check.
 */
#include "LensCorrectionsModel/LensCorrectionsSupport.h"

namespace pelora {

LensCorrectionsSupport::LensCorrectionsSupport(const std::optional<LensCorrectionsMetadata>& metadata) {
  if (!metadata) return;
  // A list rather than the set, because the set has no order and the first candidate becomes the
  // preference. With no embedded correction, an effective DNG list and two Lensfun records, the
  // DNG entry is preferred and three options result.
  std::vector<LensCorrectionType> candidates;
  if (metadata->effectiveEmbeddedOpcodeInstructions()) candidates.push_back(LensCorrectionType::embedded());
  if (metadata->effectiveDNGOpcodeInstructions()) candidates.push_back(LensCorrectionType::dng());
  if (metadata->lensfunRecords)
    for (const auto& record : *metadata->lensfunRecords) candidates.push_back(LensCorrectionType::lensfun(record.id));
  if (!candidates.empty()) preference = candidates.front();
  options.insert(candidates.begin(), candidates.end());
}

void LensCorrectionsSupport::setPreference(const LensCorrectionType& type) {
  // Checked before the assignment, so a refused type leaves the old preference standing.
  if (!options.contains(type)) throw UnsupportedLensCorrectionError(type, options);
  preference = type;
}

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
    // Inserting into the set merges repeats: three entries with two alike give two options.
    for (std::size_t i = 0, n = list.count(); i < n; ++i)
      support.options.insert(list.element(i, [](const Decoder& c) { return decodeValue<LensCorrectionType>(c); }));
  });
  return support;
}

}  // namespace pelora
