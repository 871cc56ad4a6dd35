/*
 * Marks clipped pixels, turns linear grey into approximate LAB and applies a 4×5 colour matrix,
 * one pixel at a time.
 */
#include "PhotographyCore/SmallFilters.h"

#include "PhotographyCore/GammaCurves.h"

namespace pelora {

PixelF sdrClippingIndicator(const PixelF& p, bool black, const PixelF& bp, bool white, const PixelF& wp) {
  // Tested first so that white wins: with both sides on and the default points, (1, 0, 0.5) turns
  // red.
  if (white && (p.r >= wp.r || p.g >= wp.g || p.b >= wp.b)) return {1, 0, 0, p.a};
  if (black && (p.r <= bp.r || p.g <= bp.g || p.b <= bp.b)) return {0, 0, 1, p.a};
  return p;
}

void applySDRClippingPixels(const ImageSDRClippingInput& in, const ColourRow& row) {
  if (!in.isBlackPointEnabled && !in.isWhitePointEnabled) return;
  for (std::size_t i = 0; i < row.count; ++i)
    row.set(i, sdrClippingIndicator(row.pixel(i), in.isBlackPointEnabled, in.blackPointPixel, in.isWhitePointEnabled,
                                    in.whitePointPixel));
}

PixelF approximateLabFromLinearLuminance(const PixelF& p) {
  // Only red is read, so the input must already be grey.
  return {static_cast<float>(100 * gamma::srgbForward(p.r)), 0, 0, p.a};
}

PixelF KitColorMatrix::apply(const PixelF& p) const {
  PixelF out;
  // Sums read `p` and write `out`, so a finished channel never feeds the next.
  for (int c = 0; c < 4; ++c) component(out, c) = m[c][0] * p.r + m[c][1] * p.g + m[c][2] * p.b + m[c][3] * p.a + m[c][4];
  return out;
}

}  // namespace pelora
