/*
 * Builds colour lookup tables and samples them, one colour at a time or through a function
 * prepared for whole rows. Preparation inspects a table once: separable tables become three
 * curves, and other valid ones go to colorCubeRow. Both sampleColorCube and the curve path find
 * their cell with locate, so they treat range ends, NaN and infinities alike. Prepared functions
 * own their data and can outlive the table they were made from.
 */
#include "PhotographyCore/ColorCube.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace pelora {

bool ColorCube::isValid() const {
  // The first test also rejects negative dimensions before the cast could turn them into huge
  // counts.
  return dimension >= 2 && entries.size() == static_cast<std::size_t>(dimension) * dimension * dimension * 4;
}

ColorCube ColorCube::identity(int n) {
  ColorCube cube{n, {}};
  cube.entries.reserve(static_cast<std::size_t>(n) * n * n * 4);
  // Needs n of at least 2, since n = 1 would divide by zero; n = 3 gives levels 0, 0.5 and 1.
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
  // Doubling the sample makes a flat curve of two, so the recursion goes only one level deep.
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

inline Axis locate(float x, int n, bool extrapolate) {
  const float last = static_cast<float>(n - 1);
  float t = x * last;
  // Must precede the comparisons and the cast: NaN fails every comparison, and converting it to
  // int is undefined.
  if (!(t == t)) t = 0;  // NaN
  // With extrapolation, only infinite or near-overflow positions are clamped; others keep a t
  // outside the table.
  if (!extrapolate || !(std::abs(t) <= 3.0e38f)) t = t < 0 ? 0 : (t > last ? last : t);
  int i0 = t <= 0 ? 0 : static_cast<int>(t < last ? t : last);
  // The cell stops at n - 2 so that its upper neighbour exists. With n = 5, x = 1 gives cell 3 and
  // fraction 1; extrapolating x = 1.25 gives cell 3 and fraction 2, which extends the last slope.
  if (i0 > n - 2) i0 = n - 2;
  return {i0, t - static_cast<float>(i0)};
}
}  // namespace

PixelF sampleColorCube(const ColorCube& cube, const PixelF& c, bool extrapolate) {
  const int n = cube.dimension;
  const Axis ar = locate(c.r, n, extrapolate), ag = locate(c.g, n, extrapolate), ab = locate(c.b, n, extrapolate);
  // Distances in floats to the next red, green and blue sample: 4, 12 and 36 for n = 3.
  const std::size_t sr = 4, sg = 4 * static_cast<std::size_t>(n), sb = sg * static_cast<std::size_t>(n);
  const float* base = cube.entries.data() + ar.i0 * sr + ag.i0 * sg + ab.i0 * sb;
  PixelF out;
  for (int ch = 0; ch < 4; ++ch) {
    const float* p = base + ch;
    // Four interpolations along red, then two along green and one along blue. In c10 and its
    // siblings the first digit is the green side, the second the blue side.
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

namespace {
// A cube whose red output depends on the red input alone (and so on) with
// alpha 1 everywhere: trilinear interpolation then reduces exactly to three
// one-dimensional interpolations. Tone curves are built this way.
bool isSeparable(const ColorCube& cube, std::vector<float>& curves) {
  const std::size_t n = static_cast<std::size_t>(cube.dimension);
  curves.assign(3 * n, 0);
  const float* e = cube.entries.data();
  // Reads candidate curves along the three edges that leave entry 0; the loop below then checks
  // every entry against them.
  for (std::size_t i = 0; i < n; ++i) {
    curves[i] = e[i * 4];
    curves[n + i] = e[i * n * 4 + 1];
    curves[2 * n + i] = e[i * n * n * 4 + 2];
  }
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i, e += 4)
        if (e[0] != curves[i] || e[1] != curves[n + j] || e[2] != curves[2 * n + k] || e[3] != 1) return false;
  return true;
}

// Works in place on one colour plane and needs n of at least 2, because it reads the sample after
// the cell.
void applyCurve(const float* curve, int n, bool extrapolate, float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Axis axis = locate(values[i], n, extrapolate);
    const float lo = curve[axis.i0], hi = curve[axis.i0 + 1];
    values[i] = lo + (hi - lo) * axis.f;
  }
}
}  // namespace

ColorCubeRowFunction prepareColorCube(ColorCube cube, bool extrapolate) {
  if (!cube.isValid()) return [](const ColourRow&) {};
  std::vector<float> curves;
  if (isSeparable(cube, curves)) return prepareToneCurves(std::move(curves), cube.dimension, extrapolate);
  bool opaque = true;
  // Settled once for the whole table, so no row has to check it again.
  for (std::size_t i = 3; i < cube.entries.size(); i += 4) opaque = opaque && cube.entries[i] == 1;
  // std::function copies what it captures; the shared pointer lets those copies use one table. The
  // moved-from cube must not be read after this.
  auto shared = std::make_shared<const ColorCube>(std::move(cube));
  return [shared, extrapolate, opaque](const ColourRow& row) { colorCubeRow(*shared, extrapolate, opaque, row); };
}

ColorCubeRowFunction prepareToneCurves(std::vector<float> curves, int n, bool extrapolate) {
  if (n < 2 || curves.size() != 3 * static_cast<std::size_t>(n)) return [](const ColourRow&) {};
  auto shared = std::make_shared<const std::vector<float>>(std::move(curves));
  // Alpha is not touched, which matches a table whose alpha is 1 throughout.
  return [shared, n, extrapolate](const ColourRow& row) {
    const float* c = shared->data();
    applyCurve(c, n, extrapolate, row.r, row.count);
    applyCurve(c + n, n, extrapolate, row.g, row.count);
    applyCurve(c + 2 * n, n, extrapolate, row.b, row.count);
  };
}

// Copies and inspects the table on each call; for many rows, call prepareColorCube once and keep
// its result.
void applyColorCubePixels(const ColorCube& cube, bool extrapolate, const ColourRow& row) {
  prepareColorCube(cube, extrapolate)(row);
}

}  // namespace pelora
