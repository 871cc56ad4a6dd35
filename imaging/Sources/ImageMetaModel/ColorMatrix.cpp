/*
 * Converts a camera's colour calibration between its stored form, four numbers per row, and the
 * nine-number form the engine's arithmetic takes, and derives one calibration from another. A D65
 * transform is undone into an XYZ-to-camera matrix, then rebuilt against D50 as gains and a
 * matrix. Degenerate input comes out as non-finite numbers rather than an exception, so the result
 * has to be tested. Colour temperatures take a separate path, through Robertson's table to xy.
 */
#include "ImageMetaModel/ColorMatrix.h"

#include <cassert>
#include <cmath>

#include "ImageSizing/ImageSize.h"
#include "ImageEngine/ColorMath.h"

namespace pelora {

namespace {

// Entry (i, j) lands at 3i + j, so columns[2][0], the top right number, becomes m[2].
RowMatrix3 fromColumns(const Matrix3x3& s) {
  RowMatrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = s.columns[j][i];
  return m;
}

Matrix3x3 toColumns(const RowMatrix3& m) {
  Matrix3x3 s;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s.columns[j][i] = m[3 * i + j];
  return s;
}

// The product diag(scale) · m: each output channel is scaled, not each input.
RowMatrix3 scaledRows(const std::array<double, 3>& scale, const RowMatrix3& m) {
  RowMatrix3 out = m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[3 * i + j] *= scale[i];
  return out;
}

bool allFinite(const RowMatrix3& m) {
  for (double v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

ColorMatrix ColorMatrix::fromStorage(std::vector<double> storage) {
  // Checked only where asserts are compiled in; at() reads up to element 10 without a bounds
  // check.
  assert(storage.size() == 12);
  return ColorMatrix{std::move(storage)};
}

ColorMatrix ColorMatrix::rowMajor(const RowMatrix3& m) {
  return ColorMatrix{{m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0}};
}

ColorMatrix ColorMatrix::fromMatrix3x3(const Matrix3x3& s) { return rowMajor(fromColumns(s)); }

const ColorMatrix& ColorMatrix::identity() {
  static const ColorMatrix kIdentity = rowMajor({1, 0, 0, 0, 1, 0, 0, 0, 1});
  return kIdentity;
}

RowMatrix3 ColorMatrix::rows() const {
  RowMatrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = at(i, j);
  return m;
}

Matrix3x3 ColorMatrix::matrix3x3() const {
  Matrix3x3 s;
  // Group j of the storage, a row of M, becomes column j: M[0][1], at storage[1], lands in
  // columns[0][1].
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) s.columns[j][i] = storage[4 * j + i];
  return s;
}

bool ColorMatrix::isIdentity() const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double expected = i == j ? 1 : 0;
      // Written so that NaN fails.
      if (!(std::fabs(at(i, j) - expected) < 0.01)) return false;
    }
  return true;
}

std::string ColorMatrix::description() const {
  std::string text = "ColorMatrix(";
  for (std::size_t k = 0; k < storage.size(); ++k) {
    if (k) text += ", ";
    text += doubleDescription(storage[k]);
  }
  return text + ")";
}

void Codable<ColorMatrix>::encode(Encoder& e, const ColorMatrix& value) {
  e.field("storage", [&](Encoder& s) { encodeValue(s, value.storage); });
}

// The count is checked outside the try, so a "storage" list of the wrong length is reported
// instead of being passed over for the older form.
ColorMatrix Codable<ColorMatrix>::decode(const Decoder& d) {
  std::optional<std::vector<double>> storage;
  try {
    storage = d.field("storage", [](const Decoder& s) { return decodeValue<std::vector<double>>(s); });
  } catch (const DecodingError&) {
    // Not the current form: the older one below.
  }
  if (storage) {
    if (storage->size() != 12)
      d.fail(DecodingError::Kind::dataCorrupted,
             "A colour matrix holds 12 numbers, found " + std::to_string(storage->size()) + ".");
    return ColorMatrix{std::move(*storage)};
  }
  std::vector<double> legacy;
  // The order of rows and components is the storage order: row "y", component "x" becomes element
  // 4, which is M[1][0].
  for (const char* row : {"x", "y", "z"}) {
    d.field(row, [&](const Decoder& r) {
      if (r.kind() != Decoder::Kind::object) r.typeMismatch("a keyed object");
      for (const char* component : {"x", "y", "z", "w"})
        legacy.push_back(r.field(component, [](const Decoder& c) { return c.decodeDouble(); }));
    });
  }
  return ColorMatrix{std::move(legacy)};
}

const RGBGains& RGBGains::identity() {
  static const RGBGains kIdentity{1, 1, 1};
  return kIdentity;
}

bool RGBGains::isFinite() const { return std::isfinite(r) && std::isfinite(g) && std::isfinite(b); }

std::string RGBGains::description() const {
  return "RGBGains(" + doubleDescription(r) + ", " + doubleDescription(g) + ", " + doubleDescription(b) + ")";
}

const CameraToSRGB& CameraToSRGB::identity() {
  static const CameraToSRGB kIdentity{ColorMatrix::identity(), RGBGains::identity()};
  return kIdentity;
}

CameraToSRGB CameraToSRGB::fromXYZToCamera(const Matrix3x3& xyzToCameraColumns) {
  // Column i of the value is row i of C.
  RowMatrix3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[3 * i + j] = xyzToCameraColumns.columns[i][j];
  const RowMatrix3 b = engine::multiply(c, sRGBToXYZD50());
  // The row sums are the camera's answer to sRGB white (1, 1, 1). For sums of 0.5, 1 and 0.8 the
  // gains are 2, 1 and 1.25, which bring white to equal channels; the matrix, whose rows sum to 1,
  // then keeps it neutral.
  const std::array<double, 3> s{b[0] + b[1] + b[2], b[3] + b[4] + b[5], b[6] + b[7] + b[8]};
  const std::array<double, 3> inverseSums{1 / s[0], 1 / s[1], 1 / s[2]};
  const RowMatrix3 r = scaledRows(inverseSums, b);
  return {ColorMatrix::fromMatrix3x3(toColumns(engine::inverse(r))), RGBGains::fromVector(inverseSums)};
}

CameraToSRGB CameraToSRGB::d50(const ColorMatrix& fromD65, const RGBGains& gains) {
  // Read from the right: XYZ to linear sRGB, then back to the balanced camera values that the
  // matrix was given.
  const RowMatrix3 undo = engine::multiply(engine::inverse(fromD65.rows()), engine::inverse(sRGBToXYZD65()));
  // Dividing by the gains restores the unbalanced values. A red gain of 2 halves the red row and
  // so its sum, which doubles the gain derived from it; the matrix itself does not depend on the
  // gains while they are finite and not zero.
  const RowMatrix3 c = scaledRows({1 / gains.r, 1 / gains.g, 1 / gains.b}, undo);
  // fromXYZToCamera takes C by its rows as columns.
  Matrix3x3 handed;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) handed.columns[i][j] = c[3 * i + j];
  return fromXYZToCamera(handed);
}

