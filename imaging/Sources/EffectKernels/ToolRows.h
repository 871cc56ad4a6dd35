// The composites of the glow tools and of the sharpen tool over planar rows
// (see Glow.h and Sharpen.h for their arithmetic), vectorised with Highway
// and dispatched at run time. Each lane runs the per-pixel operations in
// their order, without fused multiply-adds, so a row gets the bits of the
// plain loop, whatever the target and wherever a pixel falls in the row.
#pragma once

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

}  // namespace pelora::toolrows
