/*
 * Google Test cases that pin down how kernels behave, from the registry and argument checks down
 * to the row loops that do the arithmetic. Most cases build small images, apply a kernel to get a
 * new image, then read pixels through an ImageContext and compare them with values worked out by
 * hand or computed directly. The later cases skip images and call the rows functions in place on
 * aligned float arrays. boxBlur supplies the general kernel for both the tiling and the
 * whole-region cases. The kernel registry is shared by the process, so a kernel added by one case
 * stays visible to those that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Kernel.h"
#include "ImageEngine/RowOperations.h"
#include "IssueReporting/IssueReporting.h"
#include "TestImages.h"

namespace pelora {
namespace {

using testing::floatImage;
using testing::noiseImage;
using testing::renderPixels;

TEST(Kernels, ArgumentsAreCheckedAgainstTheSignature) {
  const ColorKernelRef kernel = KernelRegistry::shared().colorKernel("gammaAdjust");
  ASSERT_TRUE(kernel);
  const ImagePtr image = floatImage(1, 1, {{0.25f, 0.5f, 1, 1}});
  EXPECT_THROW(kernel->apply(image, {}), KernelError);
  EXPECT_THROW(kernel->apply(image, {std::int64_t{2}}), KernelError);
  EXPECT_EQ(kernel->apply(nullptr, {2.0}), nullptr);
  const ImagePtr adjusted = kernel->apply(image, {2.0});
  ASSERT_NE(adjusted->kernelApplication(), nullptr);
  EXPECT_EQ(adjusted->kernelApplication()->kernelName, "gammaAdjust");
  EXPECT_EQ(adjusted->kernelApplication()->arguments, (KernelArguments{2.0}));
  EXPECT_EQ(adjusted->inputs().front(), image);
  ImageContext context;
  const PixelF p = context.readPixel(adjusted, {0, 0});
  EXPECT_NEAR(p.r, 0.0625, 1e-6);
  EXPECT_NEAR(p.g, 0.25, 1e-6);
}

// Red 0.2 at alpha 0.5 is divided to 0.4, halved to 0.2 and premultiplied back to 0.1. Green makes
// the same trip untouched and returns to 0.1.
TEST(Kernels, ColourKernelsSeeUnpremultipliedColour) {
  // A kernel that writes alpha into red: with a = 0.5 and premultiplied red
  // 0.2, the kernel sees red 0.4 and the output is premultiplied again.
  const ColorKernelRef kernel = ColorKernel::make("halveRed", {}, [](const KernelArguments&) {
    return ColorKernel::RowFunction([](const PlanarRow& row) {
      for (std::size_t i = 0; i < row.count; ++i) row.r[i] *= 0.5f;
    });
  });
  ImageContext context;
  const PixelF p = context.readPixel(kernel->apply(floatImage(1, 1, {{0.2f, 0.1f, 0, 0.5f}}), {}), {0, 0});
  EXPECT_NEAR(p.r, 0.1, 1e-7);
  EXPECT_NEAR(p.g, 0.1, 1e-7);
  EXPECT_EQ(p.a, 0.5f);
}

TEST(Kernels, ColorMatrixIsCoreImagesMatrix) {
  // The matrix runs on unpremultiplied colour, and the result is premultiplied by the new alpha.
  // That is why the colour expectations below carry a factor of 0.5: blue is 0.3 + 0.25 = 0.55,
  // then 0.55 * 0.5.
  const ColorKernelRef kernel = KernelRegistry::shared().colorKernel("colorMatrix");
  // Red takes green, green is doubled, blue gets a bias, alpha is multiplied.
  const std::vector<double> m{0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5, 0, 0, 0.25, 0};
  ImageContext context;
  const PixelF p = context.readPixel(kernel->apply(floatImage(1, 1, {{0.1f, 0.2f, 0.3f, 1}}), {m}), {0, 0});
  EXPECT_NEAR(p.r, 0.2 * 0.5, 1e-7);
  EXPECT_NEAR(p.g, 0.4 * 0.5, 1e-7);
  EXPECT_NEAR(p.b, 0.55 * 0.5, 1e-7);
  EXPECT_NEAR(p.a, 0.5, 1e-7);
  // A vector of the right type but the wrong length is rejected when the kernel is applied, before
  // any rendering.
  EXPECT_THROW(kernel->apply(floatImage(1, 1, {{0, 0, 0, 1}}), {std::vector<double>{1, 2}}), KernelError);
}

TEST(Kernels, RegistryKeepsTheFirstKernelOfAName) {
  auto& registry = KernelRegistry::shared();
  // The registry is the process's and keeps what it was given: a name no
  // earlier run of this test registered, so that a repeated run starts anew.
  static int run = 0;
  const std::string name = "kernelTestsDuplicate" + std::to_string(++run);
  const auto first = ColorKernel::make(name, {}, [](const KernelArguments&) {
    return ColorKernel::RowFunction([](const PlanarRow&) {});
  });
  // add returns the kernel that the registry holds under the name. For a new name that is the
  // argument itself; for a duplicate it is the earlier kernel, so callers should keep the returned
  // reference.
  EXPECT_EQ(registry.add(first), first);
  // Must be in place before the duplicate is added, because that add reports the issue counted
  // below.
  ExpectedIssues expected("already registered");
  const auto second = ColorKernel::make(name, {}, [](const KernelArguments&) {
    return ColorKernel::RowFunction([](const PlanarRow&) {});
  });
  EXPECT_EQ(registry.add(second), first);
  EXPECT_EQ(expected.matched(), 1);
  EXPECT_EQ(registry.colorKernel(name), first);
  EXPECT_EQ(registry.colorKernel("noSuchKernel"), nullptr);
  for (const char* builtIn : {"colorMatrix", "gammaAdjust", "linearToSRGBToneCurve", "sRGBToneCurveToLinear"}) {
    EXPECT_NE(registry.colorKernel(builtIn), nullptr) << builtIn;
  }
  EXPECT_NE(registry.compositeKernel("sourceOver"), nullptr);
  EXPECT_NE(registry.compositeKernel("blendWithMask"), nullptr);
}

// A 3×3 box blur as a general kernel: its region of interest grows by one.
// Tiles ask for their regions from several threads at once, hence the atomic.
GeneralKernelRef boxBlur(std::shared_ptr<std::atomic<std::size_t>> requests = nullptr) {
  // The lambdas capture the shared pointer by value, so the counter lives as long as any kernel or
  // processor that uses it.
  return GeneralKernel::make("boxBlur3", 1, {}, [requests](const KernelArguments&) {
    GeneralKernel::Processor processor;
    processor.regionOfInterest = [requests](std::size_t, const Rect& output) {
      // Relaxed order is enough because the counter only counts and guards no other data.
      if (requests) requests->fetch_add(1, std::memory_order_relaxed);
      // Negative insets enlarge the rectangle: {0, 0, 10, 10} becomes {-1, -1, 12, 12}. This
      // margin must cover the neighbours that process reads; a wider blur would need a larger one.
      return output.insetBy(-1, -1);
    };
    processor.process = [](const TileView& out, std::span<const ConstTileView> inputs) {
      // Coordinates are those of the image, not of the tile, so the loops start at the tile's own
      // origin and the same x and y address both input and output.
      for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
        for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x) {
          float sum[4] = {0, 0, 0, 0};
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const PixelF p = inputs[0].read(x + dx, y + dy);
              sum[0] += p.r;
              sum[1] += p.g;
              sum[2] += p.b;
              sum[3] += p.a;
            }
          float* target = out.pixel(x, y);
          for (int c = 0; c < 4; ++c) target[c] = sum[c] / 9;
        }
      }
    };
    return processor;
  });
}

TEST(Kernels, GeneralKernelsReadTheirRegionOfInterestAcrossTiles) {
  const ImagePtr noise = noiseImage(300, 280, 11);
  const ImagePtr blurred = boxBlur()->apply(noise->extent(), {noise}, {});
  ImageContext context;
  const auto pixels = renderPixels(context, blurred, {0, 0, 300, 280});
  // Rendered with a one-pixel border, so the neighbours of edge pixels come from the same renderer
  // and need no special case. Image pixel (x, y) sits at (y + 1) * 302 + (x + 1); the upper left
  // neighbour of (0, 0) is index 0.
  const auto source = renderPixels(context, noise, {-1, -1, 302, 282});
  // Compare with the blur computed directly, including across tile seams.
  for (int y : {0, 1, 127, 128, 255, 256, 279}) {
    for (int x : {0, 1, 255, 256, 299}) {
      float expected = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) expected += source[(y + 1 + dy) * 302 + (x + 1 + dx)].r;
      EXPECT_NEAR(pixels[y * 300 + x].r, expected / 9, 1e-6) << x << "," << y;
    }
  }
}

// Both kernels share one processor definition and one counter, so they differ only in the
// wholeRegion option. Their pixels must match exactly, while the tiled render must ask for more
// regions.
TEST(Kernels, WholeRegionKernelsRunOncePerRender) {
  auto requests = std::make_shared<std::atomic<std::size_t>>(0);
  const GeneralKernelRef tiled = boxBlur(requests);
  GeneralKernel::Options options;
  options.wholeRegion = true;
  const GeneralKernelRef whole = GeneralKernel::make(
      "boxBlur3Whole", 1, {}, [tiled](const KernelArguments& a) { return tiled->prepare(a); }, options);
  const ImagePtr noise = noiseImage(600, 300, 5);
  ImageContext context;
  const auto a = renderPixels(context, whole->apply(noise->extent(), {noise}, {}), {0, 0, 600, 300});
  // Read between the two renders: the counter is never reset, so the tiled share is the later
  // total minus this value.
  const std::size_t calls = requests->load();
  const auto b = renderPixels(context, tiled->apply(noise->extent(), {noise}, {}), {0, 0, 600, 300});
  EXPECT_GT(requests->load() - calls, calls);  // the tiled one asked per tile
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]);
}

TEST(Kernels, CompositesMixPremultipliedInputs) {
  ImageContext context;
  // The constant colour is given unpremultiplied, so it contributes red 0.5. The opaque blue below
  // shows through at 1 - 0.5 = 0.5, and alpha is 0.5 + 1 * 0.5 = 1.
  const ImagePtr red = Image::constant({1, 0, 0, 0.5f});
  const ImagePtr blue = floatImage(1, 1, {{0, 0, 1, 1}});
  const PixelF over = context.readPixel(red->composited(blue), {0, 0});
  EXPECT_NEAR(over.r, 0.5, 1e-7);
  EXPECT_NEAR(over.b, 0.5, 1e-7);
  EXPECT_NEAR(over.a, 1, 1e-7);
  // The composite extends to the union of the extents.
  EXPECT_TRUE(red->composited(blue)->extent().isInfinite());
  const ImagePtr mask = floatImage(2, 1, {{1, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 1}});
  const ImagePtr white = Image::constant({1, 1, 1, 1})->croppedTo({0, 0, 2, 1});
  const ImagePtr black = Image::constant({0, 0, 0, 1})->croppedTo({0, 0, 2, 1});
  // The inputs go in as foreground, background, mask. Where the mask is 0.25 the result is 0.25 *
  // 1 + 0.75 * 0 = 0.25; swapping the first two would give 0.75.
  const ImagePtr blended =
      KernelRegistry::shared().compositeKernel("blendWithMask")->apply({0, 0, 2, 1}, {white, black, mask}, {});
  const auto pixels = renderPixels(context, blended, {0, 0, 2, 1});
  EXPECT_NEAR(pixels[0].r, 1, 1e-7);
  EXPECT_NEAR(pixels[1].r, 0.25, 1e-7);
}

// signedPower raises the magnitude and keeps the sign, so -0.5 squared gives -0.25, and NaN stays
// NaN. clamp instead turns NaN into the lower bound.
TEST(Kernels, RowOperationsHandleNaNAndSigns) {
  alignas(64) float values[16] = {-0.5f, 0.0f, 0.25f, NAN, 2.0f};
  rows::signedPower(values, 16, 2.0f);
  EXPECT_NEAR(values[0], -0.25f, 1e-6);
  EXPECT_EQ(values[1], 0.0f);
  EXPECT_NEAR(values[2], 0.0625f, 1e-7);
  EXPECT_TRUE(std::isnan(values[3]));
  EXPECT_NEAR(values[4], 4.0f, 2e-6);
  alignas(64) float clampMe[16] = {NAN, -1, 0.5f, 7};
  rows::clamp(clampMe, 16, 0, 1);
  EXPECT_EQ(clampMe[0], 0.0f);
  EXPECT_EQ(clampMe[1], 0.0f);
  EXPECT_EQ(clampMe[2], 0.5f);
  EXPECT_EQ(clampMe[3], 1.0f);
}

// The colour matrix without alpha terms or without cross terms gives the
// full matrix's bits for finite values.
TEST(Kernels, ReducedColorMatricesGiveTheFullMatrixBits) {
  alignas(64) float planes[4][64];
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-2, 3);
  for (auto& plane : planes) {
    for (float& v : plane) v = value(random);
  }
  for (int i = 0; i < 64; ++i) planes[3][i] = i % 2 ? 1.0f : 0.25f;
  // Zeros of both signs are planted after the random fill, since they are where skipped terms
  // could change a sign bit.
  planes[0][0] = 0;
  planes[1][1] = -0.0f;
  const std::array<float, 20> full3{0.8f, 0.15f, 0.05f, 0, -0.1f, 0.9f, 0.2f, 0, 0.05f, 0.1f, 0.85f, 0,
                                    0,    0,     0,     1, 0.01f, 0,    -0.3f, 0};
  const std::array<float, 20> diagonal{1.3f, 0, 0, 0, 0, -0.9f, 0, 0, 0, 0, 1.1f, 0, 0, 0, 0, 1, 0, 0.2f, 0, 0};
  for (const auto& m : {full3, diagonal}) {
    alignas(64) float expected[4][64], actual[4][64];
    // The row functions work in place, so each variant gets its own copy of the same planes.
    std::memcpy(expected, planes, sizeof planes);
    std::memcpy(actual, planes, sizeof planes);
    rows::applyColorMatrix({expected[0], expected[1], expected[2], expected[3], 64}, m);
    const PlanarRow row{actual[0], actual[1], actual[2], actual[3], 64};
    if (&m == &diagonal) {
      rows::applyColorMatrixDiagonal(row, m);
    } else {
      rows::applyColorMatrix3(row, m);
    }
    // Comparing bytes tells -0.0f from 0.0f, which a float comparison would treat as equal.
    EXPECT_EQ(std::memcmp(expected, actual, sizeof planes), 0);
  }
}

// The vector curves against the exact formulas: every 16-bit code and a span
// of extended values, within a relative error far below one 16-bit step, and
// extended values survive an encode–decode round trip.
TEST(Kernels, TransferCurvesMatchTheExactFormulas) {
  std::vector<float> inputs;
  // The codes must stay first in the list: the absolute error check below recognises them by
  // index, 0 to 65535.
  for (int code = 0; code <= 65535; ++code) inputs.push_back(static_cast<float>(code) / 65535.0f);
  for (float x = 1.0f; x < 1e4f; x *= 1.013f) inputs.push_back(x);
  for (float x = 1e-6f; x < 1e-2f; x *= 1.05f) inputs.push_back(x);
  const std::size_t count = inputs.size();
  // count is taken before the loop because the vector grows while the negatives are appended. The
  // tail is then padded to a whole multiple of kRowPadding.
  for (std::size_t i = 0; i < count; ++i) inputs.push_back(-inputs[i]);
  while (inputs.size() % kRowPadding != 0) inputs.push_back(0.5f);
  struct Case {
    TransferFunction function;
    float gamma;
  };
  for (const Case c : {Case{TransferFunction::sRGB, 1}, Case{TransferFunction::gamma, 2.2f},
                       Case{TransferFunction::gamma, 1 / 1.1f}, Case{TransferFunction::rec709, 1},
                       Case{TransferFunction::romm, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.function));
    SCOPED_TRACE(c.gamma);
    for (const bool encode : {false, true}) {
      // Rows are 64-byte aligned.
      std::vector<float> storage(inputs.size() + 16);
      // Rounds the address up to the next multiple of 64; an address 20 bytes past a boundary
      // moves on by 44. The 16 extra floats are 64 bytes of slack, so the span still fits.
      const std::span<float> values(
          reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 63) & ~std::uintptr_t{63}),
          inputs.size());
      std::copy(inputs.begin(), inputs.end(), values.begin());
      if (encode) {
        rows::encodeTransfer(c.function, c.gamma, values.data(), values.size());
      } else {
        rows::decodeTransfer(c.function, c.gamma, values.data(), values.size());
      }
      // Relative error overall (float32 rounding of the exponent alone costs
      // about 1e-6 for large values); absolute error over the 16-bit codes.
      double worst = 0, worstCode = 0;
      for (std::size_t i = 0; i < values.size(); ++i) {
        const double exact = encode ? encodeTransfer(c.function, c.gamma, inputs[i])
                                    : decodeTransfer(c.function, c.gamma, inputs[i]);
        const double error = std::fabs(values[i] - exact);
        // The floor of 1e-7 avoids dividing by zero where the exact value is 0.
        worst = std::max(worst, error / std::max(std::fabs(exact), 1e-7));
        if (i <= 65535) worstCode = std::max(worstCode, error);
      }
      EXPECT_LT(worst, 3e-6) << (encode ? "encode" : "decode");
      EXPECT_LT(worstCode, 1.0 / 65535 / 16) << (encode ? "encode" : "decode");
      // After the encode pass, values still holds the encoded numbers, so decoding them in place
      // should give back the inputs.
      if (!encode) continue;
      rows::decodeTransfer(c.function, c.gamma, values.data(), values.size());
      double roundTrip = 0;
      for (std::size_t i = 0; i < values.size(); ++i) {
        // Below 1e-4 the fixed divisor makes this an absolute check, with a limit of 2e-6 * 1e-4 =
        // 2e-10.
        roundTrip = std::max<double>(roundTrip, std::fabs(values[i] - inputs[i]) / std::max(std::fabs(inputs[i]), 1e-4f));
      }
      EXPECT_LT(roundTrip, 2e-6);
    }
  }
  alignas(64) float special[16] = {NAN, 0.0f, -0.0f, 1.0f, -1.0f};
  rows::encodeTransfer(TransferFunction::sRGB, 1, special, 16);
  EXPECT_TRUE(std::isnan(special[0]));
  EXPECT_EQ(special[1], 0.0f);
  // The sign bit is tested directly because -0.0f equals 0.0f in a comparison.
  EXPECT_TRUE(std::signbit(special[2]));
  EXPECT_NEAR(special[3], 1.0f, 2e-7);
  EXPECT_NEAR(special[4], -1.0f, 2e-7);
}

}  // namespace
}  // namespace pelora
