/*
 * Does the blending arithmetic for single pixels and works out where a mask lands.
 * blendPremultiplied recovers plain colours, applies the mode's formula to them and weights the
 * result by how far the two alphas overlap. The mask and opacity steps work on premultiplied
 * components directly. Nothing here keeps state.
 */
#include "PhotographyCore/BlendMath.h"

#include <algorithm>
#include <cmath>

namespace pelora {

RectD maskTargetRect(const RectD& e, const MaskRect& r) {
  return {e.x + r.x * e.width, e.y + r.y * e.height, r.w * e.width, r.h * e.height};
}

// Both sides of the mask extent are divisors, so they must not be zero.
MaskPlacement maskPlacement(const RectD& processedExtent, const RectD& maskExtent, const MaskRect& rect) {
  const RectD target = maskTargetRect(processedExtent, rect);
  return {target.width / maskExtent.width, target.height / maskExtent.height, target.minX(), target.minY()};
}

namespace {
struct RGB {
  float r, g, b;
};

float lum(RGB c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// The weights add up to 1, so adding d to each component moves the luminance by exactly d.
RGB setLum(RGB c, float l) {
  const float d = l - lum(c);
  RGB out{c.r + d, c.g + d, c.b + d};
  const float L = lum(out);
  const float n = std::min({out.r, out.g, out.b});
  // Red (1, 0, 0) set to 0.1 shifts to (0.8, -0.2, -0.2); k is then 1/3 and the result (0.333, 0,
  // 0), still at luminance 0.1. Requiring L > n also avoids dividing by zero for greys.
  if (n < 0 && L > n) {
    const float k = std::max(L, 0.0f) / (L - n);
    // Pull every component towards L so that the smallest lands on 0 (or on
    // L when L itself is negative).
    out = {L + (out.r - L) * k, L + (out.g - L) * k, L + (out.b - L) * k};
  }
  return out;
}

// Takes the lower colour before the upper one, the reverse of blendPremultiplied.
RGB blendFunction(ImageBlendMode mode, RGB cb, RGB cs) {
  switch (mode) {
    case ImageBlendMode::normal: return cs;
    case ImageBlendMode::multiply: return {cs.r * cb.r, cs.g * cb.g, cs.b * cb.b};
    case ImageBlendMode::screen:
      return {cs.r + cb.r - cs.r * cb.r, cs.g + cb.g - cs.g * cb.g, cs.b + cb.b - cs.b * cb.b};
    case ImageBlendMode::color: return setLum(cs, lum(cb));
    case ImageBlendMode::luminosity: return setLum(cb, lum(cs));
  }
  return cs;
}

RGB unpremultiply(const PixelF& p) {
  // Colour cannot be recovered at zero alpha; black does no harm, as the overlap weight is then 0.
  if (p.a <= 0) return {0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a};
}
}  // namespace

PixelF blendPremultiplied(ImageBlendMode mode, const PixelF& upper, const PixelF& lower) {
  const float as = upper.a, ab = lower.a;
  if (mode == ImageBlendMode::normal) {
    const float k = 1 - as;
    return {upper.r + lower.r * k, upper.g + lower.g * k, upper.b + lower.b * k, as + ab * k};
  }
  const RGB cs = unpremultiply(upper), cb = unpremultiply(lower);
  const RGB B = blendFunction(mode, cb, cs);
  const float both = as * ab;
  const float onlyS = 1 - ab, onlyB = 1 - as;
  // Half-transparent red (0.5, 0, 0, 0.5) multiplied over opaque white gives (1, 0.5, 0.5, 1).
  return {upper.r * onlyS + both * B.r + lower.r * onlyB, upper.g * onlyS + both * B.g + lower.g * onlyB,
          upper.b * onlyS + both * B.b + lower.b * onlyB, as + ab * onlyB};
}

PixelF blendWithMask(const PixelF& p, const PixelF& s, float m) {
  return {s.r + (p.r - s.r) * m, s.g + (p.g - s.g) * m, s.b + (p.b - s.b) * m, s.a + (p.a - s.a) * m};
}

PixelF applyOpacity(const PixelF& pixel, double opacity) {
  const float o = std::isnan(opacity) ? 0.0f : static_cast<float>(std::clamp(opacity, 0.0, 1.0));
  return {pixel.r * o, pixel.g * o, pixel.b * o, pixel.a * o};
}

}  // namespace pelora
