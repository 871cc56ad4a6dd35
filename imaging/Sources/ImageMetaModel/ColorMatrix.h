// A camera's colour calibration: a 3×3 colour matrix, per-channel gains, the
// pair of them that renders camera values to linear sRGB (gains first, then
// the matrix), and CIE 1931 xy chromaticities with Robertson's conversion
// from a colour temperature and tint.
//
// Conventions: column vectors, out = M · in; out_i = Σ_j M[i][j] · in_j.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Coding/Coding.h"

namespace pelora {

// Row-major 3×3 matrix, as the engine's colour arithmetic holds it.
using RowMatrix3 = std::array<double, 9>;

// A 3×3 matrix value stored by columns: columns[j][i] is row i of column j.
struct Matrix3x3 {
  std::array<std::array<double, 3>, 3> columns{};
  bool operator==(const Matrix3x3&) const = default;
};

// Storage holds three groups of four numbers; group i (elements 4i … 4i+2)
// is row i of M. The fourth number of each group is spare: it takes part in
// equality, hashing, JSON and the text form, never in arithmetic.
struct ColorMatrix {
  std::vector<double> storage;

  // Exactly 12 numbers (another count is a programming error).
  static ColorMatrix fromStorage(std::vector<double> storage);
  // m00, m01, m02, m10, … m22; the spare numbers are 0.
  static ColorMatrix rowMajor(const RowMatrix3& m);
  // M = S (row i of M is row i of S).
  static ColorMatrix fromMatrix3x3(const Matrix3x3& s);
  static const ColorMatrix& identity();

  // M[i][j].
  double at(int row, int column) const { return storage[4 * row + column]; }
  // M as a row-major 3×3.
  RowMatrix3 rows() const;
  // Column j is (storage[4j], storage[4j+1], storage[4j+2]): the transpose
  // of M. Not inverse to fromMatrix3x3: a round trip transposes.
  Matrix3x3 matrix3x3() const;

  // Diagonal within 0.01 of 1 and off-diagonal within 0.01 of 0, all strict;
  // NaN anywhere in the nine fails; spare numbers not looked at.
  bool isIdentity() const;
  // "ColorMatrix(" + the 12 numbers joined by ", " + ")".
  std::string description() const;

  bool operator==(const ColorMatrix&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(storage);
  }
};

// Written as {"storage": [12 numbers]}. Read from "storage" when that key
// holds a list of numbers, else from the older form {"x": {"x","y","z","w"},
// "y": {…}, "z": {…}} (rows with their spare number); when both fail, the
// older form's error. A "storage" list of another length than 12 fails as
// corrupted data naming the count, since every use reads 12 numbers.
template <>
struct Codable<ColorMatrix> {
  static void encode(Encoder& e, const ColorMatrix& value);
  static ColorMatrix decode(const Decoder& d);
};

// Multipliers of the red, green and blue camera channels.
struct RGBGains {
  double r = 1, g = 1, b = 1;

  static const RGBGains& identity();
  static RGBGains fromVector(const std::array<double, 3>& v) { return {v[0], v[1], v[2]}; }
  std::array<double, 3> vector() const { return {r, g, b}; }
  bool isFinite() const;
  // "RGBGains(r, g, b)".
  std::string description() const;

  PELORA_RECORD(RGBGains, r, g, b)
};

// Camera values × gains, then the matrix: linear RGB on sRGB primaries.
struct CameraToSRGB {
  ColorMatrix matrix = ColorMatrix::identity();
  RGBGains gains;

  static const CameraToSRGB& identity();

  // From C (XYZ to the camera's unbalanced values, row i = channel i), handed
  // over as the 3×3 value whose column i is row i of C (what matrix3x3()
  // gives for a ColorMatrix holding C):
  //   B = C · A50, s = B · (1, 1, 1), R = diag(1/s) · B,
  //   matrix R⁻¹ (rows sum to 1), gains 1/s.
  static CameraToSRGB fromXYZToCamera(const Matrix3x3& xyzToCameraColumns);
  // The D50-referenced transform of a D65 one (N, w):
  //   C = diag(1/w) · N⁻¹ · A65⁻¹, then fromXYZToCamera(C).
  // A singular N, a zero gain or a zero row sum gives non-finite numbers;
  // callers check `isFinite`.
  static CameraToSRGB d50(const ColorMatrix& fromD65, const RGBGains& gains);

  // Every number of the matrix's nine and of the gains is finite.
  bool isFinite() const;

  PELORA_RECORD(CameraToSRGB, matrix, gains)
};

// CIE 1931 xy.
struct ChromaticityPoint {
  double x = 0, y = 0;

  // Robertson's method over `robertsonTable()` with the tint scale −3000:
  //   r = 10⁶/T; pair (k, k+1): k = 0 when r < r₁, else the smallest k in
  //   1…28 with r < r_(k+1), else 29 (extrapolating beyond 600);
  //   f = (r_(k+1) − r)/(r_(k+1) − r_k);
  //   (u, v) = f·(u_k, v_k) + (1−f)·(u_(k+1), v_(k+1));
  //   d = unit(f·d_k + (1−f)·d_(k+1)), d_k = (1, t_k)/√(1 + t_k²);
  //   (u, v) += d · tint · (−1/3000);
  //   x = 1.5u/(u − 4v + 2), y = v/(u − 4v + 2).
  // A temperature that is not finite or not above 0 gives D65's (0.3127, 0.3290).
  static ChromaticityPoint fromTemperature(double temperature, double tint);
  static constexpr double d65x = 0.3127, d65y = 0.3290;

  PELORA_RECORD(ChromaticityPoint, x, y)
};

// One isotemperature line of Robertson's method: reciprocal megakelvin,
// CIE 1960 u and v of its blackbody point, slope of the line.
struct RobertsonLine {
  double r, u, v, t;
};
// The 31 published lines (r = 0, 10 … 100, 125 … 600), with u = 0.24792 at
// 325 (the corrected value).
const std::array<RobertsonLine, 31>& robertsonTable();

// Linear sRGB to CIE XYZ, D65 white (rows X, Y, Z).
const RowMatrix3& sRGBToXYZD65();
// Linear sRGB to CIE XYZ adapted to D50, four decimals.
const RowMatrix3& sRGBToXYZD50();

}  // namespace pelora
