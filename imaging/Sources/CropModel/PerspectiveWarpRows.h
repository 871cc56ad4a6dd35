// One output row of the perspective-warp kernel: for each pixel the source
// point of its centre and the bilinear sample there, clear where the point
// lies outside the photo or beyond the warp's horizon. Vectorised per SIMD
// target with exactly rounded operations only, so every target gives the
// values of the scalar formula:
//   qx = ((x + 0.5 − E.x) − W/2) / fit / scale + offset.x   (per column)
//   qy = ((H − (y + 0.5 − E.y)) − H/2) / fit / scale + offset.y
//   (X, Y, Z) = homography · (qx, qy, 1), each row summed left to right
//   source = ((X/Z)·fit + W/2 + E.x, H − ((Y/Z)·fit + H/2) + E.y)
//   colour = bilinear(source − 0.5), lerps in x then in y
#pragma once

#include <array>
#include <cstdint>

#include "ImageEngine/Kernel.h"

namespace pelora {

struct WarpRowGeometry {
  std::array<double, 9> homography;  // by rows
  double width = 0, height = 0, fit = 1, extentX = 0, extentY = 0;
};

// Writes `count` RGBA pixels at `target` for the columns whose normalised x
// are `columns[0...count)`, in the row of normalised y `qy`.
void warpRow(const WarpRowGeometry& geometry, const double* columns, std::int64_t count, double qy,
             const ConstTileView& input, float* target);

}  // namespace pelora
