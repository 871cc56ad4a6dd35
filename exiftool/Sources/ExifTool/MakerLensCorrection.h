// The lens-correction parameters Sony, Fujifilm and Olympus store in their
// RAW files, read unparsed: each field is the tag's raw value as ExifTool
// prints it (numbers separated by spaces). Only text is taken; a value
// ExifTool prints as a number or as bytes leaves its field empty.
#pragma once

#include <optional>
#include <string>

#include "ExifTool/ExifToolRequest.h"

namespace pelora {

struct SonyLensCorrection {
  std::optional<std::string> distortionCorrParams;
  std::optional<std::string> chromaticAberrationCorrParams;
  std::optional<std::string> vignettingCorrParams;
  bool operator==(const SonyLensCorrection&) const = default;
};

struct FujiLensCorrection {
  std::optional<std::string> geometricDistortionParams;
  std::optional<std::string> chromaticAberrationParams;
  std::optional<std::string> vignettingParams;
  std::optional<std::string> cropMode;  // "n/a" reads as none
  bool operator==(const FujiLensCorrection&) const = default;
};

struct OlympusLensCorrection {
  std::optional<std::string> distortionParams;           // image-processing tag 0x150a
  std::optional<std::string> chromaticAberrationParams;  // image-processing tag 0x150c
  bool operator==(const OlympusLensCorrection&) const = default;
};

// Each gives nothing when none of its fields is present.
extern const ExifToolTypedRequest<SonyLensCorrection> SonyLensCorrectionTag;
extern const ExifToolTypedRequest<FujiLensCorrection> FujiLensCorrectionTag;
extern const ExifToolTypedRequest<OlympusLensCorrection> OlympusLensCorrectionTag;

}  // namespace pelora
