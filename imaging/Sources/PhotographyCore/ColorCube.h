// Three-dimensional colour lookup tables (colour cubes) and tone curves.
//
// Cube layout: dimension³ entries of four floats (red, green, blue, alpha),
// red index fastest, then green, then blue. Sampling is trilinear, as the
// colour-cube filters of image engines do. Without extrapolation every input
// channel is clamped to 0...1 first; with it, values outside the domain
// continue the slope of the outermost cells. A NaN input channel samples as
// 0 and an infinite one as its end of the domain, so lookups never produce
// NaN from a finite table.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "PhotographyCore/PixelF.h"

namespace pelora {

struct ColorCube {
  int dimension = 0;
  std::vector<float> entries;  // dimension³ × 4 floats

  // At least 2 samples per axis and the matching number of floats.
  bool isValid() const;
  // The identity table of a dimension (≥ 2).
  static ColorCube identity(int dimension);
  bool operator==(const ColorCube&) const = default;
};

// The cube of three per-channel curves: entry (i, j, k) is (r[i], g[j], b[k], 1).
// n is the length of the shortest list, so short green or blue lists never
// read past their end. With fewer than 2 samples a curve cannot be
// interpolated: no samples gives the identity table of dimension 2, one sample
// a table whose channels hold that one level everywhere.
ColorCube makeToneCurveCube(const std::vector<double>& r, const std::vector<double>& g,
                            const std::vector<double>& b);

// Trilinear lookup of one unpremultiplied colour; alpha is the input's alpha
// times the table's alpha.
PixelF sampleColorCube(const ColorCube& cube, const PixelF& colour, bool extrapolate);
// The row function of a table, prepared once: tables that are separable per
// channel (tone curves) take an exact one-dimensional path. An invalid table
// leaves rows unchanged.
using ColorCubeRowFunction = std::function<void(const ColourRow&)>;
ColorCubeRowFunction prepareColorCube(ColorCube cube, bool extrapolate);
// That exact one-dimensional path on its own: `curves` holds the red, then
// the green, then the blue curve, n ≥ 2 samples each, sampled as the cube
// of those curves would be (makeToneCurveCube), without building it.
ColorCubeRowFunction prepareToneCurves(std::vector<float> curves, int n, bool extrapolate);
void applyColorCubePixels(const ColorCube& cube, bool extrapolate, const ColourRow& row);
// sampleColorCube of every pixel of `row`, bit for bit, on SIMD vectors: the
// cells of a vector's pixels found at once, each pixel's four channels
// interpolated in one vector of four (two pixels to a vector of eight where
// the target has them), the results read back into the planes a vector at a
// time. With `opaque` (every entry's alpha is 1) alpha is left alone. The
// cube must be valid.
void colorCubeRow(const ColorCube& cube, bool extrapolate, bool opaque, const ColourRow& row);

}  // namespace pelora
