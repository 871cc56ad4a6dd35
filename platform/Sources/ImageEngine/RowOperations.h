// Vectorised building blocks for kernel rows, dispatched at run time to the
// widest SIMD unit of the machine (Highway). Kernels written from these run
// at memory speed without SIMD code of their own. Every function takes a
// padded row (see Kernel.h) or a plane of `count` floats, 64-byte aligned,
// with `count` a multiple of kRowPadding.
#pragma once

#include <array>
#include <cstddef>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Kernel.h"

namespace pelora::rows {

// (r, g, b) ← m · (r, g, b), m row-major.
void applyMatrix3(const PlanarRow& row, const std::array<float, 9>& m);
// Core Image's colour matrix: each of r, g, b, a becomes the dot product of
// its four weights (m[4i…4i+3]) with (r, g, b, a), plus bias m[16+i].
void applyColorMatrix(const PlanarRow& row, const std::array<float, 20>& m);
// The colour matrix when its alpha row and column are the identity:
// r, g, b as above (the same operations in the same order), alpha untouched;
// `diagonal` when the colour cross terms are 0 as well.
void applyColorMatrix3(const PlanarRow& row, const std::array<float, 20>& m);
void applyColorMatrixDiagonal(const PlanarRow& row, const std::array<float, 20>& m);
// Decodes (to linear) or encodes (from linear) with a transfer curve,
// mirrored for negative values; NaN stays NaN.
void decodeTransfer(TransferFunction function, float gamma, float* values, std::size_t count);
void encodeTransfer(TransferFunction function, float gamma, float* values, std::size_t count);
// sign(x)·|x|^exponent (0^0 = 1; 0 to a negative power is infinite).
void signedPower(float* values, std::size_t count, float exponent);
// Each value clamped to lo…hi; NaN becomes lo.
void clamp(float* values, std::size_t count, float lo, float hi);
// values · factor + offset.
void scaleAndOffset(float* values, std::size_t count, float factor, float offset);

// Interleaved premultiplied RGBA ↔ planar rows. Here `row.count` need not be
// padded: exactly `row.count` pixels are read and written.
void deinterleave(const float* rgba, const PlanarRow& row);
void interleave(const PlanarRow& row, float* rgba);
// The same with unpremultiplying on the way in (alpha 0 gives 0 colour) and
// premultiplying on the way out.
void unpremultiplyToPlanar(const float* rgba, const PlanarRow& row);
void premultiplyFromPlanar(const PlanarRow& row, float* rgba);
// Planar colour multiplied by alpha in place, as premultiplyFromPlanar
// multiplies it (exactly `row.count` pixels).
void premultiply(const PlanarRow& row);

}  // namespace pelora::rows
