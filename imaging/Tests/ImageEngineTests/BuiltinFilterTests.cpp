/*
 * Renders small float images through the built-in filters and compares the pixels with values
 * worked out independently. Most inputs are one grey row repeated three times, and the middle row
 * is read back after rendering with a chosen number of threads. The blur is held against a slow
 * double-precision sum, the other filters against short hand-computed lists. Neutral settings must
 * hand back the very image passed in, and a materialised image must render like its source.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/ImageContext.h"
#include "TestImages.h"

namespace pelora {
namespace {

// One row of grey values as a 3-row image (so the vertical pass has rows).
ImagePtr rowImage(const std::vector<double>& values) {
  const int width = static_cast<int>(values.size());
  Bitmap bitmap(PixelFormat::rgbaf, width, 3);
  for (int y = 0; y < 3; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<float>(values[static_cast<std::size_t>(x)]);
      // Equal channels and full alpha let middleRow judge a pixel by its red value.
      row[x] = {v, v, v, 1};
    }
  }
  return Image::make(bitmap, nullptr);
}

// Renders the image's whole extent, which must therefore be finite and at least two rows high.
std::vector<float> middleRow(const ImagePtr& image, int threads) {
  const ImageContext context(ImageContext::Options{.maximumThreads = threads});
  const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgbaf);
  const auto* row = reinterpret_cast<const PixelF*>(bitmap.view().row(1));
  std::vector<float> out;
  for (int x = 0; x < bitmap.width(); ++x) out.push_back(row[x].r);
  return out;
}

// The Gaussian in double precision, over the edge-clamped signal, cut at 8σ.
std::vector<double> reference(const std::vector<double>& values, double sigma) {
  // Signed, because x + k goes below 0 near the left edge.
  const auto n = static_cast<std::int64_t>(values.size());
  const auto R = static_cast<std::int64_t>(std::ceil(8 * sigma));
  std::vector<double> out(values.size());
  for (std::int64_t x = 0; x < n; ++x) {
    double sum = 0, weights = 0;
    for (std::int64_t k = -R; k <= R; ++k) {
      const double w = std::exp(-static_cast<double>(k * k) / (2 * sigma * sigma));
      // Positions beyond the row repeat its end value: x = 0 with k = -3 reads index 0.
      sum += w * values[static_cast<std::size_t>(std::clamp<std::int64_t>(x + k, 0, n - 1))];
      weights += w;
    }
    // Dividing by the weights actually summed keeps a constant signal constant in spite of the
    // cut-off.
    out[static_cast<std::size_t>(x)] = sum / weights;
  }
  return out;
}

TEST(GaussianBlur, MatchesADoublePrecisionGaussianOnAnyThreadCount) {
  for (const double sigma : {0.5, 3.0, 20.0, 100.0}) {
    // For a sigma of 100 the wider row puts the edges six sigma from the centre; 301 pixels would
    // leave 1.5.
    const std::size_t width = sigma > 50 ? 1201 : 301;
    std::vector<double> impulse(width, 0.0), step(width, 0.0);
    impulse[width / 2] = 1;
    for (std::size_t x = width / 2; x < width; ++x) step[x] = 1;
    for (const auto& signal : {impulse, step}) {
      const ImagePtr blurred = gaussianBlurred(rowImage(signal), sigma);
      ASSERT_EQ(blurred->extent(), (Rect{0, 0, static_cast<double>(width), 3}));
      const auto expected = reference(signal, sigma);
      const auto single = middleRow(blurred, 1);
      // Exact equality: how the work is split among threads may not change even the rounding. The
      // tolerance below is for the reference alone.
      EXPECT_EQ(middleRow(blurred, 8), single) << "sigma " << sigma;
      for (std::size_t x = 0; x < width; ++x) ASSERT_NEAR(single[x], expected[x], 2e-3) << "sigma " << sigma << " x " << x;
    }
  }
}

TEST(GaussianBlur, ZeroSigmaIsTheImageItself) {
  const ImagePtr image = rowImage({0, 1, 0});
  EXPECT_EQ(gaussianBlurred(image, 0), image);
  // NaN counts as no blur too.
  EXPECT_EQ(gaussianBlurred(image, std::nan("")), image);
}

TEST(BuiltinFilters, ExposureColourControlsAndConvolution) {
  const ImagePtr image = rowImage({0.1, 0.4, 0.8});
  EXPECT_EQ(exposureAdjusted(image, 0), image);
  EXPECT_EQ(colorControlled(image, 1, 0, 1), image);
  // One stop doubles the values, and 1.6 is not clipped to 1.
  EXPECT_EQ(middleRow(exposureAdjusted(image, 1), 1), (std::vector<float>{0.2f, 0.8f, 1.6f}));
  // Contrast 2 scales about 0.5 and brightness 0.1 is added after it: 0.1 becomes (0.1 - 0.5) × 2
  // + 0.5 + 0.1 = -0.2.
  const auto contrasted = middleRow(colorControlled(image, 1, 0.1, 2), 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(contrasted[i], (std::vector<float>{-0.2f, 0.4f, 1.2f})[i], 1e-6);

  // The identity kernel keeps every pixel; a shifted one moves the row; the
  // output grows by a pixel on each side.
  const ImagePtr clamped = image->clampedToExtent();
  const auto same = convolved3x3(clamped, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0)->croppedTo(image->extent());
  EXPECT_EQ(middleRow(same, 1), middleRow(image, 1));
  // The sixth weight picks the right-hand neighbour and 0.5 is added: 0.4 + 0.5 = 0.9, then 0.8 +
  // 0.5 = 1.3. The last pixel has the clamped edge as its neighbour, hence 1.3 again. The crop
  // makes the endless clamped image finite for rendering.
  const auto shifted = convolved3x3(clamped, {0, 0, 0, 0, 0, 1, 0, 0, 0}, 0.5)->croppedTo(image->extent());
  const auto moved = middleRow(shifted, 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(moved[i], (std::vector<float>{0.9f, 1.3f, 1.3f})[i], 1e-6);
  EXPECT_EQ(convolved3x3(image, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0)->extent(), (Rect{-1, -1, 5, 5}));
}

TEST(BuiltinFilters, MaterialisedImagesKeepTheirPixelsAndPlace) {
  const ImageContext context;
  // Values outside 0…1 and a position off the origin survive.
  const ImagePtr source = testing::floatImage(3, 2, {{-0.5f, 2.5f, 0.25f, 1}, {1e-3f, 7, -2, 1}, {0, 0, 0, 0},
                                                     {0.1f, 0.2f, 0.3f, 0.5f}, {1, 1, 1, 1}, {65504, -3, 0.5f, 1}});
  const ImagePtr image = exposureAdjusted(source, 0.5)->transformed(AffineTransform::translation(-4, 9));
  const ImagePtr stored = materialized(image, PixelFormat::rgbaf);
  EXPECT_EQ(stored->extent(), image->extent());
  // A negative inset widens the area by two pixels on each side, so the surroundings are compared
  // as well.
  const Rect around = image->extent().insetBy(-2, -2);
  EXPECT_EQ(testing::renderPixels(context, stored, around), testing::renderPixels(context, image, around));

  // Half floats keep what a half can hold.
  const ImagePtr halves = testing::floatImage(2, 1, {{-0.5f, 2.5f, 0.000244140625f, 1}, {65504, -3, 0.5f, 0.25f}});
  EXPECT_EQ(testing::renderPixels(context, materialized(halves, PixelFormat::rgbah), halves->extent()),
            testing::renderPixels(context, halves, halves->extent()));

  EXPECT_EQ(materialized(Image::empty(), PixelFormat::rgbaf), Image::empty());
  // An endless image has no bitmap size and is refused.
  EXPECT_THROW(materialized(source->clampedToExtent(), PixelFormat::rgbaf), RenderError);
}

}  // namespace
}  // namespace pelora
