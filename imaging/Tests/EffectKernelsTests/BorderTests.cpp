/*
 * Applies border settings to a synthetic gradient and compares the rendered float pixels with the
 * source. Null, empty and wrongly typed inputs are tried through the filter wrapper and through
 * the settings themselves. Since neighbouring pixels of the gradient differ, an exact match inside
 * the window also shows that the picture was not shifted or resampled.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageEngine/ImageContext.h"
#include "ToolTestSupport.h"
#include "EffectKernels/Border.h"

namespace pelora {
namespace {

ImagePtr gradient(int width, int height) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) row[x] = {0.2f + 0.001f * static_cast<float>(x), 0.3f, 0.01f * static_cast<float>(y % 50), 1};
  }
  return Image::make(bitmap, nullptr);
}

std::vector<PixelF> borderPixels(const ImagePtr& image, const Rect& rect, int threads = 0) {
  return testing::renderPixels(image, rect, threads);
}

TEST(Border, FilterShape) {
  const ImagePtr image = gradient(60, 40);
  CIBorderFilter filter;
  EXPECT_EQ(filter.outputImage(), nullptr);
  EXPECT_EQ(BorderInput{}.apply(nullptr), nullptr);
  filter.setValue("input", BorderInput{1, 0, 0, 0, 0.5, 0, 2});
  EXPECT_EQ(filter.input.thickness, 0.5);
  // A value of the wrong type puts the settings back to their defaults; the thickness of 0.5 set
  // just before does not survive.
  filter.setValue("input", 3.0);
  EXPECT_EQ(filter.input, BorderInput{});
  filter.setValue("inputImage", image);
  filter.setValue("inputScale", 2.0);
  ASSERT_NE(filter.outputImage(), nullptr);
  EXPECT_EQ(filter.outputImage()->extent(), image->extent());
  EXPECT_EQ(BorderInput{.thickness = 0}.apply(image)->extent(), image->extent());
  // An empty image comes back unchanged instead of dividing by its size.
  EXPECT_EQ(BorderInput{}.apply(Image::empty()), Image::empty());
}

// Exposure is set to 1 on purpose: with no thickness, the other settings must not touch a single
// bit.
TEST(Border, ZeroThicknessIsAnExactIdentity) {
  const ImagePtr image = gradient(60, 40);
  EXPECT_EQ(borderPixels(BorderInput{.exposure = 1, .thickness = 0}.apply(image), image->extent()),
            borderPixels(image, image->extent()));
}

TEST(Border, FramesTheWindowWithTheBorderColour) {
  const ImagePtr image = gradient(200, 100);
  const BorderInput settings{.exposure = -1, .temperature = 1, .thickness = 0.2, .radius = 0, .aspectRatio = 2};
  const ImagePtr framed = settings.apply(image);
  const auto pixels = borderPixels(framed, framed->extent());
  const auto original = borderPixels(image, image->extent());
  // Margin 10 px; the window is 160 × 80 centred: x 20…180, y 10…90.
  const std::size_t corner = 0, centre = 50 * 200 + 100, insideEdge = 12 * 200 + 22;
  // Indices are row × 200 + column. insideEdge is row 12, column 22, two pixels inside the
  // window's corner at (20, 10). The window is 80 high and, at aspect ratio 2, 160 wide, which
  // leaves 20 pixels at the sides against 10 above and below.
  EXPECT_EQ(pixels[centre], original[centre]);
  EXPECT_EQ(pixels[insideEdge], original[insideEdge]);
  // The colour fits powers of two: red 2^(-1+1) = 1, green 2^-1 = 0.5, blue 2^(-1-1) = 0.25.
  EXPECT_EQ(pixels[corner], (PixelF{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(pixels[50 * 200 + 10], (PixelF{1, 0.5f, 0.25f, 1}));

  // Tiles of any size give the same pixels.
  const auto left = borderPixels(framed, Rect{0, 0, 77, 100});
  // The strip has the full height and starts at column 0, so both bitmaps share their origin and
  // differ only in row length, 77 against 200.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 77; ++x)
      ASSERT_EQ(left[static_cast<std::size_t>(y * 77 + x)], pixels[static_cast<std::size_t>(y * 200 + x)]);
}

}  // namespace
}  // namespace pelora
