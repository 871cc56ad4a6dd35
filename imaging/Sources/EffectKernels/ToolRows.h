// The composites of the glow tools and of the sharpen tool over planar rows
// (see Glow.h and Sharpen.h for their arithmetic), the circular vignette's
// weights (Vignette.h) and the grain generator's pixels (Grain.h),
// vectorised with Highway and dispatched at run time. Each lane runs the per-pixel operations in
// their order, without fused multiply-adds, so a row gets the bits of the
// plain loop, whatever the target and wherever a pixel falls in the row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImageEngine/Kernel.h"

namespace pelora::toolrows {

// out_c = x_c + s_c · (g_c − x_c); alpha is x's.
void diffusion(const float strengths[3], const PlanarRow& x, const PlanarRow& glow, const PlanarRow& out);
// d = 0.2126·(g_r − x_r) + 0.7152·(g_g − x_g) + 0.0722·(g_b − x_b), 0 where
// negative when `clip`; out_c = x_c + s_c · d; alpha is x's.
void halation(const float strengths[3], bool clip, const PlanarRow& x, const PlanarRow& glow, const PlanarRow& out);
// Per channel, with d = x − b and m = |d|: x + p·d·m / (m + o) where
// m + o > 0, else x; alpha is x's.
void sharpen(float power, float threshold, const PlanarRow& blurred, const PlanarRow& x, const PlanarRow& out);

// The circular vignette's weight of pixel centres, as its kernel computes
// each (in doubles, then the table in floats): with
//   dx = (x + 0.5 − centreX)·inverseUnit, u = |R·(dx, dy)|,
//   q = u − corner, d = min(max(q_x, q_y), 0) + √(o_x²·w_x + o_y²·w_y) − ρ
//   (o = q where positive, else 0),
// k = the table at d: t = (d − low)·scale clamped to 0…steps (NaN to 0),
// values[⌊t⌋] + (values[⌊t⌋ + 1] − values[⌊t⌋])·(t − ⌊t⌋).
struct VignetteCircle {
  double centreX = 0, inverseUnit = 1, cosR = 1, sinR = 0;
  double cornerX = 0, cornerY = 0, weightX = 1, weightY = 1, rho = 0;
  const float* values = nullptr;  // steps + 2 of them
  double low = 0, scale = 0;
  int steps = 0;
};
// k for the pixels x, x + 1, …, x + count − 1 of the row whose dy is given.
void vignetteWeights(const VignetteCircle& c, double dy, std::int64_t x, std::size_t count, float* k);

// One row of the grain generator's pixels, as interleaved RGBA: pixel i of
// channel c blends the lattice values of the rows below (`low`) and above
// (`high`) at cells n = cells[i] and n + 1 (channel c's values start at
// c · stride), bottom = low[n] + (low[n + 1] − low[n])·eased[i] and the same
// for top, then bottom + (top − bottom)·sy rounded to the nearest half float
// (ties to even; below 2⁻¹⁴ in steps of 2⁻²⁴); alpha 1.
void grainRow(const float* low, const float* high, std::size_t stride, const std::int32_t* cells, const float* eased,
              float sy, float* rgba, std::size_t count);

}  // namespace pelora::toolrows
