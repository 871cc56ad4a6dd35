// How a processed image is mixed back over the image it was made from:
// blend modes, opacity and a mask rectangle, as plain values and per-pixel
// maths. The image-level operation lives in Blend.h.
//
// Blend modes follow the W3C Compositing and Blending Level 1 definitions on
// unpremultiplied colour, composited source-over:
//   co = αs·(1 − αb)·Cs + αs·αb·B(Cb, Cs) + (1 − αs)·αb·Cb   (premultiplied)
//   αo = αs + αb·(1 − αs)
// with Cs the upper (processed) and Cb the lower (source) colour and
//   normal      B = Cs
//   multiply    B = Cs·Cb
//   screen      B = Cs + Cb − Cs·Cb
//   color       B = SetLum(Cs, Lum(Cb))
//   luminosity  B = SetLum(Cb, Lum(Cs))
// Lum uses the W3C weights 0.3, 0.59, 0.11. The working space is extended,
// so SetLum only pulls negative components back towards the luminance (the
// W3C ClipColor lower branch) and never compresses values above 1.
#pragma once

#include "PhotographyCore/PixelF.h"

namespace pelora {

enum class ImageBlendMode { normal, color, luminosity, multiply, screen };

// A rectangle in fractions of an image's extent: lower-left corner (x, y)
// and size (w, h), all in units of the extent's width and height.
struct MaskRect {
  double x = 0, y = 0, w = 1, h = 1;
  static constexpr MaskRect one() { return {0, 0, 1, 1}; }
  bool operator==(const MaskRect&) const = default;
};

struct RectD {
  double x = 0, y = 0, width = 0, height = 0;
  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool operator==(const RectD&) const = default;
};

// Where a mask rectangle lands on an extent: (E.x + r.x·E.w, E.y + r.y·E.h,
// r.w·E.w, r.h·E.h).
RectD maskTargetRect(const RectD& extent, const MaskRect& rect);

// The affine placement of a mask image: scale by (sx, sy), then translate by
// (tx, ty), so that a mask whose extent starts at (0, 0) covers the target.
struct MaskPlacement {
  double sx = 1, sy = 1, tx = 0, ty = 0;
  bool operator==(const MaskPlacement&) const = default;
};
MaskPlacement maskPlacement(const RectD& processedExtent, const RectD& maskExtent, const MaskRect& rect);

// Composites premultiplied `upper` over premultiplied `lower` with a mode.
PixelF blendPremultiplied(ImageBlendMode mode, const PixelF& upper, const PixelF& lower);

// Mask step: background + (processed − background)·mask, premultiplied.
PixelF blendWithMask(const PixelF& processed, const PixelF& background, float mask);

// Opacity step on a premultiplied pixel: every component scaled by the
// opacity clamped to 0...1 (an alpha never leaves 0...1).
PixelF applyOpacity(const PixelF& pixel, double opacity);

}  // namespace pelora
