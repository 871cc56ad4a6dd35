/*
 * Checks the conversions between chromaticity, temperature with tint, and white balance gains, and
 * the configuration that holds their results for each decoder. The first tests compare
 * temperatureAndTint with known values, the ends of its table and its inverse,
 * ChromaticityPoint::fromTemperature. The LibRAW tests build on that: make() turns as-shot gains
 * and a camera transform into a default temperature and tint, and whiteBalanceGains() must lead
 * back. The last test checks which part of ImageRenderingConfig answers for which input type.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BalanceModel/BalanceContext.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"

namespace pelora {
namespace {

TEST(TemperatureAndTintTests, KnownChromaticities) {
  // Input is the chromaticity x, y; the other two columns are the expected results, checked to
  // 0.05 in temperature and 0.005 in tint.
  struct Case {
    double x, y, temperature, tint;
  } cases[] = {
      {0.3127, 0.3290, 6503.7, 9.77},
      {0.3457, 0.3585, 5000.7, 9.56},
  };
  for (const auto& c : cases) {
    const auto result = temperatureAndTint({c.x, c.y});
    EXPECT_NEAR(result.temperature, c.temperature, 0.05) << c.x;
    EXPECT_NEAR(result.tint, c.tint, 0.005) << c.x;
  }
}

TEST(TemperatureAndTintTests, EndsOfTheTable) {
  // On line 1 or on its blue side: weight 0, 10⁶/r₁.
  const auto& table = robertsonTable();
  const double u = table[1].u, v = table[1].v;
  const double x = 1.5 * u / (u - 4 * v + 2), y = v / (u - 4 * v + 2);
  // Exact equality holds because no interpolation takes part at weight 0: the result is 10⁶/r₁
  // with r₁ = 10. The bluer point below is held at the same limit instead of running on towards
  // infinity.
  EXPECT_EQ(temperatureAndTint({x, y}).temperature, 100000);
  EXPECT_EQ(temperatureAndTint({0.2, 0.2}).temperature, 100000);
  // Beyond the warm end: measured against the last pair, finite.
  const auto warm = temperatureAndTint({0.6, 0.38});
  EXPECT_TRUE(std::isfinite(warm.temperature) && warm.temperature < 1700);
  EXPECT_TRUE(std::isfinite(warm.tint));
}

TEST(TemperatureAndTintTests, RoundTripsThroughTheChromaticity) {
  // Steps of 7 % spread the samples evenly in ratio, giving 61 temperatures from 1700 to about
  // 98500, each with five tints. The assertions are fatal, so the first bad pair ends the test
  // instead of flooding the log.
  for (double temperature = 1700; temperature <= 100000; temperature *= 1.07) {
    for (double tint : {-50.0, -10.0, 0.0, 25.0, 50.0}) {
      const auto back = temperatureAndTint(ChromaticityPoint::fromTemperature(temperature, tint));
      ASSERT_NEAR(back.temperature, temperature, 0.2) << temperature << " " << tint;
      ASSERT_NEAR(back.tint, tint, 0.01) << temperature << " " << tint;
    }
  }
}

TEST(TemperatureAndTintTests, WhitePointHasUnitLuminance) {
  const auto white = whitePointXYZ(6500, 0);
  const auto p = ChromaticityPoint::fromTemperature(6500, 0);
  // With Y fixed at 1, a chromaticity gives X = x / y and Z = (1 - x - y) / y. The Core Image
  // gains are this same vector, not its reciprocal.
  EXPECT_EQ(white[1], 1);
  EXPECT_NEAR(white[0], p.x / p.y, 1e-15);
  EXPECT_NEAR(white[2], (1 - p.x - p.y) / p.y, 1e-15);
  EXPECT_EQ(CIRAWRenderingConfig::whiteBalanceGains(5000, 3), whitePointXYZ(5000, 3));
}

// Each matrix row sums to 1 (1.7 - 0.5 - 0.2, for instance), so equal camera channels stay neutral
// in sRGB. The gains differ per channel, which lets a mix-up of red and blue show.
const CameraToSRGB kCamera{ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47}),
                           {2.0, 1.0, 1.5}};

TEST(LibRAWRenderingConfigTests, AsShotGainsEqualToTheTransformsGiveTheWhiteOfOnes) {
  // Two different transforms are passed on purpose: kCamera must end up as the one for white
  // balance and the identity as cameraToSRGB. The last two checks would catch swapped arguments.
  const auto config = LibRAWRenderingConfig::make(PixelSize(6000, 4000), ImageOrientation::right, 0.5,
                                                  kCamera.gains, kCamera, CameraToSRGB::identity());
  // k = (1, 1, 1): the white is M · (1, 1, 1) in D50 XYZ.
  const auto m = kCamera.matrix.rows();
  const std::array<double, 3> rgb{m[0] + m[1] + m[2], m[3] + m[4] + m[5], m[6] + m[7] + m[8]};
  const auto& a = sRGBToXYZD50();
  // Row-major products of sRGBToXYZD50 with the row sums of the camera matrix; dividing by X + Y +
  // Z below turns the result into a chromaticity.
  const double X = a[0] * rgb[0] + a[1] * rgb[1] + a[2] * rgb[2];
  const double Y = a[3] * rgb[0] + a[4] * rgb[1] + a[5] * rgb[2];
  const double Z = a[6] * rgb[0] + a[7] * rgb[1] + a[8] * rgb[2];
  const auto expected = temperatureAndTint({X / (X + Y + Z), Y / (X + Y + Z)});
  EXPECT_DOUBLE_EQ(config.defaultTemperature, expected.temperature);
  EXPECT_DOUBLE_EQ(config.defaultTint, expected.tint);
  EXPECT_EQ(config.cameraToSRGB, CameraToSRGB::identity());
  EXPECT_EQ(config.transformForWhiteBalance, kCamera);
}

TEST(LibRAWRenderingConfigTests, WhiteBalanceGainsOfTheDefaultsGiveTheAsShotGainsBack) {
  // The third case has a green gain of 2. Returned gains are relative to green, so {4.2, 2, 3.0}
  // comes back as about 2.1, exactly 1 and about 1.5.
  for (RGBGains asShot : {RGBGains{2.3, 1, 1.4}, RGBGains{1.6, 1, 2.2}, RGBGains{4.2, 2, 3.0}}) {
    const auto config = LibRAWRenderingConfig::make(PixelSize(10, 10), ImageOrientation::up, 0, asShot, kCamera,
                                                    kCamera);
    const auto gains = config.whiteBalanceGains(config.defaultTemperature, config.defaultTint);
    EXPECT_NEAR(gains.r, asShot.r / asShot.g, 1e-3) << asShot.description();
    EXPECT_EQ(gains.g, 1);
    EXPECT_NEAR(gains.b, asShot.b / asShot.g, 1e-3) << asShot.description();
  }
  // Warmer light needs less red gain.
  const auto config = LibRAWRenderingConfig::make(PixelSize(10, 10), ImageOrientation::up, 0, {2, 1, 1.5}, kCamera,
                                                  kCamera);
  EXPECT_GT(config.whiteBalanceGains(4000, 0).b, config.whiteBalanceGains(7000, 0).b);
  EXPECT_LT(config.whiteBalanceGains(4000, 0).r, config.whiteBalanceGains(7000, 0).r);
}

TEST(LibRAWRenderingConfigTests, ZeroGainsGiveFiniteDefaults) {
  // Zero in red, in green (the channel the gains are relative to) and in all three: no such input
  // may turn the defaults into infinity or NaN.
  for (RGBGains asShot : {RGBGains{0, 1, 1.5}, RGBGains{2, 0, 1.5}, RGBGains{0, 0, 0}}) {
    const auto config = LibRAWRenderingConfig::make(PixelSize(10, 10), ImageOrientation::up, 0, asShot, kCamera,
                                                    kCamera);
    EXPECT_TRUE(std::isfinite(config.defaultTemperature)) << asShot.description();
    EXPECT_TRUE(std::isfinite(config.defaultTint)) << asShot.description();
  }
}

TEST(ImageRenderingConfigTests, PartsAnswerForTheirInputTypes) {
  ImageRenderingConfig config;
  // Only the Core Image RAW part is set at first, so questions about the LibRAW type must give
  // nullopt and not borrow its values. The size is returned as stored: 4000 × 6000 is already
  // oriented and is not turned again for ImageOrientation::right.
  config.ciRAW = CIRAWRenderingConfig{PixelSize(4000, 6000), ImageOrientation::right, 0.3, 5000, 4};
  EXPECT_EQ(config.orientedNativeSize(PipelineInputType::usingCIRAW()), PixelSize(4000, 6000));
  EXPECT_EQ(config.orientation(PipelineInputType::usingCIRAW()), ImageOrientation::right);
  EXPECT_EQ(config.orientedNativeSize(PipelineInputType::usingLibRAW()), std::nullopt);
  EXPECT_EQ(config.orientation(PipelineInputType::usingLibRAW()), std::nullopt);
  EXPECT_EQ(config.orientedNativeSize(PipelineInputType::displayDomainInput()), std::nullopt);
  // A display-domain input is upright even when no part is present, whereas its size is unknown
  // without one.
  EXPECT_EQ(config.orientation(PipelineInputType::displayDomainInput()), ImageOrientation::up);

  config.libRAW = LibRAWRenderingConfig::make(PixelSize(6000, 4000), ImageOrientation::down, 0, {2, 1, 1.5},
                                              kCamera, kCamera);
  EXPECT_EQ(config.orientedNativeSize(PipelineInputType::usingLibRAW()), PixelSize(6000, 4000));
  EXPECT_EQ(config.orientation(PipelineInputType::usingLibRAW()), ImageOrientation::down);

  // The balance controls read the as-shot values of the configuration's parts.
  EXPECT_EQ(BalanceContext::make(PipelineInputType::usingCIRAW(), config), BalanceContext::ciRAW(5000, 4));
  EXPECT_EQ(BalanceContext::make(PipelineInputType::usingLibRAW(), config),
            BalanceContext::libRAW(config.libRAW->defaultTemperature, config.libRAW->defaultTint));
}

}  // namespace
}  // namespace pelora
