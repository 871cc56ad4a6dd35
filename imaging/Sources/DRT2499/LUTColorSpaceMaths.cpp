/*
 * Converts colours on their way into and out of lookup tables. Primaries and white points become
 * 3×3 matrices in double precision, rounded to float and kept in function-local statics, so the
 * matrix work runs once, on first use. On the way in, linear Rec. 709 values go through a camera
 * or working space's matrix, and a log curve then encodes one channel at a time. On the way out, a
 * display curve is decoded, followed for the P3 spaces by a matrix back to Rec. 709.
 */
#include "DRT2499/LUTColorSpaceMaths.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace pelora::lut {

using drt2499::Matrix3;
using drt2499::RGB;

namespace {

using M3 = std::array<std::array<double, 3>, 3>;  // row-major

// Vectors are columns here, so the product applies b first and then a; the chains below read from
// right to left.
M3 multiply(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Adjugate divided by determinant. The first row's cofactors give both the determinant and the
// result's first column. Nothing tests for a zero determinant, so the three primaries must not lie
// on one line.
M3 inverse(const M3& m) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  return {{{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
           {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
           {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}}};
}

struct Chromaticities {
  double rx, ry, gx, gy, bx, by, wx, wy;
};

// XYZ of a chromaticity scaled to Y = 1; y must not be zero. A negative y, as some blue primaries
// below have, flips the vector's sign, and the scale npm finds for that column flips it back.
std::array<double, 3> xyz(double x, double y) { return {x / y, 1.0, (1 - x - y) / y}; }

// RGB to XYZ from primaries and white.
M3 npm(const Chromaticities& c) {
  const auto r = xyz(c.rx, c.ry), g = xyz(c.gx, c.gy), b = xyz(c.bx, c.by), w = xyz(c.wx, c.wy);
  const M3 p{{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
  const M3 inv = inverse(p);
  // Solves p · s = white, so that after each column is scaled by its s, RGB (1, 1, 1) lands
  // exactly on the white point with Y = 1.
  std::array<double, 3> s{};
  for (int i = 0; i < 3; ++i) s[i] = inv[i][0] * w[0] + inv[i][1] * w[1] + inv[i][2] * w[2];
  M3 result = p;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) result[i][j] *= s[j];
  return result;
}

// Adapts XYZ from one white to another: into cone responses, a separate gain for each response,
// and back. The gains are the ratios of the two whites' responses, so the source white maps onto
// the target white.
M3 bradford(double fromX, double fromY, double toX, double toY) {
  const M3 b{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  const auto from = xyz(fromX, fromY), to = xyz(toX, toY);
  M3 scale{};
  for (int i = 0; i < 3; ++i) {
    const double f = b[i][0] * from[0] + b[i][1] * from[1] + b[i][2] * from[2];
    const double t = b[i][0] * to[0] + b[i][1] * to[1] + b[i][2] * to[2];
    scale[i][i] = t / f;
  }
  return multiply(inverse(b), multiply(scale, b));
}

constexpr double kD65x = 0.3127, kD65y = 0.3290;
constexpr Chromaticities kRec709{0.64, 0.33, 0.30, 0.60, 0.15, 0.06, kD65x, kD65y};
constexpr Chromaticities kP3D65{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kD65x, kD65y};

Chromaticities chromaticities(LUTInputColorSpace space) {
  switch (space) {
    case LUTInputColorSpace::arriWideGamut3: return {0.6840, 0.3130, 0.2210, 0.8480, 0.0861, -0.1020, kD65x, kD65y};
    case LUTInputColorSpace::arriWideGamut4: return {0.7347, 0.2653, 0.1424, 0.8576, 0.0991, -0.0308, kD65x, kD65y};
    case LUTInputColorSpace::canonCinemaGamut: return {0.74, 0.27, 0.17, 1.14, 0.08, -0.10, kD65x, kD65y};
    case LUTInputColorSpace::davinciWideGamut: return {0.8000, 0.3130, 0.1682, 0.9877, 0.0790, -0.1155, kD65x, kD65y};
    case LUTInputColorSpace::fgamutc: return {0.7347, 0.2653, 0.0263, 0.9737, 0.1173, -0.0224, kD65x, kD65y};
    case LUTInputColorSpace::sonyGamut3: return {0.730, 0.280, 0.140, 0.855, 0.100, -0.050, kD65x, kD65y};
    case LUTInputColorSpace::sonyGamut3cine: return {0.766, 0.275, 0.225, 0.800, 0.089, -0.087, kD65x, kD65y};
    case LUTInputColorSpace::panasonicVGamut: return {0.730, 0.280, 0.165, 0.840, 0.100, -0.030, kD65x, kD65y};
    case LUTInputColorSpace::rec2020: return {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, kD65x, kD65y};
    case LUTInputColorSpace::redWideGamutRGB:
      return {0.780308, 0.304253, 0.121595, 1.493994, 0.095612, -0.084589, kD65x, kD65y};
    case LUTInputColorSpace::acesAP1: return {0.713, 0.293, 0.165, 0.830, 0.128, 0.044, 0.32168, 0.33767};
  }
  return kRec709;
}

Matrix3 toMatrix(const M3& m) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.q[i][j] = static_cast<float>(m[i][j]);
  return r;
}

Matrix3 makeInputMatrix(LUTInputColorSpace space) {
  const Chromaticities target = chromaticities(space);
  M3 m = npm(kRec709);
  // Exact comparison works because the D65 entries use these same constants. Of the spaces listed,
  // only acesAP1 has another white; adapting to it keeps neutral greys neutral.
  if (target.wx != kD65x || target.wy != kD65y) m = multiply(bradford(kD65x, kD65y, target.wx, target.wy), m);
  return toMatrix(multiply(inverse(npm(target)), m));
}

// The floor keeps zero and negative inputs finite: the result is then about -37.9 here and -126 in
// safeLog2. NaN still passes through, since std::max returns its first argument when the
// comparison fails.
float safeLog10(float x) { return std::log10(std::max(x, FLT_MIN)); }
float safeLog2(float x) { return std::log2(std::max(x, FLT_MIN)); }

// The curve works on the magnitude and the sign is put back, so negative values decode as mirror
// images of positive ones.
float srgbDecode(float v) {
  const float a = std::fabs(v);
  const float l = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
  return std::copysign(l, v);
}
// Power as 2^(gamma · log2|v|), with the sign restored: 0.5 at gamma 2.4 gives 2^-2.4, about
// 0.189. The cap on the exponent keeps the result finite, so an infinite input gives 2^127.
float powerDecode(float v, float gamma) {
  return std::copysign(std::exp2(std::min(gamma * safeLog2(std::fabs(v)), 127.0f)), v) * (v != 0);
}

}  // namespace

const Matrix3& inputMatrix(LUTInputColorSpace space) {
  // Indexed by the enumerator's value, so the values must run from 0 to 10; a further space needs
  // the array size and the loop bound raised together.
  static const std::array<Matrix3, 11> matrices = [] {
    std::array<Matrix3, 11> all;
    for (int i = 0; i < 11; ++i) all[i] = makeInputMatrix(static_cast<LUTInputColorSpace>(i));
    return all;
  }();
  return matrices[static_cast<int>(space)];
}

RGB inputColorSpace(const Matrix3& m, bool gamutMapping, RGB c) {
  // The matrix comes first because the compression has to see the values in the target space,
  // where out-of-gamut colours show up.
  c = m.apply(c);
  return gamutMapping ? drt2499::compressTowardGrey(c) : c;
}

float shape(LUTInputShaper shaper, float x) {
  switch (shaper) {
    case LUTInputShaper::arriLogC3:
      return x > 0.010591f ? 0.247190f * safeLog10(5.555556f * x + 0.052272f) + 0.385537f : 5.367655f * x + 0.092809f;
    case LUTInputShaper::arriLogC4: {
      static const double a = (262144.0 - 16) / 117.45, b = (1023.0 - 95) / 1023, c = 95.0 / 1023;
      // s and t make the two pieces meet in value and slope. t, about -0.018, is where the
      // logarithm's code reaches 0, and s is the inverse of its slope there. An x of 0 gives
      // log2(64) - 6 = 0, hence the code c, about 0.093.
      static const double s = (7 * std::log(2.0) * std::exp2(7 - 14 * c / b)) / (a * b);
      static const double t = (std::exp2(14 * (-c / b) + 6) - 64) / a;
      return x >= t ? static_cast<float>((safeLog2(static_cast<float>(a) * x + 64) - 6) / 14 * b + c)
                    : static_cast<float>((x - t) / s);
    }
    case LUTInputShaper::clog2:
      // The logarithm is mirrored about zero and the offset added after the sign, so x = 0 encodes
      // to the offset itself.
      return std::copysign(0.24136077f * safeLog10(87.09937546f * std::fabs(x) / 0.9f + 1), x) + 0.092864125f;
    case LUTInputShaper::davinciIntermediate: return drt2499::encode(x);
    case LUTInputShaper::slog3:
      // An x of 0.18 makes the logarithm zero and gives 420 / 1023, about 0.411.
      return x >= 0.01125f ? (420 + 261.5f * safeLog10((x + 0.01f) / 0.19f)) / 1023
                           : (x * (171.2102946929f - 95) / 0.01125f + 95) / 1023;
    case LUTInputShaper::flog:
      return x >= 0.00089f ? 0.344676f * safeLog10(0.555556f * x + 0.009468f) + 0.790453f : 8.735631f * x + 0.092864f;
    case LUTInputShaper::flog2:
      return x >= 0.000889f ? 0.245281f * safeLog10(5.555556f * x + 0.064829f) + 0.384316f
                            : 8.799461f * x + 0.092864f;
    case LUTInputShaper::panasonicVlog:
      return x < 0.01f ? 5.6f * x + 0.125f : 0.241514f * safeLog10(x + 0.00873f) + 0.598206f;
    case LUTInputShaper::applelog:
      if (x >= 0.01f) return 0.08550479f * safeLog2(x + 0.00964052f) + 0.69336945f;
      // A parabola whose minimum, 0, lies at the lower limit, so it joins the flat part below
      // without a kink. Everything under that limit encodes to 0, and so does NaN, which fails
      // both tests.
      if (x >= -0.05641088f) return 47.28711236f * (x + 0.05641088f) * (x + 0.05641088f);
      return 0;
    case LUTInputShaper::redlog3g10: {
      // The shift puts code 0 at x = -0.01; the linear part below it continues the logarithm's
      // slope at that point.
      const float y = x + 0.01f;
      return y < 0 ? 15.1927f * y : 0.224282f * safeLog10(155.975327f * y + 1);
    }
    case LUTInputShaper::acescct:
      return x <= 0.0078125f ? 10.5402377416545f * x + 0.0729055341958355f : (safeLog2(x) + 9.72f) / 17.52f;
  }
  return x;
}

namespace {
const Matrix3& p3ToRec709Matrix() {
  // Both spaces share the D65 white, so no adaptation is needed.
  static const Matrix3 matrix = toMatrix(multiply(inverse(npm(kRec709)), npm(kP3D65)));
  return matrix;
}
}  // namespace

// The same floats outputColorSpace applies, flattened row by row.
const std::array<float, 9>& p3ToRec709Rows() {
  static const std::array<float, 9> rows = [] {
    const Matrix3& m = p3ToRec709Matrix();
    return std::array<float, 9>{m.q[0][0], m.q[0][1], m.q[0][2], m.q[1][0], m.q[1][1], m.q[1][2],
                                m.q[2][0], m.q[2][1], m.q[2][2]};
  }();
  return rows;
}

RGB outputColorSpace(LUTOutputColorSpace space, RGB c) {
  const Matrix3& p3ToRec709 = p3ToRec709Matrix();
  switch (space) {
    case LUTOutputColorSpace::displaySRGB:
    case LUTOutputColorSpace::picewiseSRGB:
      for (float& v : c) v = srgbDecode(v);
      return c;
    case LUTOutputColorSpace::bt1886:
      for (float& v : c) v = powerDecode(v, 2.4f);
      return c;
    case LUTOutputColorSpace::rec709A:
      for (float& v : c) v = powerDecode(v, 1.961f);
      return c;
    case LUTOutputColorSpace::appleP3D65:
      for (float& v : c) v = srgbDecode(v);
      // The matrix is valid only on linear light, so it must follow the decoding. P3 colours
      // outside Rec. 709 come out with negative components, which are kept.
      return p3ToRec709.apply(c);
    case LUTOutputColorSpace::power22P3D65:
      for (float& v : c) v = powerDecode(v, 2.2f);
      return p3ToRec709.apply(c);
  }
  return c;
}

}  // namespace pelora::lut
