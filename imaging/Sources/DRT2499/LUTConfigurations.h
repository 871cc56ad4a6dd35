// How the lookup-table formation prepares an image for a table (the camera
// gamut and logarithmic encoding the table expects) and reads its output
// (the display encoding). A stage without configuration is skipped.
#pragma once

namespace pelora {

enum class LUTInputColorSpace {
  arriWideGamut3,
  arriWideGamut4,
  canonCinemaGamut,
  davinciWideGamut,
  fgamutc,
  sonyGamut3,
  sonyGamut3cine,
  panasonicVGamut,
  rec2020,
  redWideGamutRGB,
  acesAP1,
};

enum class LUTInputShaper {
  arriLogC3,
  arriLogC4,
  clog2,
  davinciIntermediate,
  slog3,
  flog,
  flog2,
  panasonicVlog,
  applelog,
  redlog3g10,
  acescct,
};

enum class LUTOutputColorSpace { bt1886, displaySRGB, picewiseSRGB, rec709A, appleP3D65, power22P3D65 };

struct LUTInputColorSpaceConfiguration {
  LUTInputColorSpace colorSpace = LUTInputColorSpace::arriWideGamut3;
  bool isGamutMappingEnabled = true;
  bool operator==(const LUTInputColorSpaceConfiguration&) const = default;
};

struct LUTInputShaperConfiguration {
  LUTInputShaper shaper = LUTInputShaper::arriLogC3;
  bool operator==(const LUTInputShaperConfiguration&) const = default;
};

struct LUTOutputColorSpaceConfiguration {
  LUTOutputColorSpace colorSpace = LUTOutputColorSpace::bt1886;
  bool operator==(const LUTOutputColorSpaceConfiguration&) const = default;
};

}  // namespace pelora
