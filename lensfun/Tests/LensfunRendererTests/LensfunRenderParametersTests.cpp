/*
 * Checks how the calibrations of a lens are interpolated to one shot and turned into render
 * parameters. The helpers build lenses from hand-written calibrations; the interpolation functions
 * pick a calibration set by crop factor, then a model, then blend its coefficients.
 * LensfunRenderParameters gathers those results, pads the coefficient lists to fixed lengths,
 * works out the scale that hides empty borders, and can then be reduced by options or stored as
 * JSON.
 */
#include <gtest/gtest.h>

#include "Coding/JSON.h"
#include "LensfunRenderer/LensfunRenderParameters.h"

namespace pelora {
namespace {

// Builds one calibration at a focal length. The crop factor defaults to 1, so tests that pass a
// crop of 1 find all of these in the same set.
LensfunCalibration calibration(LensfunCalibrationType type, std::string model, float focal,
                               std::vector<float> coefficients, float crop = 1.0f) {
  LensfunCalibration c;
  c.type = type;
  c.model = std::move(model);
  c.focalLength = focal;
  c.coefficients = std::move(coefficients);
  c.cropFactor = crop;
  return c;
}

// Vignetting also depends on aperture and distance, so these are set on top of the common fields.
LensfunCalibration vignette(float focal, float aperture, float distance, std::vector<float> k) {
  auto c = calibration(LensfunCalibrationType::vignetting, "pa", focal, std::move(k));
  c.aperture = aperture;
  c.focusDistance = distance;
  return c;
}

// Maker and model are mere fillers; only the order and content of the calibrations matter to the
// tests.
Lens lensOf(std::vector<LensfunCalibration> calibrations) {
  LensfunLensInfo info;
  info.maker = "M", info.model = "L";
  info.calibrations = std::move(calibrations);
  return Lens(info);
}

constexpr auto D = LensfunCalibrationType::distortion;
constexpr auto T = LensfunCalibrationType::tca;

TEST(LensfunInterpolation, DistortionSplineOverScaledCoefficients) {
  const auto lens = lensOf({calibration(D, "ptlens", 50, {9, 9, 9}), calibration(D, "poly3", 24, {0.01f}),
                            calibration(D, "poly3", 70, {-0.02f})});
  // The first calibration's model decides: ptlens, exact at 50 only.
  EXPECT_EQ(interpolateDistortion(lens, 1, 50)->first, "ptlens");
  const auto poly = lensOf({calibration(D, "poly3", 24, {0.01f}), calibration(D, "poly3", 70, {-0.02f}),
                            calibration(D, "ptlens", 35, {9, 9, 9})});
  // The ptlens entry at 35 is ignored although it is the closest below 50. Coefficients are
  // multiplied by their focal length first: 0.01 · 24 = 0.24 and −0.02 · 70 = −1.4. With only two
  // points both tangents equal the difference −1.64, which makes the spline a straight line: 0.24
  // − 1.64 · 26 / 46 = −0.68696, and divided by 50 that is −0.013739.
  const auto at50 = interpolateDistortion(poly, 1, 50);
  ASSERT_TRUE(at50);
  EXPECT_EQ(at50->first, "poly3");
  ASSERT_EQ(at50->second.size(), 1u);
  EXPECT_NEAR(at50->second[0], -0.013739, 1e-6);
  struct Case {
    float focal;
    float expected;
  };
  // Outside the calibrated range the nearest calibration is used as it is, without extrapolation:
  // 18 takes the one at 24 and 100 the one at 70. The exact comparison also shows that no rounding
  // from scaling and unscaling creeps in.
  for (const auto& [focal, expected] : {Case{24, 0.01f}, Case{18, 0.01f}, Case{100, -0.02f}, Case{70, -0.02f}})
    EXPECT_EQ(interpolateDistortion(poly, 1, focal)->second, std::vector<float>{expected}) << focal;
  EXPECT_EQ(interpolateDistortion(lens, 1, 24)->second, std::vector<float>{0.01f});  // exact match after ptlens
}

TEST(LensfunInterpolation, FourPointsUseCentralTangents) {
  const auto lens = lensOf({calibration(D, "poly5", 10, {1, 0}), calibration(D, "poly5", 20, {2, 0}),
                            calibration(D, "poly5", 30, {3, 0}), calibration(D, "poly5", 40, {4, 0})});
  // Scaled values y·f are 10, 40, 90, 160: at 25 (t = 0.5 between 20 and 30)
  // the tangents are (90 − 10) / 2 = 40 and (160 − 40) / 2 = 60.
  const float expected = (0.5f * 40 + 0.125f * 40 + 0.5f * 90 - 0.125f * 60) / 25;
  // The sum is 20 + 5 + 45 − 7.5 = 62.5, and divided by 25 it gives 2.5.
  EXPECT_NEAR(interpolateDistortion(lens, 1, 25)->second[0], expected, 1e-6);
}

TEST(LensfunInterpolation, CalibrationSetByCropFactor) {
  const auto lens = lensOf({calibration(D, "poly3", 24, {0.1f}, 1.0f), calibration(D, "poly3", 24, {0.2f}, 1.53f),
                            calibration(D, "poly3", 24, {0.3f}, 3.1f), calibration(T, "linear", 24, {1, 1}, 1.0f)});
  // Crop 1.5 takes the set at 1.53 and not the one at 1.0. Crop 6 still accepts the set at 3.1, a
  // ratio of about 1.94, but crop 7, a ratio of about 2.26, is too far away and gives nothing.
  EXPECT_EQ(interpolateDistortion(lens, 1.5f, 24)->second, std::vector<float>{0.2f});
  EXPECT_EQ(interpolateDistortion(lens, 6.0f, 24)->second, std::vector<float>{0.3f});
  EXPECT_FALSE(interpolateDistortion(lens, 7, 24));
  EXPECT_EQ(interpolateTCA(lens, 1.5f, 24)->second, (std::vector<float>{1, 1}));  // the set that has TCA
}

TEST(LensfunInterpolation, TCALinearKeepsRatiosUnscaled) {
  const auto lens = lensOf({calibration(T, "linear", 20, {1.001f, 0.999f}), calibration(T, "linear", 40, {1.003f, 0.997f})});
  // TCA ratios lie around 1 and are blended directly: halfway, (1.001 + 1.003) / 2 = 1.002.
  // Scaling by focal length as for distortion would give about 1.00233 and fail here.
  const auto at30 = interpolateTCA(lens, 1, 30);
  EXPECT_NEAR(at30->second[0], 1.002f, 1e-6);
  EXPECT_NEAR(at30->second[1], 0.998f, 1e-6);
}

TEST(LensfunInterpolation, VignettingByDistance) {
  const auto lens = lensOf({vignette(24, 2.8f, 10, {-0.5f, 0.1f, 0}), vignette(24, 5.6f, 10, {-0.3f, 0.05f, 0})});
  EXPECT_EQ(interpolateVignetting(lens, 1, 24, 2.8f, 10)->second, (std::vector<float>{-0.5f, 0.1f, 0}));
  // Apertures are compared as 4 / f-number: f/4 gives 1, against 1.43 for f/2.8 and 0.71 for
  // f/5.6. Both calibrations are within reach, so the result lies strictly between them.
  const auto between = interpolateVignetting(lens, 1, 24, 4, 10);
  ASSERT_TRUE(between);
  EXPECT_GT(between->second[0], -0.5f);
  EXPECT_LT(between->second[0], -0.3f);
  EXPECT_FALSE(interpolateVignetting(lens, 1, 24, 1.0f, 10));  // 4/1 − 4/2.8 > 1 away from both
  // Calibrations without aperture or distance add no such term.
  auto bare = calibration(LensfunCalibrationType::vignetting, "pa", 24, {-0.2f, 0, 0});
  EXPECT_EQ(interpolateVignetting(lensOf({bare}), 1, 24, 8, 3)->second, (std::vector<float>{-0.2f, 0, 0}));
}

TEST(LensfunRenderParameters, ScalingFactor) {
  const CoordinateSystem frame(6000, 4000, 1.5f);
  // With no model or no coefficients there is nothing to hide, so the scale is exactly 1, without
  // the extra margin of 0.5 percent.
  EXPECT_EQ(frame.scalingFactor(DistortionModel::none, {0.1f}), 1.0f);
  EXPECT_EQ(frame.scalingFactor(DistortionModel::poly3, {}), 1.0f);
  EXPECT_EQ(frame.scalingFactor(DistortionModel::poly3, {-0.05f}), 1.005f);  // barrel: every point moves in
  const float pincushion = frame.scalingFactor(DistortionModel::poly3, {0.05f});
  // With half the height as the unit, the corner lies at (1.5, 1), so r² = 3.25. The factor there
  // is 0.95 + 0.05 · 3.25 = 1.1125, and with the margin the scale becomes about 1.118.
  const float r2 = 1.5f * 1.5f + 1;
  EXPECT_NEAR(pincushion, (1 - 0.05f + 0.05f * r2) * 1.005f, 1e-6);
  EXPECT_EQ(frame.scalingFactor(DistortionModel::poly5, {0.05f}), 1.0f * 1.005f);  // too few coefficients
}

TEST(LensfunRenderParameters, ForShotAndOptions) {
  const auto lens = lensOf({calibration(D, "poly3", 24, {0.01f}), calibration(T, "poly3", 24, {1.0002f, 1, 0, 0, 0, 0}),
                            vignette(24, 2.8f, 10, {-0.5f, 0, 0})});
  const auto p = LensfunRenderParameters::forShot(lens, 6000, 4000, 1, 24, 2.8f, 10);
  EXPECT_EQ(p.distortionModel, DistortionModel::poly3);
  // Lists are padded with zeros to a fixed length, 8 for distortion, so their size doesn't depend
  // on the model.
  EXPECT_EQ(p.distortionCoeffs, (std::vector<float>{0.01f, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(p.tcaModel, TCAModel::poly3);
  EXPECT_EQ(p.tcaCoeffs.size(), 12u);
  EXPECT_EQ(p.vignettingModel, VignettingModel::pa);
  EXPECT_GT(p.scalingFactor, 1.005f);

  // The switches are distortion, TCA, vignetting and scaling, in that order. With all of them off
  // the result must equal a default object, and so must one built from empty lists, since equality
  // compares the padded lists.
  const auto off = p.applying({false, false, false, false});
  EXPECT_EQ(off, LensfunRenderParameters());
  EXPECT_EQ(off, LensfunRenderParameters(DistortionModel::none, {}, TCAModel::none, {}, VignettingModel::none, {}, 1));
  const auto noScaling = p.applying({true, true, true, false});
  EXPECT_EQ(noScaling.distortionCoeffs, p.distortionCoeffs);
  EXPECT_EQ(noScaling.scalingFactor, 1.0f);
  // Scaling only makes up for distortion, so turning distortion off resets the scale to 1 even
  // with scaling on.
  EXPECT_EQ(p.applying({false, true, true, true}).scalingFactor, 1.0f);

  // Unknown model text: none, coefficients kept.
  const auto odd = LensfunRenderParameters::forShot(lensOf({calibration(D, "poly7", 24, {})}), 100, 100, 1, 24, 4, 10);
  EXPECT_EQ(odd.distortionModel, DistortionModel::none);
  EXPECT_EQ(odd.scalingFactor, 1.0f);
}

TEST(LensfunRenderParameters, JSONIsAStoredForm) {
  const LensfunRenderParameters p(DistortionModel::ptlens, {0.1f, 0.2f, 0.3f}, TCAModel::linear, {1.001f, 0.999f},
                                  VignettingModel::pa, {-0.5f}, 1.25f);
  const auto json = toJson(p);
  EXPECT_EQ(json["distortionModel"], "ptlens");
  EXPECT_EQ(json["tcaCoeffs"].size(), 12u);
  EXPECT_EQ(json["vignettingModel"], "pa");
  EXPECT_EQ(fromJson<LensfunRenderParameters>(json), p);
  auto bad = json;
  // A stored model name must be known: decoding throws, whereas forShot turns an unknown
  // calibration model into none.
  bad["distortionModel"] = "poly7";
  EXPECT_THROW(fromJson<LensfunRenderParameters>(bad), DecodingError);
  auto missing = json;
  missing.erase("scalingFactor");
  EXPECT_THROW(fromJson<LensfunRenderParameters>(missing), DecodingError);
  auto shortList = json;
  shortList["vignettingCoeffs"] = Json::array({1});
  EXPECT_EQ(fromJson<LensfunRenderParameters>(shortList).vignettingCoeffs, std::vector<float>{1});  // kept as stored
  // Padding happens when parameters are constructed, not when they are decoded. Applying the
  // default options, which leave vignetting on, builds a new object and so fills the list to
  // three.
  EXPECT_EQ(fromJson<LensfunRenderParameters>(shortList).applying({}).vignettingCoeffs, (std::vector<float>{1, 0, 0}));
}

}  // namespace
}  // namespace pelora
