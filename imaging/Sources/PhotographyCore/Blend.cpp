/*
 * Mixes a processed image with its background in order: mask, opacity, blend mode. applyBlend
 * passes the result of each step to the next, and the opacity therefore scales the already masked
 * mixture, not the processed image alone. When an image is absent, the mask and mode steps hand
 * back their first argument instead of running a kernel.
 */
#include "PhotographyCore/Blend.h"

#include <algorithm>
#include <cmath>

#include "ImageEngine/Geometry.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

namespace {
RectD rectD(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
}  // namespace

ImagePtr applyMask(const ImagePtr& processed, const std::optional<Mask>& mask, const ImagePtr& background) {
  if (!mask || !mask->image || !background || !processed) return processed;
  // A 200 × 100 image at the origin, a 50 × 50 mask and the rectangle (0.5, 0, 0.5, 1) give scale
  // 2, 2 and offset 100, 0: the right half.
  const MaskPlacement placement = maskPlacement(rectD(processed->extent()), rectD(mask->image->extent()), mask->rect);
  const ImagePtr placed =
      mask->image->transformed(AffineTransform{placement.sx, 0, 0, placement.sy, placement.tx, placement.ty});
  // The union keeps background that reaches beyond the processed image.
  const Rect extent = processed->extent().unionWith(background->extent());
  return KernelRegistry::shared().compositeKernel("blendWithMask")->apply(extent, {processed, background, placed}, {});
}

ImagePtr applyBlendMode(const ImagePtr& upper, ImageBlendMode mode, const ImagePtr& lower) {
  if (!upper || !lower) return upper;
  const char* name = nullptr;
  switch (mode) {
    case ImageBlendMode::normal: return upper->composited(lower);
    case ImageBlendMode::color: name = "colorBlendMode"; break;
    case ImageBlendMode::luminosity: name = "luminosityBlendMode"; break;
    case ImageBlendMode::multiply: name = "multiplyBlendMode"; break;
    case ImageBlendMode::screen: name = "screenBlendMode"; break;
  }
  return loadCompositeKernel(name)->apply(upper->extent().unionWith(lower->extent()), {upper, lower}, {});
}

ImagePtr applyBlend(const ImagePtr& processed, const BlendInput& input, const ImagePtr& background) {
  // This returns the processed image without compositing, so its transparent parts stay
  // transparent. A NaN opacity fails the comparison and goes on to the steps below.
  if (input.mode == ImageBlendMode::normal && input.opacity >= 1 && !input.mask) return processed;
  const ImagePtr masked = applyMask(processed, input.mask, background);
  // NaN needs its own test because clamp would pass it through.
  const double opacity = std::isnan(input.opacity) ? 0.0 : std::clamp(input.opacity, 0.0, 1.0);
  KitColorMatrix alpha;
  alpha.m[3][3] = static_cast<float>(opacity);
  return applyBlendMode(applyColorMatrix(masked, alpha), input.mode, background);
}

}  // namespace pelora
