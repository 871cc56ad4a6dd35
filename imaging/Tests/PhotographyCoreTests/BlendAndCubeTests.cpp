/*
 * Checks the scalar blend and colour cube functions against values worked out by hand, then checks
 * the row versions of the cube against the scalar lookup. sampleColorCube is the reference:
 * prepared rows may differ from it by a small tolerance, while colorCubeRow must give the same
 * bits on every SIMD target. Pixels are premultiplied, and rows are planar, with one run of floats
 * for each channel.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "PhotographyCore/BlendMath.h"
#include "PhotographyCore/ColorCube.h"
#include "RowHelpers.h"

namespace pelora {
namespace {

constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();

// Alpha is compared along with the colours, and a NaN on either side fails, since no difference
// from NaN is within a tolerance.
void expectNear(const PixelF& a, const PixelF& b, float tolerance = 1e-6f) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(component(a, c), component(b, c), tolerance) << "channel " << c;
}

TEST(BlendMath, MaskRectangles) {
  const RectD extent{10, 20, 200, 100};
  EXPECT_EQ(maskTargetRect(extent, MaskRect::one()), extent);
  EXPECT_EQ(maskTargetRect(extent, {0.5, 0, 0.5, 1}), (RectD{110, 20, 100, 100}));
  // The mask rectangle is a fraction of the extent, so {0.5, 0, 0.5, 1} starts at 10 + 0.5 * 200 =
  // 110 and is 100 wide. A 50 by 25 mask must then be scaled by 2 and 4 to fill 100 by 100.
  const MaskPlacement placement = maskPlacement(extent, {0, 0, 50, 25}, {0.5, 0, 0.5, 1});
  EXPECT_EQ(placement, (MaskPlacement{2, 4, 110, 20}));
}

TEST(BlendMath, ModesOnOpaquePixels) {
  const PixelF upper{0.5f, 0.25f, 1, 1}, lower{0.5f, 0.5f, 0.5f, 1};
  expectNear(blendPremultiplied(ImageBlendMode::normal, upper, lower), upper);
  expectNear(blendPremultiplied(ImageBlendMode::multiply, upper, lower), {0.25f, 0.125f, 0.5f, 1});
  expectNear(blendPremultiplied(ImageBlendMode::screen, upper, lower), {0.75f, 0.625f, 1, 1});
  // Luminosity keeps the lower image's hue with the upper's luminance.
  const PixelF lum = blendPremultiplied(ImageBlendMode::luminosity, upper, lower);
  // This comes to 0.4075. The lower pixel is grey, so it has no hue to keep and all three channels
  // take that value.
  const float upperLum = 0.3f * 0.5f + 0.59f * 0.25f + 0.11f * 1;
  expectNear(lum, {upperLum, upperLum, upperLum, 1});
  // Colour keeps the upper image's chroma with the lower's luminance.
  const PixelF colour = blendPremultiplied(ImageBlendMode::color, upper, lower);
  // Moving the luminance from 0.4075 to 0.5 adds 0.0925 to each channel, which takes blue to
  // 1.0925. Both checks hold only because that value is not pulled back to 1: clipping would
  // change the luminance or shrink the distance between red and green.
  EXPECT_NEAR(0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b, 0.5f, 1e-6);
  EXPECT_NEAR(colour.r - colour.g, upper.r - upper.g, 1e-6);
}

TEST(BlendMath, TransparencyAndExtendedValuesStayFinite) {
  const PixelF lower{0.2f, 0.4f, 0.6f, 1};
  for (auto mode : {ImageBlendMode::normal, ImageBlendMode::color, ImageBlendMode::luminosity,
                    ImageBlendMode::multiply, ImageBlendMode::screen}) {
    // A fully transparent upper layer leaves the lower one.
    expectNear(blendPremultiplied(mode, {0, 0, 0, 0}, lower), lower);
    // Over a transparent lower layer the upper one shows as it is.
    expectNear(blendPremultiplied(mode, {0.1f, 0.2f, 0.3f, 0.5f}, {0, 0, 0, 0}), {0.1f, 0.2f, 0.3f, 0.5f});
    // These cover values above 1, a negative channel and a grey with no chroma, where a division
    // by the channel spread would give NaN. Only finiteness is required, not a particular colour.
    for (const PixelF& upper : {PixelF{2, 2, 2, 1}, PixelF{-0.5f, 3, 0.1f, 1}, PixelF{5, 0, 0, 1}}) {
      const PixelF out = blendPremultiplied(mode, upper, {2, 2, 2, 1});
      for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(component(out, c))) << int(mode);
    }
  }
}

TEST(BlendMath, MaskAndOpacitySteps) {
  const PixelF p{1, 0, 0, 1}, s{0, 0, 1, 1};
  expectNear(blendWithMask(p, s, 1), p);
  expectNear(blendWithMask(p, s, 0), s);
  expectNear(blendWithMask(p, s, 0.25f), {0.25f, 0, 0.75f, 1});
  expectNear(applyOpacity(p, 0.5), {0.5f, 0, 0, 0.5f});
  // Opacity above 1 acts as 1. Below it, alpha is scaled with the colours, as premultiplied pixels
  // need.
  expectNear(applyOpacity(p, 1.5), p);
  // Opacity 0 in normal mode shows the source.
  expectNear(blendPremultiplied(ImageBlendMode::normal, applyOpacity(p, 0), s), s);
}

TEST(ColorCube, ToneCurveEntriesInRedFastestOrder) {
  const ColorCube cube = makeToneCurveCube({0, 1}, {0, 0.5}, {1, 0});
  ASSERT_EQ(cube.dimension, 2);
  // Sample (r, g, b) starts at float 4 * (r + 2 * g + 4 * b). The blue curve runs from 1 down to
  // 0, so the first four samples hold blue 1 and the last four blue 0.
  const std::vector<float> expected = {0, 0, 1, 1, 1, 0, 1, 1, 0, 0.5f, 1, 1, 1, 0.5f, 1, 1,
                                       0, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 0, 1, 1, 0.5f, 0, 1};
  EXPECT_EQ(cube.entries, expected);
}

TEST(ColorCube, ShortOrMissingCurvesStaySafe) {
  // Green and blue shorter than red: only the common length is used.
  const ColorCube cube = makeToneCurveCube({0, 0.5, 1}, {0, 1}, {0, 1});
  EXPECT_EQ(cube.dimension, 2);
  EXPECT_TRUE(cube.isValid());
  EXPECT_EQ(makeToneCurveCube({}, {}, {}), ColorCube::identity(2));
  // One-point curves still have to give a usable cube, although a dimension of 1 is not valid, as
  // the checks below show.
  const ColorCube constant = makeToneCurveCube({0.25}, {0.5}, {0.75});
  expectNear(sampleColorCube(constant, {0.9f, 0.1f, 0.4f, 1}, false), {0.25f, 0.5f, 0.75f, 1});
  // One sample has the right number of floats for dimension 1 but leaves no interval to
  // interpolate in; dimension 3 needs 108 floats, not 4.
  EXPECT_FALSE((ColorCube{1, std::vector<float>(4)}.isValid()));
  EXPECT_FALSE((ColorCube{3, std::vector<float>(4)}.isValid()));
}

TEST(ColorCube, TrilinearSampling) {
  const ColorCube identity = ColorCube::identity(33);
  for (const PixelF& c : {PixelF{0.1f, 0.5f, 0.9f, 0.5f}, PixelF{0, 1, 0.33f, 1}}) {
    expectNear(sampleColorCube(identity, c, false), c, 1e-6f);
  }
  // Clamped without extrapolation, continued with it.
  expectNear(sampleColorCube(identity, {-0.5f, 1.5f, 0.5f, 1}, false), {0, 1, 0.5f, 1});
  expectNear(sampleColorCube(identity, {-0.5f, 1.5f, 0.5f, 1}, true), {-0.5f, 1.5f, 0.5f, 1}, 1e-5f);
  const ColorCube curve = makeToneCurveCube({0, 0.5, 0.6}, {0, 0.5, 1}, {0, 0.5, 1});
  // Three samples put 0.75 at position 1.5, halfway between 0.5 and 0.6, hence 0.55.
  EXPECT_NEAR(sampleColorCube(curve, {0.75f, 0, 0, 1}, false).r, 0.55f, 1e-6);
  for (bool extrapolate : {false, true}) {
    const PixelF out = sampleColorCube(curve, {kFloatNaN, std::numeric_limits<float>::infinity(), -1e30f, 1}, extrapolate);
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(component(out, c)));
  }
}

TEST(ColorCube, PreparedRowsMatchPointSampling) {
  ColorCube swapped = ColorCube::identity(5);
  for (std::size_t i = 0; i < swapped.entries.size(); i += 4) std::swap(swapped.entries[i], swapped.entries[i + 2]);
  ColorCube translucent = swapped;
  // This is the alpha of the black corner. The second pixel below lies in the cell at that corner,
  // so its result depends on the changed entry, and a row that assumed an opaque table would miss
  // it.
  translucent.entries[3] = 0.5f;
  const ColorCube curve = makeToneCurveCube({0, 0.1, 0.7, 1}, {1, 0.5, 0.2, 0}, {0, 0, 0.5, 2});
  for (const ColorCube* cube : std::vector<const ColorCube*>{&swapped, &translucent, &curve}) {
    for (bool extrapolate : {false, true}) {
      PixelF px[4] = {{0.1f, 0.5f, 0.9f, 1}, {0.05f, 0.01f, 0.02f, 0.5f}, {-0.2f, 1.3f, 0.5f, 1}, {kFloatNaN, 0.3f, 1, 1}};
      PixelF expected[4];
      for (int i = 0; i < 4; ++i) expected[i] = sampleColorCube(*cube, px[i], extrapolate);
      testing::onRow(px, 4, prepareColorCube(*cube, extrapolate));
      for (int i = 0; i < 4; ++i) expectNear(px[i], expected[i], 2e-6f);
    }
  }
}

// The vector rows of a cube against the point lookup, on every SIMD target:
// the same bits in every channel, for tables of two, seventeen and
// thirty-three samples an axis, opaque and translucent, with and without
// extrapolation, over values inside, on and beyond the samples (NaN, the
// infinities, ±3e38, −0), in rows of a length no vector width divides.
TEST(ColorCube, RowsGiveThePointLookupsBitsOnEveryTarget) {
  std::mt19937 random(33);
  std::uniform_real_distribution<float> entry(-0.2f, 1.3f), inside(-0.5f, 1.5f), alpha(0, 1);
  const auto randomCube = [&](int n, bool opaque) {
    ColorCube cube{n, std::vector<float>(static_cast<std::size_t>(n) * n * n * 4)};
    for (std::size_t i = 0; i < cube.entries.size(); ++i) cube.entries[i] = i % 4 == 3 ? (opaque ? 1 : alpha(random)) : entry(random);
    return cube;
  };
  const ColorCube cubes[] = {randomCube(33, true), randomCube(17, false), randomCube(2, true)};
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float special[] = {kFloatNaN, inf, -inf, 3e38f, -3e38f, 3.1e38f, -0.0f, 0, 1, 0.5f, 1.0f / 32, 31.0f / 32, 2};
  constexpr std::size_t kCount = 1037;
  std::vector<float> planes(4 * kCount);
  // Every fifth float is a special value. The plane length leaves a remainder of 2 when divided by
  // 5, so the special values fall on different pixels in red, green and blue, and no pixel has
  // more than one of them. The alpha plane is overwritten next with values from 0 to 1.
  for (std::size_t i = 0; i < planes.size(); ++i) planes[i] = i % 5 == 0 ? special[(i / 5) % std::size(special)] : inside(random);
  for (std::size_t i = 0; i < kCount; ++i) planes[3 * kCount + i] = alpha(random);
  for (const ColorCube& cube : cubes) {
    bool opaque = true;
    for (std::size_t i = 3; i < cube.entries.size(); i += 4) opaque = opaque && cube.entries[i] == 1;
    for (bool extrapolate : {false, true}) {
      SCOPED_TRACE(std::to_string(cube.dimension) + (extrapolate ? " extrapolating" : ""));
      std::vector<PixelF> expected(kCount);
      for (std::size_t i = 0; i < kCount; ++i)
        expected[i] = sampleColorCube(cube, {planes[i], planes[kCount + i], planes[2 * kCount + i], planes[3 * kCount + i]},
                                      extrapolate);
      // Goes through the targets that are both compiled in and supported by this processor, and
      // pins the dispatch to one at a time.
      for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        // The row is transformed in place, so each target needs a new copy of the input.
        std::vector<float> row = planes;
        colorCubeRow(cube, extrapolate, opaque,
                     ColourRow{row.data(), row.data() + kCount, row.data() + 2 * kCount, row.data() + 3 * kCount, kCount});
        // Comparing bits tells −0 from 0 and lets two identical NaNs match; a float comparison
        // would do neither.
        for (std::size_t i = 0; i < kCount; ++i)
          for (std::size_t c = 0; c < 4; ++c)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(row[c * kCount + i]), std::bit_cast<std::uint32_t>(component(expected[i], c)))
                << hwy::TargetName(target) << ", pixel " << i << " channel " << c << ": " << row[c * kCount + i] << " for "
                << component(expected[i], c);
      }
      // Zero lifts the pin, so that later code picks its target normally again.
      hwy::SetSupportedTargetsForTest(0);
    }
  }
}

}  // namespace
}  // namespace pelora
