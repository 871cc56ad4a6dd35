// SIMD rows of display matching by a profile's matrix and curves, compiled
// once per SIMD target and chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelora {

// Matches `count` opaque RGBA8 pixels in place: each channel decoded by
// `decode` (256 linear values), the 3×3 `matrix` (row-major) applied,
// clamped to 0…1 and encoded by `encode` (three planes of `steps` + 1
// values, indexed by the linear value × `steps`, rounded). Alpha is kept.
void matchOpaqueRGBA8(std::uint8_t* pixels, std::size_t count, const float* decode, const float* matrix,
                      const std::int32_t* encode, int steps);

// Matches `count` planar pixels of a render's last step in place: each
// channel clamped to 0…1 (NaN to 0), the 3×3 `matrix` (row-major) applied,
// clamped to 0…1 again, and encoded by `encode` (three planes of `steps` + 1
// values, indexed by the square root of the value × `steps`, rounded).
void encodeDisplayRow(float* r, float* g, float* b, std::size_t count, const float* matrix, const float* encode,
                      int steps);

// The same through a grid instead: each channel clamped to 0…1 (NaN to 0),
// its square root s taken, and the three interpolated (tetrahedral) in
// `grid`, `points`³ nodes of four floats (the three results and one unused)
// at s = 0, 1/(points − 1), …, 1, red slowest.
void encodeDisplayRowByGrid(float* r, float* g, float* b, std::size_t count, const float* grid, int points);

}  // namespace pelora
