// Measuring one rendered photo for the scopes: the image is scaled to fit a
// box (256 × 256), rendered into 32-bit float RGBA in extended linear
// Display P3, and measured three ways:
//
//  - colour plot (from the linear values): each pixel with a positive
//    maximum m = max(r, g, b) is normalised to r' = clamp(r / m, 0, 1) (and
//    g', b'), which keeps only hue and saturation; with
//      A = (r' − g') / √2,  B = (2b' − r' − g') / −√6,
//      x = ((0.5A − 0.8660254B) / 0.70710677 · 0.5 + 0.5) · 64,
//      y = ((0.8660254A + 0.5B) / 0.8164966 · 0.5 + 0.5) · 64,
//    it counts in cell (min(63, x), min(63, y)) of a 64 × 64 plot (pure red
//    at the top centre, yellow and green on the left, cyan at the bottom,
//    blue and magenta on the right). A cell shows the mean r', g', b' of its
//    pixels encoded with v^(1/2.2), at alpha 0.3 + 0.7 · (n / N)^0.25 for n
//    hits out of the fullest cell's N.
//  - histogram (from v' = max(v, 0)^(1/2.2)): 128 bins per channel, bin
//    trunc(128 v'), values at or above 1 in the last; a bin's height is its
//    count over d = W·H / 128 · 6 (six times the mean of an even spread),
//    at most 1. Every rendered pixel counts in d, measured or not.
//  - waveform (from v'): for each column x and channel, the number of pixels
//    at level min(127, trunc(128 · clamp(v', 0, 1))); a cell shows
//    √(count / N) · 255 of its channel, N the largest count of any cell.
//
// Pixels with a non-finite red, green or blue count nowhere. All arithmetic
// is in 32-bit floats in the order written, so results are exact and the
// same on every machine. Nothing here touches Qt. The render and the
// encoding run on oneTBB's workers: a caller on a task-pool thread runs it
// on a thread of its own, as ScopesModel does, so that the pool thread does
// not stay attached to oneTBB.
#pragma once

#include <optional>

#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "ScopesFeature/ScopesResult.h"

namespace pelora {

// The one context every scopes computation renders with: named "scopes",
// half-float working format, no cached intermediates. Made on first use
// (safe from several threads at once) and kept for the life of the process.
const ImageContext& scopesImageContext();

// The scopes of `image`, measured at no more than `boxSize` × `boxSize`
// pixels. An image whose extent is empty or not finite (or a null image)
// gives three empty arrays and no images. Throws what the render throws.
ScopesResult computeScopes(const ImagePtr& image, const ImageContext& context, double boxSize = 256);

// The colour plot of `width` × `height` pixels of four floats each (row after
// row); none when no pixel has a positive, finite colour.
std::optional<ScopeImage> makeColorPlotImage(const float* pixels, int width, int height);

// The waveform of the same pixels: `width` × `levels`, level 0 in the bottom
// row, `maximum` mapping to the top level; none when no pixel is finite.
std::optional<ScopeImage> makeWaveformImage(const float* pixels, int width, int height, int levels = 128,
                                            float maximum = 1.0f);

}  // namespace pelora
