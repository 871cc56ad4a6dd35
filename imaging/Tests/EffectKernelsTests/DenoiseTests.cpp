/*
 * Checks the denoiser from its arithmetic up to its rendered pixels. Settings and an extent give a
 * geometry (the margin a tile needs) and a parameter block (what the kernel reads), and the two
 * must agree for tiles to join without seams. The later tests render synthetic noise and steps,
 * compare tiled with whole processing, and follow what happens when a device or an argument is
 * unusable. Images are built from fixed seeds or integer formulas, so a given build sees the same
 * input on each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ImageEngine/ImageContext.h"
#include "ToolTestSupport.h"
#include "EffectKernels/Denoise.h"

namespace pelora {
namespace {

// Calls pixel row by row, left to right. Callers that draw from a random generator rely on this
// fixed order.
template <class F>
ImagePtr makeImage(int width, int height, F&& pixel) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) row[x] = pixel(x, y);
  }
  return Image::make(bitmap, nullptr);
}

ImagePtr noisyGrey(int width, int height, float sigma, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0, sigma);
  // Braces evaluate their elements left to right, so red, green and blue take their draws in a
  // fixed order and a seed reproduces the same image.
  return makeImage(width, height, [&](int, int) {
    return PixelF{0.5f + noise(random), 0.5f + noise(random), 0.5f + noise(random), 1};
  });
}

std::vector<PixelF> denoisePixels(const ImagePtr& image, const Rect& rect, int threads = 0) {
  return testing::renderPixels(image, rect, threads);
}

// Pools the three colour channels and takes the square root of mean(v²) - mean(v)². It measures
// noise only where the channels share one mean, as in noisyGrey; an empty vector would give NaN.
double deviation(const std::vector<PixelF>& pixels) {
  double sum = 0, squares = 0;
  for (const PixelF& p : pixels) {
    for (const float v : {p.r, p.g, p.b}) sum += v, squares += static_cast<double>(v) * v;
  }
  const double n = 3.0 * static_cast<double>(pixels.size());
  return std::sqrt(squares / n - (sum / n) * (sum / n));
}

TEST(Denoise, Geometry) {
  const DenoiseInput one{1, 0.25, 1};
  const DenoiseGeometry large = DenoiseGeometry::make(Rect{0, 0, 6000, 4000}, one);
  EXPECT_EQ(large.margin, 50);
  // The diagonal is √(6000² + 4000²) ≈ 7211.1, and the sigma of 16.98 becomes a whole radius of
  // 17.
  const auto block = DenoiseKernelParameters::make(Rect{0, 0, 6000, 4000}, one);
  EXPECT_NEAR(block.diagonal, 7211.1, 0.05);
  EXPECT_NEAR(block.sigma, 16.98, 0.005);
  EXPECT_EQ(block.radius, 17);

  const DenoiseInput tiny{0.001, 0, 0};
  // At the small end the radius is still 1 and the margin 3, so the kernel looks at neighbours
  // however weak the blur.
  EXPECT_EQ(DenoiseGeometry::make(Rect{0, 0, 100, 100}, tiny).margin, 3);
  EXPECT_EQ(DenoiseKernelParameters::make(Rect{0, 0, 100, 100}, tiny).radius, 1);
  // Large sigma: the block's radius stops at 30, the margin keeps growing.
  const DenoiseInput strong{1, 0, 0};
  EXPECT_EQ(DenoiseKernelParameters::make(Rect{0, 0, 60000, 40000}, strong).radius, 30);
  EXPECT_EQ(DenoiseGeometry::make(Rect{0, 0, 60000, 40000}, strong).margin, 161);

  // The block's constants, bit for bit.
  EXPECT_EQ(block.inverseBSigmaSquared, 99.99999237060547f);
  // The two reciprocals fit 1/0.1² and 1/10², for the bsigma and ssigma checked in the last test.
  // 0.1f lies slightly above 0.1, so the first lands just below 100 and an exact comparison with
  // 100 would fail.
  EXPECT_EQ(block.inverseSSigmaSquared, 0.01f);
  EXPECT_EQ(block.gaussianNorm, 0.25066426396369934f);
  EXPECT_EQ(block.gaussianScale, 25.066425323486328f);
  // Pins the memory layout: the radius is a 32-bit integer at byte 44. The copy reads 56 bytes, so
  // the block must never become smaller than that, and moving a field ahead of the radius breaks
  // this check.
  unsigned char bytes[56];
  std::memcpy(bytes, &block, sizeof bytes);
  std::int32_t radius = 0;
  std::memcpy(&radius, bytes + 44, 4);
  EXPECT_EQ(radius, 17);

  // The kernel reads 2ρ around a pixel: the margin always covers it.
  for (const double blur : {0.001, 0.01, 0.05, 0.1, 0.2, 0.35, 0.5, 0.7, 1.0}) {
    // For example, 6000 × 4000 at blur 1 needs 2 × 17 = 34 pixels and has 50; the tiny case above
    // needs 2 and has 3. A margin below 2ρ would let tile edges show.
    for (const Rect extent : {Rect{0, 0, 100, 100}, Rect{0, 0, 1000, 700}, Rect{0, 0, 6000, 4000}}) {
      const DenoiseInput input{blur, 1, 1};
      EXPECT_LE(2 * DenoiseKernelParameters::make(extent, input).radius, DenoiseGeometry::make(extent, input).margin)
          << blur << " on " << extent.width;
    }
  }

  // The arguments are looked up by name and type: a missing "input" and one holding a plain number
  // both give no geometry instead of a default one.
  DenoiseArguments arguments{{"extent", Rect{0, 0, 10, 10}}};
  EXPECT_FALSE(DenoiseGeometry::make(arguments).has_value());
  arguments["input"] = 3.0;
  EXPECT_FALSE(DenoiseGeometry::make(arguments).has_value());
  arguments["input"] = one;
  EXPECT_TRUE(DenoiseGeometry::make(arguments).has_value());
}

TEST(Denoise, TilesAndPaddedRegions) {
  const Rect E{0, 0, 6000, 4000};
  const auto tiles = tileRects(E);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0], (Rect{0, 0, 4096, 4000}));
  EXPECT_EQ(tiles[1], (Rect{4096, 0, 1904, 4000}));
  const DenoiseGeometry geometry{50, E};
  // Padding adds 50 on each side and is then cut to the extent. The first tile grows only to the
  // right, 4096 + 50 = 4146; the second only to the left, starting at 4046 with width 1904 + 50 =
  // 1954.
  EXPECT_EQ(paddedRegion(tiles[0], geometry), (Rect{0, 0, 4146, 4000}));
  EXPECT_EQ(paddedRegion(tiles[1], geometry), (Rect{4046, 0, 1954, 4000}));
  // A region reaching past the extent is returned as it came; cutting it would make it smaller
  // than what was asked for.
  EXPECT_EQ(paddedRegion(E.insetBy(-1, -1), geometry), E.insetBy(-1, -1));
  EXPECT_EQ(paddedRegion(Rect{100, 100, 10, 10}, geometry), (Rect{50, 50, 110, 110}));
  // 3990 - 50 = 3940, and the top is cut at 4000, which leaves a height of 60 instead of 110.
  EXPECT_EQ(paddedRegion(Rect{100, 3990, 10, 10}, geometry), (Rect{50, 3940, 110, 60}));

  // A side of 4096 still fits in one tile; one pixel more starts another column.
  EXPECT_EQ(tileRects(Rect{0, 0, 4096, 4096}).size(), 1u);
  EXPECT_EQ(tileRects(Rect{0, 0, 4097, 100}).size(), 2u);
  // Rows from the lower edge up, left to right.
  const auto grid = tileRects(Rect{0, 0, 9000, 5000});
  // Three columns by two rows: the last column is 9000 - 8192 = 808 wide and the upper row 5000 -
  // 4096 = 904 high.
  ASSERT_EQ(grid.size(), 6u);
  EXPECT_EQ(grid[1], (Rect{4096, 0, 4096, 4096}));
  EXPECT_EQ(grid[2], (Rect{8192, 0, 808, 4096}));
  EXPECT_EQ(grid[3], (Rect{0, 4096, 4096, 904}));
}

TEST(Denoise, OffSettingsAndUnusableImagesComeBackUnchanged) {
  const ImagePtr image = noisyGrey(40, 30, 0.02f, 1);
  // NaN is listed because it fails every ordered comparison, so a plain radius <= 0 check would
  // let it through.
  for (const double radius : {0.0, -1.0, std::nan("")}) {
    EXPECT_EQ(DenoiseInput({radius, 1, 1}).apply(image), image);
  }
  EXPECT_EQ(DenoiseInput({1, 1, 1}).apply(Image::empty()), Image::empty());
  // Clamping extends the edge pixels without end, so this image has no finite size from which to
  // derive a sigma or tiles.
  const ImagePtr infinite = image->clampedToExtent();
  EXPECT_EQ(DenoiseInput({1, 1, 1}).apply(infinite), infinite);
  // Both contributions 0: every pixel exactly as it was.
  EXPECT_EQ(denoisePixels(DenoiseInput({1, 0, 0}).apply(image), image->extent()), denoisePixels(image, image->extent()));
}

TEST(Denoise, CutsNoiseAndKeepsEdges) {
  const ImagePtr noisy = noisyGrey(600, 400, 0.02f, 7);
  const auto before = denoisePixels(noisy, noisy->extent());
  const auto after = denoisePixels(denoised(noisy, 1, 0.25, 1), noisy->extent());
  EXPECT_GT(deviation(before) / deviation(after), 3) << deviation(before) << " → " << deviation(after);

  // A grey step from 0.2 to 0.8: the 10 %–90 % rise widens by at most a pixel.
  const ImagePtr step = makeImage(200, 60, [](int x, int) {
    const float v = x < 100 ? 0.2f : 0.8f;
    return PixelF{v, v, v, 1};
  });
  // Measures along row 30. The step climbs 0.6, so 10 % lies at 0.26 and 90 % at 0.74. For the
  // untouched step the first column above 0.26 is 100 and the last below 0.74 is 99, giving -1;
  // the denoised step may therefore reach 0.
  const auto rise = [](const std::vector<PixelF>& pixels) {
    int first = -1, last = -1;
    for (int x = 0; x < 200; ++x) {
      const float v = pixels[static_cast<std::size_t>(30 * 200 + x)].g;
      if (v > 0.26f && first < 0) first = x;
      if (v < 0.74f) last = x;
    }
    return last - first;
  };
  const int sharp = rise(denoisePixels(step, step->extent()));
  EXPECT_LE(rise(denoisePixels(denoised(step, 1, 0.25, 1), step->extent())), sharp + 1);
}

TEST(Denoise, TiledEqualsWholeOnAnyThreadCount) {
  // A width of 4100 passes the 4096 limit, so applyTiled has a seam to get wrong. The noise comes
  // from integer arithmetic and varies from pixel to pixel, so misplaced pixels would show.
  const ImagePtr image = makeImage(4100, 48, [](int x, int y) {
    const float noise = static_cast<float>((x * 7919 + y * 104729) % 97) / 97.0f * 0.05f;
    const float v = (x / 500) % 2 ? 0.7f : 0.3f;
    return PixelF{v + noise, v - noise, v + 0.5f * noise, 1};
  });
  const DenoiseInput input{0.3, 0.5, 1};
  const DenoiseArguments arguments{{"extent", image->extent()}, {"input", input}};
  const ImagePtr tiled = DenoiseKernel::applyTiled(image, arguments);
  const ImagePtr whole = DenoiseKernel::applyWhole(image, arguments);
  EXPECT_EQ(tiled->extent(), image->extent());
  const auto expected = denoisePixels(whole, image->extent(), 8);
  EXPECT_EQ(denoisePixels(tiled, image->extent(), 8), expected);
  EXPECT_EQ(denoisePixels(input.apply(image), image->extent(), 1), expected);
  // Guards the equalities above, which would also hold if no path had changed the image.
  EXPECT_NE(expected, denoisePixels(image, image->extent()));
}

TEST(Denoise, FailuresGoToStandardOutput) {
  const ImagePtr image = noisyGrey(40, 30, 0.02f, 3);
  ::testing::internal::CaptureStdout();
  // A device without a compute library is no fatal error: the caller gets its own image back and
  // the reason goes to standard output.
  EXPECT_EQ(DenoiseInput({1, 1, 1}).apply(image, KernelDevice{42}), image);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "DenoiseKernel failed The kernel library failed to initialize in context:\nEffectKernels compute library\n\n"
            "Original error: no compute library for device 42\n");

  // Arguments without "input": the region is the output's own, and the
  // processing says what is missing.
  const DenoiseArguments missing{{"extent", image->extent()}};
  // Building the output succeeds even without "input"; the complaint comes when pixels are asked
  // for. Capturing therefore starts after this line and wraps only the rendering.
  const ImagePtr output = DenoiseKernel::applyWhole(image, missing);
  ::testing::internal::CaptureStdout();
  denoisePixels(output, image->extent(), 1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("DenoiseKernel missing args"), std::string::npos);

  // The CPU engine's denoiser is made once.
  const auto denoiser = Denoiser::kernelCache().kernel(KernelDevice::systemDefault());
  // A second request returns the same denoiser object, so its setup is not repeated for each
  // render.
  EXPECT_EQ(Denoiser::kernelCache().kernel(KernelDevice::systemDefault()), denoiser);
  EXPECT_EQ(denoiser->bsigma, 0.1f);
  EXPECT_EQ(denoiser->ssigma, 10.0f);
}

}  // namespace
}  // namespace pelora
