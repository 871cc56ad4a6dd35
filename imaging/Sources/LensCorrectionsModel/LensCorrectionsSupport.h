// `LensCorrectionsSupport`: the lens-correction sources available for one
// photo and the one preferred among them. The import engine stores it with
// each import item and gives a new photo's first edit its preference.
#pragma once

#include <optional>
#include <unordered_set>

#include "Coding/Coding.h"
#include "LensCorrectionsModel/LensCorrectionType.h"

namespace pelora {

// A present preference is one of the options; a decoded pair is taken as
// stored. Equality compares the preference and the options as sets.
struct LensCorrectionsSupport {
  std::optional<LensCorrectionType> preference;
  std::unordered_set<LensCorrectionType> options;

  friend bool operator==(const LensCorrectionsSupport&, const LensCorrectionsSupport&) = default;
};

// JSON: {"preference"?: <type>, "options": [<type>, ...]}. "options" is
// required and read as a set (a repeated entry counts once); a missing or
// null "preference" is none. Options are written in no defined order.
template <>
struct Codable<LensCorrectionsSupport> {
  static void encode(Encoder& e, const LensCorrectionsSupport& v);
  static LensCorrectionsSupport decode(const Decoder& d);
};

}  // namespace pelora
