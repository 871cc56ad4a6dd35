// The conversion of a white balance in LibRaw units into a colour
// temperature in kelvin and a tint, for edits written before balances were
// kept in kelvin.
//
// A LibRaw pair (T, t) scales the red and blue multipliers by powers of two
// relative to the camera's D65 multipliers: red 2^(T+t), blue 2^(t−T),
// green 1. The white point it selects, in camera RGB balanced for D65, is
// c = (2^−(T+t), 1, 2^(T−t)); the camera's matrix R takes it to linear sRGB
// and the sRGB → XYZ (D65) matrix to XYZ, whose chromaticity (x, y) Robertson's
// method turns into a correlated colour temperature and a tint (the DNG
// reference implementation's form, over the 31 published isotemperature
// lines). Everything in double precision.
#pragma once

#include <array>
#include <optional>

#include "PhotoRenderingClient/RenderingMetadata.h"

namespace pelora {

struct Chromaticity {
  double x = 0;
  double y = 0;
};

struct KelvinTemperatureAndTint {
  double temperature = 0;  // kelvin, between 1 000 000/600 and 100 000
  double tint = 0;
};

// The CIE 1931 chromaticity of the white that (temperature, tint) in LibRaw
// units selects for the camera of `metadata` (the rows of its
// nativeToSRGBMatrix; the D65 gains cancel). Non-finite when the white has
// no chromaticity (X + Y + Z = 0).
Chromaticity libRAWWhiteChromaticity(double temperature, double tint, const LibRAWRenderingMetadata& metadata);

// Robertson's method: the temperature and tint of a chromaticity.
KelvinTemperatureAndTint kelvinTemperatureAndTint(double x, double y);

// The two together, or none when the conversion has no finite answer: a
// camera matrix that cannot be inverted (the white it gives means nothing),
// a zero red, green or blue D65 gain, or a white without chromaticity.
std::optional<KelvinTemperatureAndTint> kelvinFromLibRAW(double temperature, double tint,
                                                         const LibRAWRenderingMetadata& metadata);

// The isotemperature lines: reciprocal temperature (mired), u, v and slope.
struct IsotemperatureLine {
  double mired, u, v, slope;
};
const std::array<IsotemperatureLine, 31>& robertsonIsotemperatureLines();

}  // namespace pelora
