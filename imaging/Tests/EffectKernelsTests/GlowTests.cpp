/*
 * Covers the two glow effects, diffusion and halation, which both reduce to a GlowPlan: a working
 * scale, a chain of blur sigmas and the amounts for mixing them. The tests check the plans as
 * numbers, compare the combined glow kernel with separate blurs and mixes, and then look at the
 * finished effects on a small bright spot. Sigmas in a plan are chained, meaning that each blur
 * works on the result of the one before, so a sigma cannot be read as the total blur at that
 * stage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/ImageContext.h"
#include "EffectKernels/Glow.h"

namespace pelora {
namespace {

// Grey 0.1 with a bright square in the middle.
ImagePtr spot(int size, float background) {
  Bitmap bitmap(PixelFormat::rgbaf, size, size);
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < size; ++x) {
      // Distances below 3 give offsets -2 to 2, a lit square of 5 × 5 pixels. At size 40 it covers
      // columns and rows 18 to 22.
      const bool lit = std::abs(x - size / 2) < 3 && std::abs(y - size / 2) < 3;
      const float v = lit ? 4.0f : background;
      row[x] = {v, v, v, 1};
    }
  }
  return Image::make(bitmap, nullptr);
}

std::vector<PixelF> glowPixels(const ImagePtr& image) {
  const ImageContext context;
  const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgbaf);
  std::vector<PixelF> pixels;
  // Copies row by row through row(y), so the result is tightly packed whatever the bitmap's row
  // stride is, and tests can index it as y × width + x.
  for (int y = 0; y < bitmap.height(); ++y) {
    const auto* row = reinterpret_cast<const PixelF*>(bitmap.view().row(y));
    pixels.insert(pixels.end(), row, row + bitmap.width());
  }
  return pixels;
}

TEST(Glow, PlansFollowTheImageSize) {
  const GlowPlan diffusion = DiffusionInput{}.plan(5472, 3648);
  EXPECT_EQ(diffusion.scale, 0.33);
  ASSERT_EQ(diffusion.chainedSigmas.size(), 3u);
  EXPECT_NEAR(diffusion.chainedSigmas[0], 13.86, 0.005);
  EXPECT_NEAR(diffusion.chainedSigmas[1], 35.33, 0.005);
  EXPECT_NEAR(diffusion.chainedSigmas[2], 93.93, 0.005);
  EXPECT_EQ(diffusion.mixAmounts, (std::vector<double>{0.5, 0.5}));  // 0.25, 0.25, 0.5
  // Swapping width and height leaves the sigmas alone: portrait and landscape versions of a photo
  // glow alike.
  EXPECT_EQ(DiffusionInput{}.plan(3648, 5472).chainedSigmas, diffusion.chainedSigmas);

  const GlowPlan halation = HalationInput{}.plan(5472, 3648);
  EXPECT_EQ(halation.scale, 1);
  ASSERT_EQ(halation.chainedSigmas.size(), 2u);
  EXPECT_NEAR(halation.chainedSigmas[0], 4, 1e-12);
  // Variances of successive Gaussian blurs add up. A total sigma of 8 after a first blur of 4
  // needs a second of √(64 - 16) ≈ 6.93, not 4.
  EXPECT_NEAR(halation.chainedSigmas[0] * halation.chainedSigmas[0] +
                  halation.chainedSigmas[1] * halation.chainedSigmas[1],
              64, 1e-9);
  EXPECT_EQ(halation.mixAmounts, (std::vector<double>{1.0 / 3}));  // 2/3, 1/3
}

// The glow runs its chain of blurs in one kernel; it equals blurring one
// blur after another and mixing them as the plans say (blur 1 over blur 2,
// that over blur 3; blur 2 over blur 1), up to rounding (values up to 4).
TEST(Glow, ChainedGlowEqualsSeparateBlursAndMixes) {
  const ImagePtr image = spot(120, 0.1f);
  const Rect E = image->extent();
  for (const double scale : {1.0, 0.5}) {
    // These sigmas are in pixels of the scaled-down source: the separate blurs below use the same
    // numbers on source, without multiplying by scale.
    const GlowPlan diffusion{scale, {6.2, 12.0, 25.0}, {0.5, 0.5}};
    const GlowPlan halation{scale, {1.5, 2.6}, {1.0 / 3}};
    ImagePtr source = image;
    if (scale != 1) {
      // Clamping before scaling lets samples at the border read repeated edge pixels. Without it
      // they would mix in the transparent outside and darken the rim; the upscaling below clamps
      // for the same reason.
      source = image->clampedToExtent()
                   ->transformed(AffineTransform::scale(scale, scale))
                   ->croppedTo(Rect{0, 0, E.width * scale, E.height * scale});
    }
    const auto upscaled = [&](const ImagePtr& glow) {
      if (scale == 1) return glow->croppedTo(E);
      return glow->clampedToExtent()->transformed(AffineTransform::scale(1 / scale, 1 / scale))->croppedTo(E);
    };
    const ImagePtr d1 = gaussianBlurred(source, 6.2), d2 = gaussianBlurred(d1, 12), d3 = gaussianBlurred(d2, 25);
    const ImagePtr h1 = gaussianBlurred(source, 1.5), h2 = gaussianBlurred(h1, 2.6);
    // Halation hands its second blur to mixed first, diffusion its first blur. At 1/3 a reversed
    // mix gives a visible error, which the equal halves of diffusion's first mix could not reveal.
    const std::vector<std::pair<GlowPlan, ImagePtr>> cases{
        {diffusion, upscaled(mixed(mixed(d1, d2, 0.5), d3, 0.5))}, {halation, upscaled(mixed(h2, h1, 1.0 / 3))}};
    for (const auto& [plan, expected] : cases) {
      const auto got = glowPixels(glowImage(image, plan));
      const auto want = glowPixels(expected);
      ASSERT_EQ(got.size(), want.size());
      float worst = 0;
      for (std::size_t i = 0; i < got.size(); ++i) {
        // The spot is grey, so red stands for all three colours; alpha is compared as well, since
        // the blurs run over it too.
        worst = std::max({worst, std::fabs(got[i].r - want[i].r), std::fabs(got[i].a - want[i].a)});
      }
      EXPECT_LT(worst, 4e-6f) << "blurs " << plan.chainedSigmas.size() << " scale " << scale;
    }
  }
}

TEST(Glow, AmountGatesAndKernelsTakeTheUnclampedImageFirst) {
  const ImagePtr image = spot(40, 0.1f);
  // Zero and negative amounts hand back the very image passed in, so a switched-off effect adds no
  // step to the render.
  EXPECT_EQ(DiffusionInput{.amount = 0}.apply(image), image);
  EXPECT_EQ(HalationInput{.amount = -1}.apply(image), image);
  for (const ImagePtr& output : {DiffusionInput{}.apply(image), HalationInput{}.apply(image)}) {
    EXPECT_EQ(output->extent(), image->extent());
    ASSERT_EQ(output->inputs().size(), 2u);
    // The image itself, through the intermediate the glow reads too.
    const ImagePtr& first = output->inputs()[0];
    // The first input is an intermediate node whose own input is the original image. Were it the
    // clamped image, the kernel's input would no longer have the image's finite extent.
    ASSERT_EQ(first->kind(), Image::Kind::intermediate);
    EXPECT_EQ(first->inputs()[0], image);
  }
}

TEST(Glow, FlatAreasStayAndBrightSpotsGlow) {
  const ImagePtr flat = spot(40, 0.1f);
  const auto before = glowPixels(flat);
  const auto diffused = glowPixels(DiffusionInput{.radius = 20}.apply(flat));
  const auto haloed = glowPixels(HalationInput{.amount = 1, .size = 300}.apply(flat));
  // near is row 20, column 26, four pixels right of the last lit column; far is the corner pixel.
  // Despite its name, flat holds the bright spot.
  const std::size_t near = 20 * 40 + 26, far = 0;
  EXPECT_GT(diffused[near].r, before[near].r);
  EXPECT_GT(haloed[near].r, before[near].r);
  // The red gain must exceed the blue one, which shows the halo is tinted and not just brighter.
  EXPECT_GT(haloed[near].r - before[near].r, haloed[near].b - before[near].b);  // red halo
  EXPECT_LT(diffused[20 * 40 + 20].r, before[20 * 40 + 20].r);  // the spot spreads its light
  EXPECT_NEAR(haloed[far].g, before[far].g, 0.05f);

  // Halation's clip keeps dark-near-bright pixels from being pushed darker.
  const auto unclipped = glowPixels(HalationInput{.amount = 1, .size = 300, .clipNegative = false}.apply(flat));
  const auto clipped = glowPixels(HalationInput{.amount = 1, .size = 300}.apply(flat));
  // The tolerance of 1e-6 leaves room for rounding; beyond it no pixel may lose red.
  for (std::size_t i = 0; i < before.size(); ++i) ASSERT_GE(clipped[i].r, before[i].r - 1e-6f);
  // Without the clip the lit centre does get darker, so the check above is not true merely by luck
  // of the image.
  EXPECT_LT(unclipped[20 * 40 + 20].r, before[20 * 40 + 20].r);
}

}  // namespace
}  // namespace pelora
