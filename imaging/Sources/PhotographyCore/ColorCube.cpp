#include "PhotographyCore/ColorCube.h"

#include <algorithm>
#include <cmath>

namespace pelora {

bool ColorCube::isValid() const {
  return dimension >= 2 && entries.size() == static_cast<std::size_t>(dimension) * dimension * dimension * 4;
}

ColorCube ColorCube::identity(int n) {
  ColorCube cube{n, {}};
  cube.entries.reserve(static_cast<std::size_t>(n) * n * n * 4);
  const float step = 1.0f / static_cast<float>(n - 1);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) cube.entries.insert(cube.entries.end(), {i * step, j * step, k * step, 1.0f});
  return cube;
}

ColorCube makeToneCurveCube(const std::vector<double>& r, const std::vector<double>& g,
                            const std::vector<double>& b) {
  const std::size_t n = std::min({r.size(), g.size(), b.size()});
  if (n == 0) return ColorCube::identity(2);
  if (n == 1) return makeToneCurveCube({r[0], r[0]}, {g[0], g[0]}, {b[0], b[0]});
  ColorCube cube{static_cast<int>(n), std::vector<float>(n * n * n * 4)};
  float* out = cube.entries.data();
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        *out++ = static_cast<float>(r[i]);
        *out++ = static_cast<float>(g[j]);
        *out++ = static_cast<float>(b[k]);
        *out++ = 1.0f;
      }
  return cube;
}

namespace {
// Cell index and fraction along one axis.
struct Axis {
  int i0;
  float f;
};

Axis locate(float x, int n, bool extrapolate) {
  if (std::isnan(x)) x = 0;
  if (!extrapolate || !std::isfinite(x)) x = std::clamp(x, 0.0f, 1.0f);
  const float t = x * static_cast<float>(n - 1);
  const int i0 = std::clamp(static_cast<int>(std::floor(std::clamp(t, -1.0f, static_cast<float>(n)))), 0, n - 2);
  return {i0, t - static_cast<float>(i0)};
}
}  // namespace

PixelF sampleColorCube(const ColorCube& cube, const PixelF& c, bool extrapolate) {
  const int n = cube.dimension;
  const Axis ar = locate(c.r, n, extrapolate), ag = locate(c.g, n, extrapolate), ab = locate(c.b, n, extrapolate);
  const std::size_t sr = 4, sg = 4 * static_cast<std::size_t>(n), sb = sg * static_cast<std::size_t>(n);
  const float* base = cube.entries.data() + ar.i0 * sr + ag.i0 * sg + ab.i0 * sb;
  PixelF out;
  for (int ch = 0; ch < 4; ++ch) {
    const float* p = base + ch;
    const float c00 = p[0] + (p[sr] - p[0]) * ar.f;
    const float c10 = p[sg] + (p[sg + sr] - p[sg]) * ar.f;
    const float c01 = p[sb] + (p[sb + sr] - p[sb]) * ar.f;
    const float c11 = p[sb + sg] + (p[sb + sg + sr] - p[sb + sg]) * ar.f;
    const float c0 = c00 + (c10 - c00) * ag.f;
    const float c1 = c01 + (c11 - c01) * ag.f;
    component(out, ch) = c0 + (c1 - c0) * ab.f;
  }
  out.a *= c.a;
  return out;
}

void applyColorCubePixels(const ColorCube& cube, bool extrapolate, const ColourRow& row) {
  for (std::size_t i = 0; i < row.count; ++i) row.set(i, sampleColorCube(cube, row.pixel(i), extrapolate));
}

}  // namespace pelora
