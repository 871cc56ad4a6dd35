// The grain composite over planar rows, vectorised with Highway and
// dispatched at run time (see Grain.h for its arithmetic). Each lane is
// computed as the per-pixel loop computes it, in the same order of
// operations (a multiply and an add may be fused), so a pixel's result does
// not depend on its neighbours.
#pragma once

#include "ImageEngine/Kernel.h"

namespace pelora::grainrows {

struct Composite {
  const float* envelope;  // kSteps + 2 values: m at Y = i / kSteps, the last repeated
  int steps;
  float gains[3];  // 0.1 · G_base · G_c
  float colorGrain;  // κ clamped to 0…1
};

// out from the base image x and the texture n (premultiplied rows).
void composite(const Composite& c, const PlanarRow& x, const PlanarRow& n, const PlanarRow& out);

}  // namespace pelora::grainrows
