// Internal colour arithmetic of the engine: primaries, white points,
// Bradford adaptation and the CIE Lab function, in double precision.
#pragma once

#include <array>

namespace pelora::engine {

enum class Primaries { rec709, displayP3, adobeRGB, rec2020, proPhoto };

struct PrimariesSpec {
  double red[2];
  double green[2];
  double blue[2];
  double white[2];
};

const PrimariesSpec& primariesSpec(Primaries primaries);

using Matrix3 = std::array<double, 9>;  // row-major

Matrix3 multiply(const Matrix3& a, const Matrix3& b);
Matrix3 inverse(const Matrix3& m);
// Linear RGB of the primaries to CIE XYZ relative to their own white (Y = 1).
Matrix3 rgbToXYZ(const PrimariesSpec& spec);
// Bradford adaptation from one white (xy) to another.
Matrix3 bradford(const double fromWhite[2], const double toWhite[2]);
// Linear values of a space to linear sRGB (D65), adapting white when needed.
Matrix3 matrixToLinearSRGB(Primaries primaries);
const Matrix3& linearSRGBToXYZD50();
const Matrix3& xyzD50ToLinearSRGB();

// ICC's D50 white (X, Y, Z).
inline constexpr double kD50White[3] = {0.9642, 1.0, 0.8249};
// ITU-R BT.709 / BT.2020 curve constants, to full precision.
inline constexpr double kRec709Alpha = 1.09929682680944;
inline constexpr double kRec709Beta = 0.018053968510807;

// CIE 1976 f(t) and its inverse, with the exact rational constants.
inline constexpr double kLabEpsilon = 216.0 / 24389.0;
inline constexpr double kLabKappa = 24389.0 / 27.0;
double labF(double t);
double labFInverse(double f);

}  // namespace pelora::engine
