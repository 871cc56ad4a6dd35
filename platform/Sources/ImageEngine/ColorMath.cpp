/*
 * Derives the matrices that link RGB spaces, CIE XYZ and linear sRGB, and evaluates the Lab
 * function in both directions. A set of primaries becomes an RGB to XYZ matrix, Bradford
 * adaptation moves it to another white, and an inverse leads on to linear sRGB. Matrices act on
 * column vectors, so in a product the right-hand factor is applied first.
 */
#include "ImageEngine/ColorMath.h"

#include <cmath>

namespace pelora::engine {

// The references stay valid for the life of the program. ProPhoto has a white of its own; the
// other four share one written with identical numbers, which bradford relies on to skip
// adaptation.
const PrimariesSpec& primariesSpec(Primaries primaries) {
  static const PrimariesSpec kRec709{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
  static const PrimariesSpec kDisplayP3{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}};
  static const PrimariesSpec kAdobeRGB{{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, {0.3127, 0.3290}};
  static const PrimariesSpec kRec2020{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}};
  static const PrimariesSpec kProPhoto{{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}, {0.3457, 0.3585}};
  switch (primaries) {
    case Primaries::rec709: return kRec709;
    case Primaries::displayP3: return kDisplayP3;
    case Primaries::adobeRGB: return kAdobeRGB;
    case Primaries::rec2020: return kRec2020;
    case Primaries::proPhoto: return kProPhoto;
  }
  return kRec709;
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  return r;
}

// Divides the transposed cofactors by the determinant, which must not be zero. For a diagonal of
// 2, 4, 5, A is 20 and det is 40, so the first entry is 0.5.
Matrix3 inverse(const Matrix3& m) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  return {A / det, -(b * i - c * h) / det, (b * f - c * e) / det, B / det, (a * i - c * g) / det,
          -(a * f - c * d) / det, C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
}

namespace {
// Scales a chromaticity to Y = 1, so y must not be zero. (0.3127, 0.3290) gives about (0.9505, 1,
// 1.0891).
std::array<double, 3> xyToXYZ(const double xy[2]) { return {xy[0] / xy[1], 1.0, (1 - xy[0] - xy[1]) / xy[1]}; }
}  // namespace

Matrix3 rgbToXYZ(const PrimariesSpec& spec) {
  const auto r = xyToXYZ(spec.red), g = xyToXYZ(spec.green), b = xyToXYZ(spec.blue), w = xyToXYZ(spec.white);
  const Matrix3 p{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
  const Matrix3 pi = inverse(p);
  // Chromaticities say nothing about how strong each primary is. These factors solve for the
  // strengths at which RGB (1, 1, 1) lands exactly on the white.
  const double s[3] = {pi[0] * w[0] + pi[1] * w[1] + pi[2] * w[2], pi[3] * w[0] + pi[4] * w[1] + pi[5] * w[2],
                       pi[6] * w[0] + pi[7] * w[1] + pi[8] * w[2]};
  // Scales the columns, one per primary, not the rows.
  return {p[0] * s[0], p[1] * s[1], p[2] * s[2], p[3] * s[0], p[4] * s[1], p[5] * s[2],
          p[6] * s[0], p[7] * s[1], p[8] * s[2]};
}

Matrix3 bradford(const double fromWhite[2], const double toWhite[2]) {
  static const Matrix3 kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
  // Equal whites give an exact identity, free of the rounding that a trip through kBradford and
  // back would add.
  if (fromWhite[0] == toWhite[0] && fromWhite[1] == toWhite[1]) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const auto ws = xyToXYZ(fromWhite), wd = xyToXYZ(toWhite);
  auto cone = [&](const std::array<double, 3>& w) {
    return std::array<double, 3>{kBradford[0] * w[0] + kBradford[1] * w[1] + kBradford[2] * w[2],
                                 kBradford[3] * w[0] + kBradford[4] * w[1] + kBradford[5] * w[2],
                                 kBradford[6] * w[0] + kBradford[7] * w[1] + kBradford[8] * w[2]};
  };
  const auto cs = cone(ws), cd = cone(wd);
  // Each cone response is scaled on its own by target over source, so the source white maps onto
  // the target white.
  const Matrix3 scale{cd[0] / cs[0], 0, 0, 0, cd[1] / cs[1], 0, 0, 0, cd[2] / cs[2]};
  return multiply(inverse(kBradford), multiply(scale, kBradford));
}

Matrix3 matrixToLinearSRGB(Primaries primaries) {
  const PrimariesSpec& srgb = primariesSpec(Primaries::rec709);
  // Must stay a literal identity: ColorMatching tests for it exactly in order to drop the matrix
  // step.
  if (primaries == Primaries::rec709) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const PrimariesSpec& spec = primariesSpec(primaries);
  const Matrix3 toXYZ = rgbToXYZ(spec);
  const Matrix3 adapt = bradford(spec.white, srgb.white);
  return multiply(inverse(rgbToXYZ(srgb)), multiply(adapt, toXYZ));
}

const Matrix3& linearSRGBToXYZD50() {
  static const Matrix3 m = [] {
    const PrimariesSpec& srgb = primariesSpec(Primaries::rec709);
    // The D50 of ICC written as a chromaticity, so adaptation lands on it.
    const double d50[2] = {kD50White[0] / (kD50White[0] + kD50White[1] + kD50White[2]),
                           kD50White[1] / (kD50White[0] + kD50White[1] + kD50White[2])};
    return multiply(bradford(srgb.white, d50), rgbToXYZ(srgb));
  }();
  return m;
}

const Matrix3& xyzD50ToLinearSRGB() {
  // Inverting the forward matrix, rather than deriving it anew, makes a round trip cancel up to
  // rounding.
  static const Matrix3 m = inverse(linearSRGBToXYZD50());
  return m;
}

// Cube root above the limit, a straight line below it, so zero and negative values work too. The
// two meet at kLabEpsilon: both give 24/116, about 0.2069. At 0 the line gives 16/116.
double labF(double t) { return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16) / 116; }

double labFInverse(double f) {
  const double cube = f * f * f;
  // Chooses the branch by the cube, so the limit is the same as in labF. An f of 24/116 takes the
  // line and returns kLabEpsilon; 16/116 returns 0.
  return cube > kLabEpsilon ? cube : (116 * f - 16) / kLabKappa;
}

}  // namespace pelora::engine
