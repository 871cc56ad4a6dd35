// The per-pixel work of both grading kernels ("ciraw_grading" and
// "libraw_grading", see RAWGrading.h), as one pass over planar rows: the
// gains and highlight step, the 3×3 matrix, exposure and saturation, each
// skipped when its settings say so.
//
// The rows run on SIMD vectors (Highway, chosen at run time for the CPU).
// Every step uses only single-precision multiplies, adds, subtractions,
// divisions, comparisons and selections, in the order the scalar maths
// writes them (left to right, no fused multiply-adds: this code is built
// with -ffp-contract=off), and max/min select as std::max/std::min do
// (the first argument on ties and NaN). So each value equals the scalar
// per-pixel maths bit for bit on every target; the tests check this
// against a scalar reference, including zeros, negatives, clipped and
// large values and NaN.
#pragma once

#include <array>
#include <cstddef>

namespace pelora::raw_grading {

// What one grading pass does; made once per kernel application.
struct RowSettings {
  // Highlight handling: 0 nothing, 1 clip, 2 fixClip (other values: nothing).
  int mode = 0;
  // Per-channel gains g, applied when `applyGains` (fixClip always applies
  // them to the values it repairs; g = 1 is exact either way).
  bool applyGains = false;
  std::array<float, 3> gains{1, 1, 1};
  // w = min(g), the clip level of the clip mode.
  float white = 1;
  // The highlight balance H of fixClip.
  std::array<float, 3> balance{1, 1, 1};
  // Row-major 3×3 matrix, applied when `applyMatrix`.
  bool applyMatrix = false;
  std::array<float, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // c · gain when `exposes`; then Y + s · (c − Y) when `saturates`, with Y
  // the Rec. 709 luminance 0.2126 r + 0.7152 g + 0.0722 b.
  bool exposes = false;
  float exposureGain = 1;
  bool saturates = false;
  float saturation = 1;
};

// Grades `count` pixels of three planes in place (any count; the planes
// must not overlap).
void gradeRows(const RowSettings& settings, float* r, float* g, float* b, std::size_t count);

}  // namespace pelora::raw_grading
