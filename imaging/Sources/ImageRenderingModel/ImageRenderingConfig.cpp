/*
 * Converts white balance between a temperature with tint and colour values, and picks the size and
 * orientation an input reads. `make` turns the as-shot gains into a chromaticity, from which
 * `temperatureAndTint` gets the defaults; `whiteBalanceGains` later runs that chain backwards for
 * a chosen temperature and tint. Both go through the same matrix and gains, so a change to one
 * direction needs its counterpart in the other.
 */
#include "ImageRenderingModel/ImageRenderingConfig.h"

#include <algorithm>
#include <cmath>

#include "ImageEngine/ColorMath.h"

namespace pelora {

namespace {

std::array<double, 3> times(const RowMatrix3& m, const std::array<double, 3>& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

double ratioOrOne(double value) { return std::isfinite(value) && value > 0 ? value : 1; }

}  // namespace

KelvinAndTint temperatureAndTint(const ChromaticityPoint& chromaticity) {
  const auto& table = robertsonTable();
  const double x = chromaticity.x, y = chromaticity.y;
  const double u = 2 * x / (1.5 - x + 6 * y);
  const double v = 3 * y / (1.5 - x + 6 * y);
  double lastDt = 0, lastDu = 0, lastDv = 0;
  for (int i = 1; i <= 30; ++i) {
    const double length = std::sqrt(1 + table[i].t * table[i].t);
    double du = 1 / length, dv = table[i].t / length;
    double dt = -(u - table[i].u) * dv + (v - table[i].v) * du;
    // For finite input lastDt is positive from the second line on, so the division below has a
    // positive divisor; on the first line it is still 0, hence the fixed f. With lastDt 3 and dt
    // -1, f is 1 / (3 + 1) = 0.25 and line i weighs three quarters.
    if (dt <= 0 || i == 30) {
      dt = -std::min(dt, 0.0);
      const double f = i == 1 ? 0 : dt / (lastDt + dt);
      const double temperature = 1e6 / (table[i - 1].r * f + table[i].r * (1 - f));
      const double bu = table[i - 1].u * f + table[i].u * (1 - f);
      const double bv = table[i - 1].v * f + table[i].v * (1 - f);
      du = lastDu * f + du * (1 - f);
      dv = lastDv * f + dv * (1 - f);
      // A mix of two unit vectors is shorter than 1 and would shrink the tint unless rescaled.
      const double norm = std::hypot(du, dv);
      du /= norm;
      dv /= norm;
      return {temperature, ((u - bu) * du + (v - bv) * dv) * -3000};
    }
    lastDt = dt;
    lastDu = du;
    lastDv = dv;
  }
  return {};  // not reached: line 30 always stops
}

std::array<double, 3> whitePointXYZ(double temperature, double tint) {
  const auto p = ChromaticityPoint::fromTemperature(temperature, tint);
  return {p.x / p.y, 1, (1 - p.x - p.y) / p.y};
}

LibRAWRenderingConfig LibRAWRenderingConfig::make(PixelSize orientedNativeSize, ImageOrientation orientation,
                                                  double exposure, const RGBGains& a, CameraToSRGB transformForWhiteBalance,
                                                  CameraToSRGB cameraToSRGB) {
  const RGBGains& t = transformForWhiteBalance.gains;
  // With T = (2, 1, 1.5) and A = (1, 1, 3), k is (2, 1, 0.5). The green entry comes out as 1
  // whatever the gains.
  const std::array<double, 3> k{ratioOrOne((t.r / t.g) / (a.r / a.g)), ratioOrOne((t.g / t.g) / (a.g / a.g)),
                                ratioOrOne((t.b / t.g) / (a.b / a.g))};
  const auto rgb = times(transformForWhiteBalance.matrix.rows(), k);
  const auto xyz = times(sRGBToXYZD50(), rgb);
  const double xr = xyz[0] / xyz[1], zr = xyz[2] / xyz[1];
  const double sum = xr + 1 + zr;
  const auto defaults = temperatureAndTint({xr / sum, 1 / sum});
  // `t` refers into `transformForWhiteBalance`, so its last use has to come before this move.
  return {orientedNativeSize, orientation,        exposure, defaults.temperature,
          defaults.tint,      std::move(transformForWhiteBalance), std::move(cameraToSRGB)};
}

RGBGains LibRAWRenderingConfig::whiteBalanceGains(double temperature, double tint) const {
  const auto w = whitePointXYZ(temperature, tint);
  const auto s = times(engine::inverse(sRGBToXYZD50()), w);
  // For the default temperature and tint of the example in `make`, c is proportional to (2, 1,
  // 0.5), so q becomes (1, 1, 3): the as-shot gains again, up to the table's interpolation.
  auto c = times(engine::inverse(transformForWhiteBalance.matrix.rows()), s);
  const double m = std::max({c[0], c[1], c[2]});
  if (m > 0) {
    // The floor is relative to the largest channel: c = (2, 1, -0.5) has m = 2, so blue becomes
    // 0.001 * 2 = 0.002 and not a negative divisor further down.
    for (double& component : c) component = std::max(component / m, 0.001) * m;
  } else {
    for (double& component : c) component = std::max(component, 0.001);
  }
  std::array<double, 3> n{1, 1, 1};
  if (c[1] != 0) n = {std::min(c[0] / c[1], 20.0), 1, std::min(c[2] / c[1], 20.0)};
  const RGBGains& t = transformForWhiteBalance.gains;
  const std::array<double, 3> q{t.r / n[0], t.g / n[1], t.b / n[2]};
  if (q[0] == 0 && q[1] == 1) return {1, 1, 1};
  return {q[0] / q[1], 1, q[2] / q[1]};
}

std::optional<PixelSize> ImageRenderingConfig::orientedNativeSize(const PipelineInputType& input) const {
  return orientedNativeSizeOfPart(*this, input);
}

std::optional<ImageOrientation> ImageRenderingConfig::orientation(const PipelineInputType& input) const {
  if (const auto open = input.asOpenDomain()) {
    if (*open == OpenDomainInputType::usingCIRAW) {
      if (ciRAW) return ciRAW->orientation;
    } else if (libRAW) {
      return libRAW->orientation;
    }
    return std::nullopt;
  }
  // Answered even without a `ciImage` part, whereas the size is then nothing.
  return ImageOrientation::up;
}

}  // namespace pelora
