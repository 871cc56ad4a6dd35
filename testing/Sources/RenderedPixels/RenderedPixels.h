// Rendering an image into float pixels and comparing them, for the tests of
// geometric kernels: a gradient whose colour names the point it was read at,
// a render into a float bitmap, and an exact comparison of two renders.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/PixelF.h"

namespace pelora::testing {

// Red is the column index u, green the row index v counted from the top:
// a bilinear read of it gives back the point it was read at.
inline ImagePtr indexGradient(int width, int height) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) row[x] = {static_cast<float>(x), static_cast<float>(y), 0.5f, 1};
  }
  return Image::make(bitmap, nullptr);
}

// A render into float pixels, read by column u and row v from the top.
struct Pixels {
  Bitmap bitmap;
  const PixelF& at(int u, int v) const { return reinterpret_cast<const PixelF*>(bitmap.view().row(v))[u]; }
};

// Renders `rect` of the image (its extent when none) in float on at most
// `threads` threads (0: all).
inline Pixels render(const ImagePtr& image, int threads = 0, std::optional<Rect> rect = std::nullopt) {
  const ImageContext context(ImageContext::Options{.workingFormat = PixelFormat::rgbaf, .maximumThreads = threads});
  return {context.createBitmap(image, rect.value_or(image->extent()), PixelFormat::rgbaf)};
}

// Fails the test at the first pixel that differs.
inline void expectSamePixels(const Pixels& a, const Pixels& b) {
  ASSERT_EQ(a.bitmap.width(), b.bitmap.width());
  ASSERT_EQ(a.bitmap.height(), b.bitmap.height());
  for (int v = 0; v < a.bitmap.height(); ++v)
    for (int u = 0; u < a.bitmap.width(); ++u) ASSERT_EQ(a.at(u, v), b.at(u, v)) << u << ", " << v;
}

}  // namespace pelora::testing
