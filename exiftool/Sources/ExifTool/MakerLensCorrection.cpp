/*
 * Defines three requests, each pairing the tags to ask ExifTool for with a function that builds
 * the maker's struct from the answer. Tags are asked with a group prefix and a "#" suffix but
 * looked up by the bare name, so the two spellings must change together.
 */
#include "ExifTool/MakerLensCorrection.h"

namespace pelora {

namespace {

// An absent key and a value without text both give none, so callers cannot tell them apart.
std::optional<std::string> textOf(const ExifToolDictionary& values, std::string_view key) {
  auto it = values.find(key);
  return it == values.end() ? std::nullopt : it->second.string;
}

}  // namespace

const ExifToolTypedRequest<SonyLensCorrection> SonyLensCorrectionTag{
    {"SonyLensCorrectionTag",
     {"SubIFD:DistortionCorrParams#", "SubIFD:ChromaticAberrationCorrParams#", "SubIFD:VignettingCorrParams#"}},
    [](const ExifToolDictionary& values) -> std::optional<SonyLensCorrection> {
      // Filled by position: the order here must match the order of the struct's fields.
      SonyLensCorrection correction{textOf(values, "DistortionCorrParams"),
                                    textOf(values, "ChromaticAberrationCorrParams"),
                                    textOf(values, "VignettingCorrParams")};
      // Equal to a default-made struct means that every field is empty; one field present is
      // enough to answer.
      if (correction == SonyLensCorrection{}) return std::nullopt;
      return correction;
    }};

const ExifToolTypedRequest<FujiLensCorrection> FujiLensCorrectionTag{
    {"FujiLensCorrectionTag",
     {"FujiIFD:GeometricDistortionParams#", "FujiIFD:ChromaticAberrationParams#", "FujiIFD:VignettingParams#",
      "FujiIFD:CropMode#"}},
    [](const ExifToolDictionary& values) -> std::optional<FujiLensCorrection> {
      auto cropMode = textOf(values, "CropMode");
      // Cleared before the emptiness check below, so a file whose only value is a crop mode of
      // "n/a" gives nothing.
      if (cropMode == "n/a") cropMode.reset();
      FujiLensCorrection correction{textOf(values, "GeometricDistortionParams"),
                                    textOf(values, "ChromaticAberrationParams"), textOf(values, "VignettingParams"),
                                    cropMode};
      if (correction == FujiLensCorrection{}) return std::nullopt;
      return correction;
    }};

const ExifToolTypedRequest<OlympusLensCorrection> OlympusLensCorrectionTag{
    {"OlympusLensCorrectionTag",
     {"Olympus:Olympus_ImageProcessing_0x150a#", "Olympus:Olympus_ImageProcessing_0x150c#"}},
    [](const ExifToolDictionary& values) -> std::optional<OlympusLensCorrection> {
      // The first tag fills the distortion field and the second the chromatic aberration field.
      OlympusLensCorrection correction{textOf(values, "Olympus_ImageProcessing_0x150a"),
                                       textOf(values, "Olympus_ImageProcessing_0x150c")};
      if (correction == OlympusLensCorrection{}) return std::nullopt;
      return correction;
    }};

}  // namespace pelora
