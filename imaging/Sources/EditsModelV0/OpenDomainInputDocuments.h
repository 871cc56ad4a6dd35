// The version-0 settings of the two RAW inputs that decode into the open
// domain: through the system RAW decoder (`OpenDomainFromCIRAWDocument`:
// noise and moiré reduction, exposure, saturation, lens correction and a
// kelvin white balance) and through LibRaw (`OpenDomainFromLibRAWDocument`:
// exposure with its interval, highlights mode, highlights temperature and
// tint, saturation and a relative white balance). Both are containers with
// their flag first: {"branch", "values"}.
#pragma once

#include "EditsModelV0/DocumentShapes.h"
#include "EditsModelV0/WhiteBalanceDocuments.h"

namespace pelora::v0 {

struct OpenDomainFromCIRAWDocument {
  struct ColorNoiseReduction : AmountRecord<ColorNoiseReduction> {};
  struct Exposure : AmountRecord<Exposure> {};
  struct LensCorrection : OnOffRecord<LensCorrection> {};
  struct LuminanceNoiseReduction : AmountRecord<LuminanceNoiseReduction> {};
  struct MoireReduction : AmountRecord<MoireReduction> {};
  struct Saturation : AmountRecord<Saturation> {};

  struct Values {
    ColorNoiseReduction colorNoiseReduction;
    Exposure exposure;
    LensCorrection lensCorrection;
    LuminanceNoiseReduction luminanceNoiseReduction;
    MoireReduction moireReduction;
    Saturation saturation;
    KWhiteBalance whiteBalance;
    PELORA_RECORD(Values, colorNoiseReduction, exposure, lensCorrection, luminanceNoiseReduction, moireReduction,
                  saturation, whiteBalance)
  };

  PELORA_V0_FLAG_FIRST_CONTAINER(OpenDomainFromCIRAWDocument)
  PELORA_PAYLOAD_CASE("openDomainFromCIRAW")
};

struct OpenDomainFromLibRAWDocument {
  // {"amount", "branch", "range"}: the exposure with the interval its slider
  // offered. The upgrade never reads the interval.
  struct Exposure {
    double amount = 0;
    bool branch = true;
    ClosedInterval range;
    PELORA_RECORD(Exposure, amount, branch, range)
  };
  PELORA_V0_OPTION_ENUM(HighlightsModeOption, fixClip, clip, nothing)
  struct HighlightsMode : OptionRecord<HighlightsMode, HighlightsModeOption> {};
  struct HighlightsTemperature : AmountRecord<HighlightsTemperature> {};
  struct HighlightsTint : AmountRecord<HighlightsTint> {};
  struct Saturation : AmountRecord<Saturation> {};

  struct Values {
    Exposure exposure;
    HighlightsMode highlightsMode;
    HighlightsTemperature highlightsTemperature;
    HighlightsTint highlightsTint;
    Saturation saturation;
    FWhiteBalance whiteBalance;
    PELORA_RECORD(Values, exposure, highlightsMode, highlightsTemperature, highlightsTint, saturation, whiteBalance)
  };

  PELORA_V0_FLAG_FIRST_CONTAINER(OpenDomainFromLibRAWDocument)
  PELORA_PAYLOAD_CASE("openDomainFromLibRAW")
};

}  // namespace pelora::v0
