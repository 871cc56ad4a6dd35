/*
 * Sharpens by adding back the difference between the image and its blurred copy, damped where that
 * difference is small, then mixes the result with the unsharpened image. CISharpenFilter builds
 * this chain of images, toolBlur supplies the blurred copy, and the registered "sharpen" kernel
 * does the per-pixel work through toolrows.
 */
#include "EffectKernels/Sharpen.h"

#include <algorithm>
#include <cmath>

#include "EffectKernels/ToolRows.h"
#include "ImageEngine/BuiltinFilters.h"

namespace pelora {

ImagePtr toolBlur(const ImagePtr& image, double sigma, const BlurDownscaleDecision& decision) {
  if (!decision.isRealDownscale()) return gaussianBlurred(image, sigma);
  const double s = decision.scale;
  const Rect extent = image->extent();
  // Clamping comes before scaling so that resampling at the border reads repeated edge pixels
  // rather than transparency. With σ = 40 and s = 0.5 the small copy is blurred with σ = 20, which
  // spans 40 pixels again once enlarged.
  const ImagePtr small = image->clampedToExtent()
                             ->transformed(AffineTransform::scale(s, s))
                             ->croppedTo(Rect{extent.x * s, extent.y * s, extent.width * s, extent.height * s});
  return gaussianBlurred(small, sigma * s)->transformed(AffineTransform::scale(1 / s, 1 / s))->croppedTo(extent);
}

ImagePtr SharpenInput::apply(const ImagePtr& image) const { return applyToolFilter<CISharpenFilter>(*this, image); }

// Scaling with the shorter side keeps the look alike across resolutions: size 0.1 gives σ = 1 when
// that side is 5472 pixels and 0.5 when it is 2736.
double SharpenInput::blurSigma(double width, double height) const {
  return size * (std::min(width, height) / 5472) * 10;
}

ImagePtr CISharpenFilter::outputImage() const {
  if (!inputImage) return nullptr;
  const SharpenInput& c = input;
  // Written as a negation so that a NaN power also returns the input.
  if (!(c.power > 0) || !hasUsableExtent(inputImage)) return inputImage;
  const Rect E = inputImage->extent();
  const double sigma = c.blurSigma(E.width, E.height);
  // The blur, the sharpening and the mix all read the input: one
  // intermediate computes it once per render for the three of them.
  if (c.amount == 1) return inputImage;  // the mix would take the input alone
  // This local hides the settings member of the same name, so the settings are read through c from
  // here on.
  const ImagePtr input = inputImage->insertingIntermediate(false);
  const ImagePtr blurred = toolBlur(input, sigma, BlurDownscaleDecision(E.width, E.height, sigma));
  const ImagePtr sharpened = toolCompositeKernel("sharpen")->apply(E, {blurred, input}, {c.power, c.offset * 0.1});
  return mixed(input, sharpened, c.amount);
}

CompositeKernelRef makeSharpenKernel() {
  return CompositeKernel::make(
      "sharpen", 2, {ArgumentKind::number, ArgumentKind::number}, [](const KernelArguments& a) {
        const auto power = static_cast<float>(a.number(0));
        // A negative offset counts as 0, which keeps the kernel's denominator |d| + o from going
        // negative.
        const auto threshold = static_cast<float>(std::max(0.0, a.number(1)));
        return CompositeKernel::RowFunction([power, threshold](std::span<const PlanarRow> in, const PlanarRow& out) {
          toolrows::sharpen(power, threshold, in[0], in[1], out);
        });
      });
}

}  // namespace pelora
