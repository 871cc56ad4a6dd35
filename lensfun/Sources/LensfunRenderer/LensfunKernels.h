// The Lensfun corrections as general kernels of the image engine.
//
// Coordinates. For an image of W × H pixels, a point (u, v) measured from
// the top-left corner in pixels (pixel centres at +0.5) has the normalised
// position n = ((u − W/2) / h, (v − H/2) / h), h = min(W, H) / 2: origin at
// the centre, the shorter half-side 1, y down. The engine's rows run
// bottom-up; the kernels convert at their edges.
//
// "lensfunCorrection" (geometric) takes each output pixel's value from the
// source point that the lens imaged it at (inverse mapping through the
// forward models, as Lensfun corrects):
//   q = n / s                                   (zoom by the scaling factor s)
//   d = D(q), with ρ = |q|:
//     poly3   q (1 − k1 + k1 ρ²)
//     poly5   q (1 + k1 ρ² + k2 ρ⁴)
//     ptlens  q (a ρ³ + b ρ² + c ρ + 1 − a − b − c)
//     acm     R = 1 + k1 ρ² + k2 ρ⁴ + k3 ρ⁶ + 2 (k4 y + k5 x),
//             (x R + k5 ρ², y R + k4 ρ²)
//     none    q
//   per channel, with ρ = |d| (green and alpha take d itself):
//     linear  d k                        (k = kr for red, kb for blue)
//     poly3   d (b ρ² + c ρ + v)          (red: vr, cr, br; blue: vb, cb, bb)
//     acm     coefficients interleaved red/blue (even/odd entries):
//             (α0, α1, α2, α3, α4, α5) → R = 1 + α1 ρ² + α2 ρ⁴ + α3 ρ⁶ + 2 (α4 y + α5 x),
//             α0 (x R + α5 ρ², y R + α4 ρ²)
//     none    d
// The source lies at the pixel plus h (p − n), so neutral coefficients
// (k1 = 0, k = 1, v = 1, s = 1, models none) read every pixel exactly.
// Sampling is bilinear, clamped to the image's edge pixels. The ACM models
// use the same normalised coordinates as the others (the parameters carry no
// focal length in pixels).
//
// "applyVignetting" divides colour by the gain of Lensfun's pa model,
// g = 1 + k1 r² + k2 r⁴ + k3 r⁶, where r is the distance from the centre
// with r = 1 at half the diagonal (unlike the geometric coordinates). Alpha
// is kept; zeros give g = 1 exactly; a gain that is not positive leaves the
// pixel as it is. The kernel is not told the model: ACM vignetting
// coefficients are applied by the same formula.
#pragma once

#include <cstdint>

#include "ImageEngine/Kernel.h"
#include "LensfunRenderer/LensfunRenderParameters.h"

namespace pelora {

namespace LensfunKernels {
// Registers "lensfunCorrection" and "applyVignetting" in the engine's
// registry (once).
void registerAll();
// The geometric kernel's arguments: 8 distortion, 12 TCA and 3 vignetting
// coefficients, the scaling factor and the three model ordinals, as one
// vector; then W and H.
KernelArguments geometricArguments(const LensfunRenderParameters& parameters, std::int64_t width,
                                   std::int64_t height);
// The vignetting kernel's: the 3 coefficients, then W and H.
KernelArguments vignettingArguments(const LensfunRenderParameters& parameters, std::int64_t width,
                                    std::int64_t height);
}  // namespace LensfunKernels

}  // namespace pelora
