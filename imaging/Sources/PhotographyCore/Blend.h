// Mixing a processed image back over the image it was made from, with a
// blend mode, an opacity and an optional mask (the last step of every
// processing node). The per-pixel maths is in BlendMath.h.
#pragma once

#include <optional>

#include "ImageEngine/Image.h"
#include "PhotographyCore/BlendMath.h"

namespace pelora {

// A greyscale mask (1 selects the processed image, 0 the source) stretched
// over `rect` of the processed image. Equal when the images are the same
// object and the rectangles are equal.
struct Mask {
  ImagePtr image;
  MaskRect rect;
  bool operator==(const Mask&) const = default;
};

struct BlendInput {
  ImageBlendMode mode = ImageBlendMode::normal;
  double opacity = 1;
  std::optional<Mask> mask;
  bool operator==(const BlendInput&) const = default;
};

// Normal mode, opacity 1 or more and no mask: the processed image itself.
// Otherwise: the mask step, alpha scaled by the opacity (clamped to 0...1),
// then the mode's composite over the source.
ImagePtr applyBlend(const ImagePtr& processed, const BlendInput& input, const ImagePtr& background);
// The processed image where the mask is 1, the source where it is 0; the
// processed image itself without a mask or without a source.
ImagePtr applyMask(const ImagePtr& processed, const std::optional<Mask>& mask, const ImagePtr& background);
// `upper` composited over `lower` with a mode; the extent covers both.
ImagePtr applyBlendMode(const ImagePtr& upper, ImageBlendMode mode, const ImagePtr& lower);

}  // namespace pelora
