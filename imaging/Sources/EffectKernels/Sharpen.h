// The sharpen tool: an unsharp mask with soft coring, blended back with the
// unsharpened image.
//
// Host: with k = min(W, H) / 5472, the blur σ = size · k · 10 (on a copy
// downscaled as BlurDownscaleDecision says); "sharpen" gets the blurred
// image, the image, power and offset · 0.1; the result is mixed toward the
// unsharpened image by `amount` (0: sharpened alone, 1: unsharpened alone).
// power ≤ 0 turns the tool off: the output is the input image itself.
//
// Kernel "sharpen"(blurred b, image x, power p, threshold o), per channel of
// premultiplied values (alpha is x's):
//   d = x − b;  out = x + p · d · |d| / (|d| + o)
// so details far above o are boosted by p and those well below o (noise) are
// left nearly alone; o = 0 is a plain unsharp mask.
#pragma once

#include "EffectKernels/ToolFilter.h"

namespace pelora {

struct SharpenInput {
  double amount = 0;
  double size = 0.1;
  double power = 0;
  double offset = 0.5;

  ImagePtr apply(const ImagePtr& image) const;
  // The blur's σ for an image of width × height pixels.
  double blurSigma(double width, double height) const;
  bool operator==(const SharpenInput&) const = default;
};

class CISharpenFilter : public ToolFilter<SharpenInput> {
 public:
  ImagePtr outputImage() const override;
};

CompositeKernelRef makeSharpenKernel();

// The blur pattern the blur-based tools share: a Gaussian of σ over the image
// clamped to its extent, on a copy scaled by the decision's factor when it is
// a real downscale (σ scaled with it), back at full size cropped to the
// extent.
ImagePtr toolBlur(const ImagePtr& image, double sigma, const BlurDownscaleDecision& decision);

}  // namespace pelora
