// `LensCorrectionsSupport`: the lens-correction sources available for one
// photo and the one preferred among them. The import engine stores it with
// each import item and gives a new photo's first edit its preference.
#pragma once

#include <exception>
#include <optional>
#include <unordered_set>

#include "Coding/Coding.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"

namespace pelora {

// A present preference is one of the options; a decoded pair is taken as
// stored. Equality compares the preference and the options as sets.
struct LensCorrectionsSupport {
  std::optional<LensCorrectionType> preference;
  std::unordered_set<LensCorrectionType> options;

  LensCorrectionsSupport() = default;
  // The caller passes a preference that is absent or among the options.
  LensCorrectionsSupport(std::optional<LensCorrectionType> preference, std::unordered_set<LensCorrectionType> options)
      : preference(std::move(preference)), options(std::move(options)) {}
  // The sources a photo's metadata offers, preferred in this order: the
  // maker's embedded correction, the DNG opcode list, then each Lensfun
  // record in list order. A source whose effective instructions are absent
  // (nothing beyond the negligible tolerance) is not offered.
  explicit LensCorrectionsSupport(const std::optional<LensCorrectionsMetadata>& metadata);

  // Throws `UnsupportedLensCorrectionError` (and changes nothing) when
  // `type` is not among the options.
  void setPreference(const LensCorrectionType& type);
  // Adds an option; the preference is unchanged.
  void insertOption(const LensCorrectionType& type) { options.insert(type); }

  bool operator==(const LensCorrectionsSupport&) const = default;
};

// Refusal to prefer a source the photo does not offer. No message text.
struct UnsupportedLensCorrectionError : std::exception {
  LensCorrectionType type;
  std::unordered_set<LensCorrectionType> options;
  UnsupportedLensCorrectionError(LensCorrectionType type, std::unordered_set<LensCorrectionType> options)
      : type(std::move(type)), options(std::move(options)) {}
  const char* what() const noexcept override { return ""; }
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