bool CameraToSRGB::isFinite() const { return allFinite(matrix.rows()) && gains.isFinite(); }

ChromaticityPoint ChromaticityPoint::fromTemperature(double temperature, double tint) {
  if (!std::isfinite(temperature) || !(temperature > 0) || !std::isfinite(tint)) return {d65x, d65y};
  const auto& table = robertsonTable();
  const double r = 1e6 / temperature;
  // Stays 29 when the search finds nothing, for r of 575 and more. Past 600 f turns negative: 1600
  // K gives r = 625 and f = −1.
  int k = 29;
  if (r < table[1].r) {
    k = 0;
  } else {
    for (int i = 1; i <= 28; ++i)
      if (r < table[i + 1].r) {
        k = i;
        break;
      }
  }
  const RobertsonLine& a = table[k];
  const RobertsonLine& b = table[k + 1];
  const double f = (b.r - r) / (b.r - a.r);
  double u = f * a.u + (1 - f) * b.u;
  double v = f * a.v + (1 - f) * b.v;
  // Slopes become unit directions before they are blended; otherwise a steep line such as −116.45
  // would outweigh its neighbour.
  const double la = std::sqrt(1 + a.t * a.t), lb = std::sqrt(1 + b.t * b.t);
  double du = f / la + (1 - f) / lb;
  double dv = f * a.t / la + (1 - f) * b.t / lb;
  // A blend of two unit vectors is shorter than 1, so it is scaled back to keep the tint's step
  // the same length at every temperature.
  const double length = std::hypot(du, dv);
  du /= length;
  dv /= length;
  // A tint of 30 moves the point 0.01 against the direction, towards smaller u and larger v within
  // the table's range.
  const double offset = tint * (-1.0 / 3000.0);
  u += du * offset;
  v += dv * offset;
  const double denominator = u - 4 * v + 2;
  return {1.5 * u / denominator, v / denominator};
}

// The search and the division by b.r − a.r both rely on r rising strictly from line to line.
const std::array<RobertsonLine, 31>& robertsonTable() {
  static const std::array<RobertsonLine, 31> kTable{{
      {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
      {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
      {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
      {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
      {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
      {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
      {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
      {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
      {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
      {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
      {600, 0.33724, 0.36051, -116.45},
  }};
  return kTable;
}

// Each row sums to a coordinate of the white point, here about (0.9505, 1, 1.0888).
const RowMatrix3& sRGBToXYZD65() {
  static const RowMatrix3 kMatrix{0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                                  0.072175,  0.0193339, 0.119192,  0.9503041};
  return kMatrix;
}

const RowMatrix3& sRGBToXYZD50() {
  static const RowMatrix3 kMatrix{0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141};
  return kMatrix;
}

}  // namespace pelora
