// The border tool: a photographic border drawn inside the image's frame.
//
// Kernel "border" (1:1 general kernel: it needs the pixel position; inputs
// and output premultiplied), arguments in order: the image, (W, H),
// exposure E, temperature T, tint t, blur b, thickness k, radius r,
// aspectRatio a. With S = min(W, H) and p the pixel centre (origin at the
// extent's lower-left corner):
//   colour  C = 2^E · (2^(T + t), 1, 2^(t − T)), opaque;
//   margin  m = k · S / 2; the free area is the frame inset by m;
//   window  the largest rectangle of aspect a (long side along the image's
//           long side; a < 1 is read as 1/a) centred in the free area, with
//           corner radius ρ = r · (its short side) / 2 (r clamped to 0…1);
//   d       the signed distance from p to the window's rounded outline
//           (negative inside);
//   w       = clamp(0.5 − d / f, 0, 1), f = max(1, b · S / 20) pixels;
//   out     = image · w + C · (1 − w).
// k ≤ 0 draws no border: the output is the input, exactly.
#pragma once

#include "EffectKernels/ToolFilter.h"

namespace pelora {

struct BorderInput {
  double exposure = 0;
  double temperature = 0;
  double tint = 0;
  double blur = 0;
  double thickness = 0.2;
  double radius = 0.125;
  double aspectRatio = 1.33;

  // The border over `image`, or `image` when the filter makes nothing.
  ImagePtr apply(const ImagePtr& image) const;
  bool operator==(const BorderInput&) const = default;
};

class CIBorderFilter : public ToolFilter<BorderInput> {
 public:
  ImagePtr outputImage() const override;
};

GeneralKernelRef makeBorderKernel();

}  // namespace pelora
