// Small images for the pipeline and rendering tests and their rendered values.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"

namespace pelora::testsupport {

using RGB = std::array<float, 3>;

// A one-row image of the given colours (alpha 1), working-space values.
inline ImagePtr imageOf(const std::vector<RGB>& colours) {
  Bitmap bitmap(PixelFormat::rgbaf, static_cast<int>(colours.size()), 1);
  auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(0));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    row[i * 4] = colours[i][0], row[i * 4 + 1] = colours[i][1], row[i * 4 + 2] = colours[i][2], row[i * 4 + 3] = 1;
  }
  return Image::make(std::move(bitmap), nullptr);
}

// The first `count` pixels of the bottom row (the one-row images' only row).
inline std::vector<RGB> pixels(const ImagePtr& image, std::size_t count, double y = 0) {
  ImageContext context(ImageContext::Options{.name = "test", .workingFormat = PixelFormat::rgbaf});
  Bitmap out = context.createBitmap(image, Rect{0, y, static_cast<double>(count), 1}, PixelFormat::rgbaf);
  const auto* row = reinterpret_cast<const float*>(out.view().row(0));
  std::vector<RGB> result(count);
  for (std::size_t i = 0; i < count; ++i) result[i] = {row[i * 4], row[i * 4 + 1], row[i * 4 + 2]};
  return result;
}

// Every channel of every pixel within `tolerance`.
inline void expectNear(const std::vector<RGB>& a, const std::vector<RGB>& b, float tolerance = 1e-6f) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[i][c], b[i][c], tolerance) << "pixel " << i << " channel " << c;
}

}  // namespace pelora::testsupport
