// Maths of the LAB merge, SDR clipping indicator and passthrough kernels, and
// of the approximate LAB image made from linear luminance.
//
// "sdrClippingIndicator": with the black side enabled, a pixel whose red,
// green or blue is at or below the black point's value for that channel is
// painted blue (0, 0, 1); with the white side enabled, a pixel whose red,
// green or blue is at or above the white point's is painted red (1, 0, 0).
// White clipping wins where both apply. Alpha is kept; other pixels, and a
// NaN component, are left unchanged. The defaults 0 and 1 are the ends of the
// standard dynamic range.
//
// "mergeLwithABkernel": L (first channel) and alpha from the luminance
// image, a and b (second and third) from the colour image.
#pragma once

#include <cstddef>

#include "PhotographyCore/PixelF.h"

namespace pelora {

struct ImageSDRClippingInput {
  PixelF blackPointPixel{0, 0, 0, 0};
  PixelF whitePointPixel{1, 1, 1, 1};
  bool isBlackPointEnabled = false;
  bool isWhitePointEnabled = false;
  bool operator==(const ImageSDRClippingInput&) const = default;
};

PixelF sdrClippingIndicator(const PixelF& pixel, bool black, const PixelF& blackPoint, bool white,
                            const PixelF& whitePoint);
void applySDRClippingPixels(const ImageSDRClippingInput& input, const ColourRow& row);

inline PixelF mergeLWithAB(const PixelF& luminance, const PixelF& colour) {
  return {luminance.r, colour.g, colour.b, luminance.a};
}

// The approximate LAB pixel of a linear grey value: L = 100 · sRGB(red),
// a = b = 0, alpha kept.
PixelF approximateLabFromLinearLuminance(const PixelF& pixel);

// A 4×5 colour matrix: output channel c = Σ m[c][i]·input[i] + m[c][4].
struct KitColorMatrix {
  float m[4][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}};
  PixelF apply(const PixelF& p) const;
  bool operator==(const KitColorMatrix&) const = default;
};

}  // namespace pelora
