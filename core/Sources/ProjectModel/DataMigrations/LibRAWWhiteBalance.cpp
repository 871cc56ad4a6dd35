/*
 * Turns a LibRaw temperature and tint into kelvin in two stages: the pair becomes a chromaticity
 * through the camera's matrix, and the chromaticity is then placed between two neighbouring
 * isotemperature lines. `kelvinFromLibRAW` joins the stages and guards them, because the stages
 * themselves let a zero divisor run on as infinity or NaN. The tables are constant, so a result
 * depends on nothing but the arguments.
 */
#include "ProjectModel/DataMigrations/LibRAWWhiteBalance.h"

#include <cmath>

namespace pelora {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Each row sums to the white's X, Y or Z: linear sRGB (1, 1, 1) gives about (0.95047, 1, 1.08883).
const Matrix& srgbToXYZD65Matrix() {
  static const Matrix matrix{{{0.4124564, 0.3575761, 0.1804375},
                              {0.2126729, 0.7151522, 0.072175},
                              {0.0193339, 0.119192, 0.9503041}}};
  return matrix;
}

std::array<double, 3> times(const Matrix& m, const std::array<double, 3>& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Row i of the camera matrix is (s[4i], s[4i+1], s[4i+2]); the fourth
// number of each group is not used.
Matrix cameraMatrix(const ColorMatrix& matrix) {
  Matrix out{};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      // Row 2, column 1 reads entry 9. Entries beyond a short storage count as 0, so a wholly
      // absent row makes the determinant 0 and the conversion is refused.
      std::size_t index = static_cast<std::size_t>(4 * row + column);
      out[row][column] = index < matrix.storage.size() ? matrix.storage[index] : 0.0;
    }
  return out;
}

// Expansion along the first row. The value serves only as a test for invertibility; no inverse is
// computed.
double determinant(const Matrix& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

// The order by ascending mired matters: the search in `kelvinTemperatureAndTint` walks the lines
// by index and interpolates between neighbours.
const std::array<IsotemperatureLine, 31>& robertsonIsotemperatureLines() {
  static const std::array<IsotemperatureLine, 31> lines{{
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
  return lines;
}

Chromaticity libRAWWhiteChromaticity(double temperature, double tint, const LibRAWRenderingMetadata& metadata) {
  // The multipliers are (2^(T+t)·r/g, 1, 2^(t−T)·b/g); dividing the D65
  // gains by them, scaled by 1/g, leaves the pair alone.
  const std::array<double, 3> camera{std::exp2(-(temperature + tint)), 1.0, std::exp2(temperature - tint)};
  // For (0, 0) the camera white is (1, 1, 1); with an identity camera matrix the result is about x
  // = 0.3127, y = 0.3290.
  const auto xyz = times(srgbToXYZD65Matrix(), times(cameraMatrix(metadata.nativeToSRGBMatrix), camera));
  const double sum = xyz[0] + xyz[1] + xyz[2];
  return {xyz[0] / sum, xyz[1] / sum};
}

KelvinTemperatureAndTint kelvinTemperatureAndTint(double x, double y) {
  const auto& lines = robertsonIsotemperatureLines();
  // CIE 1960 (u, v) from (x, y): x = 0.3127, y = 0.3290 gives u ≈ 0.1978, v ≈ 0.3122.
  const double denominator = 1.5 - x + 6 * y;
  const double u = 2 * x / denominator;
  const double v = 3 * y / denominator;

  double lastDt = 0, lastDu = 0, lastDv = 0;
  double dt = 0, du = 0, dv = 0;
  std::size_t i = 1;
  for (; i <= 30; ++i) {
    const auto& line = lines[i];
    const double length = std::sqrt(1 + line.slope * line.slope);
    du = 1 / length;
    dv = line.slope / length;
    const double uu = u - line.u;
    const double vv = v - line.v;
    // Signed distance of the point from line i, positive until the line is reached or passed. For
    // the point above it is about 0.0014 at 150 mired and −0.0080 at 175, so the search stops
    // there with i = 13.
    dt = vv * du - uu * dv;
    if (dt <= 0 || i == 30) break;
    lastDt = dt;
    lastDu = du;
    lastDv = dv;
  }
  // Still positive at the last line means the point lies beyond the table; zero makes f 0 and
  // holds the temperature at 1e6/600, about 1667 K.
  if (dt > 0) dt = 0;
  dt = -dt;
  // f is the weight of the previous line: 0.0080 / (0.0014 + 0.0080) ≈ 0.85, hence 153.8 mired,
  // about 6500 K. At i = 1 there is no earlier distance, and the quotient would select the 0 mired
  // line and divide by zero below; f = 0 caps the result at 100 000 K.
  const double f = i == 1 ? 0.0 : dt / (lastDt + dt);
  const auto& line = lines[i];
  const auto& previous = lines[i - 1];

  KelvinTemperatureAndTint out;
  out.temperature = 1e6 / (previous.mired * f + line.mired * (1 - f));
  const double uu = u - (previous.u * f + line.u * (1 - f));
  const double vv = v - (previous.v * f + line.v * (1 - f));
  du = du * (1 - f) + lastDu * f;
  dv = dv * (1 - f) + lastDv * f;
  // A blend of two unit vectors is shorter than 1 unless they agree, so it is normalised again
  // before the offset is projected on it. An offset of 0.001 along this direction gives a tint of
  // −3.
  const double length = std::sqrt(du * du + dv * dv);
  du /= length;
  dv /= length;
  out.tint = -3000 * (uu * du + vv * dv);
  return out;
}

std::optional<KelvinTemperatureAndTint> kelvinFromLibRAW(double temperature, double tint,
                                                         const LibRAWRenderingMetadata& metadata) {
  const auto& gains = metadata.d65WhiteBalanceGains;
  // The gains take no part in the arithmetic below, so a zero one has to be refused here.
  if (gains.red == 0 || gains.green1 == 0 || gains.blue == 0) return std::nullopt;
  const double det = determinant(cameraMatrix(metadata.nativeToSRGBMatrix));
  if (!std::isfinite(det) || det == 0) return std::nullopt;
  Chromaticity white = libRAWWhiteChromaticity(temperature, tint, metadata);
  // A zero X + Y + Z shows up here as infinity or NaN, before the line search compares it.
  if (!std::isfinite(white.x) || !std::isfinite(white.y)) return std::nullopt;
  KelvinTemperatureAndTint out = kelvinTemperatureAndTint(white.x, white.y);
  if (!std::isfinite(out.temperature) || !std::isfinite(out.tint)) return std::nullopt;
  return out;
}

}  // namespace pelora
