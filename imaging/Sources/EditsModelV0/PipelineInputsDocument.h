// The version-0 input settings of a photo's edit: the three input processes
// side by side (display domain, system RAW decoder, LibRaw) and the lens
// correction switches. Legacy rows store it on its own, the
// `pipelineInputsDocument` column; the upgrade turns it into the current
// input settings and lens corrections.
#pragma once

#include <tuple>
#include <variant>

#include "EditsModelV0/DocumentShapes.h"
#include "EditsModelV0/OpenDomainInputDocuments.h"

namespace pelora::v0 {

struct DisplayDomainInputDocument {
  struct Exposure : AmountRecord<Exposure> {};
  struct Offset : AmountRecord<Offset> {};
  struct Temperature : AmountRecord<Temperature> {};
  struct Tint : AmountRecord<Tint> {};
  struct Values {
    Exposure exposure;
    Offset offset;
    Temperature temperature;
    Tint tint;
    PELORA_RECORD(Values, exposure, offset, temperature, tint)
  };
  PELORA_V0_CONTAINER(DisplayDomainInputDocument)
  PELORA_PAYLOAD_CASE("displayDomain")

  // Every amount 0, every flag true. Nothing reads it.
  static const DisplayDomainInputDocument& neutral();
};

// Five Booleans: the switch of all corrections, that of the DNG opcode-list
// corrections, and that of the Lensfun corrections with its distortion and
// vignetting switches. Here `branch` comes first.
struct LensCorrectionsDocument {
  struct DNGCorrections {
    bool branch = true;
    PELORA_RECORD(DNGCorrections, branch)
  };
  struct LensfunCorrections {
    bool branch = true;
    bool isEnableDistortion = true;
    bool isEnableVignetting = true;
    PELORA_RECORD(LensfunCorrections, branch, isEnableDistortion, isEnableVignetting)
  };

  bool branch = true;
  DNGCorrections dngCorrections;
  LensfunCorrections lensfunCorrections;
  PELORA_RECORD(LensCorrectionsDocument, branch, dngCorrections, lensfunCorrections)

  // All five true: what a document stored before lens corrections existed
  // reads as.
  static const LensCorrectionsDocument& allEnabled();
};

// {"displayDomain", "openDomainFromCIRAW", "openDomainFromLibRAW",
// "lensCorrections"}, without a flag of its own (a stored "branch" key is
// ignored and never written). `lensCorrections` may be missing or null on
// reading, and then reads as all enabled; it is always written.
struct PipelineInputsDocument {
  enum class CodingKeys { displayDomain, openDomainFromCIRAW, openDomainFromLibRAW, lensCorrections };
  [[maybe_unused]] friend constexpr auto peloraEnumTexts(CodingKeys) {
    using enum CodingKeys;
    return std::to_array<std::pair<CodingKeys, std::string_view>>(
        {{displayDomain, "displayDomain"},
         {openDomainFromCIRAW, "openDomainFromCIRAW"},
         {openDomainFromLibRAW, "openDomainFromLibRAW"},
         {lensCorrections, "lensCorrections"}});
  }

  // One of the three input documents; no document holds one.
  using Process = std::variant<DisplayDomainInputDocument, OpenDomainFromCIRAWDocument, OpenDomainFromLibRAWDocument>;

  DisplayDomainInputDocument displayDomain;
  OpenDomainFromCIRAWDocument openDomainFromCIRAW;
  OpenDomainFromLibRAWDocument openDomainFromLibRAW;
  LensCorrectionsDocument lensCorrections;

  static auto codingFields() {
    using T = PipelineInputsDocument;
    return std::make_tuple(
        field(enumText(CodingKeys::displayDomain), &T::displayDomain),
        field(enumText(CodingKeys::openDomainFromCIRAW), &T::openDomainFromCIRAW),
        field(enumText(CodingKeys::openDomainFromLibRAW), &T::openDomainFromLibRAW),
        field(enumText(CodingKeys::lensCorrections), &T::lensCorrections)
            .withFallback(LensCorrectionsDocument::allEnabled()));
  }
  bool operator==(const PipelineInputsDocument&) const = default;
};

}  // namespace pelora::v0

namespace pelora {
PELORA_V0_CODED_OUT_OF_LINE(v0::PipelineInputsDocument)
}  // namespace pelora
