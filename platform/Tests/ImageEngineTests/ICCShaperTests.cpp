/*
 * Renders one-row float images tagged with an ICC profile and compares the pixels with a
 * reference, in most cases lcms2's own transform of the same colours. Profiles arrive as
 * serialized bytes, from fixtures, named spaces or lcms2 calls made here, and are parsed by
 * ColorProfile::fromICCData. Whether iccShaperToWorking() is null is tested before pixels are
 * compared, so a match is credited to the intended conversion. With a shaper the match is held to
 * a tolerance, or to exact equality for an identity profile; without one it is held to float
 * equality.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ICCShaper.h"
#include "ImageEngine/ImageContext.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestImages.h"

namespace pelora {
namespace {

using testing::floatImage;
using testing::renderPixels;

// Takes ownership of the handle: it is closed here, so a caller must not use or close it
// afterwards.
std::vector<std::uint8_t> saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  // With a null buffer lcms2 only reports the size needed; the second call fills the buffer
  // allocated from it.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// What lcms2's own transform of `profile` into the working space makes of
// `colours` (grey profiles: of their red values).
std::vector<PixelF> lcmsConverted(const ColorProfileRef& profile, const std::vector<PixelF>& colours) {
  const bool gray = profile->model() == ColorModel::gray;
  const std::size_t n = colours.size();
  // Planar layout: all reds, then all greens, then all blues. With n = 3, the green of colour 1 is
  // at in[4].
  std::vector<float> in(3 * n), out(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    in[i] = colours[i].r;
    in[n + i] = colours[i].g;
    in[2 * n + i] = colours[i].b;
  }
  const auto plane = static_cast<cmsUInt32Number>(n * sizeof(float));
  // All colours form one line, so both line strides can be 0. The last two arguments are the
  // distances in bytes, not floats, between planes; grey input has a single plane and needs none.
  cmsDoTransformLineStride(static_cast<cmsHTRANSFORM>(profile->lcmsTransformToWorking()), in.data(), out.data(),
                           static_cast<cmsUInt32Number>(n), 1, 0, 0, gray ? 0 : plane, plane);
  std::vector<PixelF> result(n);
  // The transform carries colour only, so alpha is copied from the input.
  for (std::size_t i = 0; i < n; ++i) result[i] = {out[i], out[n + i], out[2 * n + i], colours[i].a};
  return result;
}

// Every 8-bit code on every channel, other values between them, and values
// beyond 0…1 as extended sources hold them.
std::vector<PixelF> probeColours() {
  std::vector<PixelF> colours;
  for (int k = 0; k < 256; ++k) {
    // Red rises while green falls. As 97 is odd, k * 97 modulo 256 takes each code once, in
    // scattered order: k = 3 gives 291 - 256 = 35.
    colours.push_back({k / 255.0f, (255 - k) / 255.0f, static_cast<float>((k * 97) % 256) / 255.0f, 1});
  }
  // A fixed seed gives the same colours in every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, and dividing by 2^24 keeps the result in 0…1 with 1
    // itself excluded.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int k = 0; k < 512; ++k) colours.push_back({next(), next(), next(), 1});
  // Blue mirrors red, so both ends are passed in one colour: v = 3 gives blue -2, v = -0.25 gives
  // blue 1.25.
  for (float v : {-0.25f, -0.001f, 1.0001f, 1.4f, 3.0f}) colours.push_back({v, 0.5f, 1 - v, 1});
  return colours;
}

struct Case {
  const char* name;
  std::vector<std::uint8_t> icc;
};

TEST(ICCShaper, MatrixCurveProfilesConvertAsLcms2DoesWithinTheTolerance) {
  const std::vector<Case> cases{
      {"camera sRGB, tabulated curves", testing::cameraSRGBProfile()},
      {"Display P3, parametric curves", testing::displayP3Profile()},
      {"Adobe RGB, a pure power", ColorProfile::named(NamedColorSpace::adobeRGB1998)->iccData()},
      {"grey, gamma 1.8", testing::grayGammaProfile(1.8)},
  };
  ImageContext context;
  const auto colours = probeColours();
  for (const Case& c : cases) {
    const ColorProfileRef profile = ColorProfile::fromICCData(c.icc);
    ASSERT_NE(profile->iccShaperToWorking(), nullptr) << c.name;
    const auto expected = lcmsConverted(profile, colours);
    // The image is one pixel high and rendered over its whole extent, so pixel i belongs to colour
    // i.
    const auto actual = renderPixels(context, floatImage(static_cast<int>(colours.size()), 1, colours, profile),
                                     {0, 0, static_cast<double>(colours.size()), 1});
    ASSERT_EQ(actual.size(), expected.size());
    float worst = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      worst = std::max({worst, std::fabs(actual[i].r - expected[i].r), std::fabs(actual[i].g - expected[i].g),
                        std::fabs(actual[i].b - expected[i].b)});
    }
    // The bound is an absolute difference in working-space values, the same for dark colours and
    // for those beyond 1.
    EXPECT_LE(worst, engine::kICCShaperTolerance) << c.name;
  }
}

TEST(ICCShaper, AGreyStaysNeutralAndAnIdentityProfileChangesNothing) {
  ImageContext context;
  // The sRGB profile's greys come out grey: its matrix takes white to white.
  const ColorProfileRef srgb = ColorProfile::fromICCData(testing::cameraSRGBProfile());
  std::vector<PixelF> greys;
  // Steps of 5 end exactly on 255, which makes the last entry the white that grey.back() checks.
  for (int k = 0; k < 256; k += 5) greys.push_back({k / 255.0f, k / 255.0f, k / 255.0f, 1});
  const auto grey = renderPixels(context, floatImage(static_cast<int>(greys.size()), 1, greys, srgb),
                                 {0, 0, static_cast<double>(greys.size()), 1});
  for (const PixelF& p : grey) {
    EXPECT_NEAR(p.r, p.g, 2e-5);
    EXPECT_NEAR(p.b, p.g, 2e-5);
  }
  EXPECT_NEAR(grey.back().g, 1.0f, 2e-5);

  // A profile of the working space itself: linear curves, the identity,
  // values passed through bit for bit, those beyond 0…1 too.
  const ColorProfileRef working =
      ColorProfile::fromICCData(ColorProfile::named(NamedColorSpace::extendedLinearSRGB)->iccData());
  const engine::ICCShaper* shaper = working->iccShaperToWorking();
  ASSERT_NE(shaper, nullptr);
  EXPECT_TRUE(shaper->identityMatrix());
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(shaper->linearCurve(c));
  // The negative value and the one above 1 would show any clamping on the way.
  const std::vector<PixelF> colours{{0.1f, 0.5f, 0.9f, 1}, {-0.3f, 1.7f, 0.0f, 1}, {1, 1, 1, 1}};
  const auto through = renderPixels(context, floatImage(3, 1, colours, working), {0, 0, 3, 1});
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_EQ(through[i].r, colours[i].r);
    EXPECT_EQ(through[i].g, colours[i].g);
    EXPECT_EQ(through[i].b, colours[i].b);
  }
}

// An RGB profile with an A2B0 lookup table (which lcms2 prefers to the
// matrix and curves) that halves every code of the connection space.
std::vector<std::uint8_t> lookupTableProfile() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const cmsCIExyY white = {0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  // The profile holds its own copies of the curve, and the three entries share one pointer, so it
  // is freed once.
  cmsFreeToneCurve(curve);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 3, 3, nullptr);
  // Called for each of the 9 × 9 × 9 grid nodes to fill the table; colours between nodes are
  // interpolated. Full scale 65535 becomes 32767.
  cmsStageSampleCLut16bit(
      table,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        for (int c = 0; c < 3; ++c) out[c] = static_cast<cmsUInt16Number>(in[c] / 2);
        return TRUE;
      },
      nullptr, 0);
  // lutAtoBType stores a table between curves (here the identity).
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  // The pipeline owns its stages once inserted, so cmsPipelineFree releases them too; the tag
  // keeps its own copy.
  cmsPipelineInsertStage(pipeline, cmsAT_END, table);
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
  cmsPipelineFree(pipeline);
  return saved(profile);
}

TEST(ICCShaper, ProfilesWithLookupTablesKeepLcms2sTransform) {
  const ColorProfileRef profile = ColorProfile::fromICCData(lookupTableProfile());
  EXPECT_EQ(profile->iccShaperToWorking(), nullptr);
  ImageContext context;
  // White stays last, because the final check reads it as actual[2].
  const std::vector<PixelF> colours{{0.2f, 0.5f, 0.9f, 1}, {0.9f, 0.1f, 0.4f, 1}, {1, 1, 1, 1}};
  const auto expected = lcmsConverted(profile, colours);
  const auto actual = renderPixels(context, floatImage(3, 1, colours, profile), {0, 0, 3, 1});
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_FLOAT_EQ(actual[i].r, expected[i].r);
    EXPECT_FLOAT_EQ(actual[i].g, expected[i].g);
    EXPECT_FLOAT_EQ(actual[i].b, expected[i].b);
  }
  // The table is what converts: white lands away from the matrix's white.
  EXPECT_GT(std::max({std::fabs(actual[2].r - 1), std::fabs(actual[2].g - 1), std::fabs(actual[2].b - 1)}), 0.02f);
}

}  // namespace
}  // namespace pelora
