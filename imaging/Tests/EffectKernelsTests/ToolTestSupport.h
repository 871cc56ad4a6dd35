// Rendering helpers of the tool-effect tests.
#pragma once

#include <vector>

#include "ImageEngine/ImageContext.h"

namespace pelora::testing {

// The whole pixels of `rect`, top row first, rendered in 32-bit floats on at
// most `threads` threads (0: all).
inline std::vector<PixelF> renderPixels(const ImagePtr& image, const Rect& rect, int threads = 0) {
  ImageContext::Options options;
  options.maximumThreads = threads;
  options.workingFormat = PixelFormat::rgbaf;
  const ImageContext context(options);
  const Bitmap bitmap = context.createBitmap(image, rect, PixelFormat::rgbaf);
  std::vector<PixelF> pixels;
  for (int y = 0; y < bitmap.height(); ++y) {
    const auto* row = reinterpret_cast<const PixelF*>(bitmap.view().row(y));
    pixels.insert(pixels.end(), row, row + bitmap.width());
  }
  return pixels;
}

}  // namespace pelora::testing
