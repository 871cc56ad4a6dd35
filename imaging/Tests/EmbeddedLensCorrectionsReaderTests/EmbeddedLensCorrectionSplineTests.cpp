#include <gtest/gtest.h>

#include <cmath>

#include "Coding/CodingErrors.h"
#include "EmbeddedLensCorrectionsReader/EmbeddedLensCorrectionSpline.h"
#include "EmbeddedLensCorrectionsReader/LensCorrectionOpcodeFitting.h"

namespace pelora {
namespace {

// A spline whose three channels follow `ratio` and whose brightness follows
// `brightness`, both sampled at 16 knots over 0…1.
EmbeddedLensCorrectionSpline sampled(float (*ratio)(float), float (*brightness)(float)) {
  auto spline = EmbeddedLensCorrectionSpline::identity(16);
  for (std::size_t i = 0; i < 16; ++i) {
    const float r = static_cast<float>(i) / 15.0f;
    spline.knotsZare[i] = spline.knotsVig[i] = r;
    for (auto& channel : spline.corRGB) channel[i] = ratio(r);
    spline.vig[i] = brightness(r);
  }
  return spline;
}

TEST(EmbeddedLensCorrectionSpline, Lookup) {
  const std::vector<float> knots{0.2f, 0.5f, 0.5f, 1.0f};
  const std::vector<float> values{2, 3, 5, 7};
  struct Case {
    float x;
    std::int64_t count;
    float expected;
  };
  const Case cases[] = {
      {0.1f, 4, 2},      // below the first knot
      {2.0f, 4, 7},      // beyond the last
      {0.35f, 4, 2.5f},  // inside an interval
      {0.5f, 4, 3},      // on an inner knot: the interval ending there, and a zero-width one gives its start
      {0.75f, 4, 6},
      {0.3f, 0, 1},      // no knots
      {0.3f, -2, 1},
      {NAN, 4, 7},
      {2.0f, 99, 7},     // a count beyond the arrays reads only what exists
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(EmbeddedLensCorrectionSpline::value(knots, values, c.count, c.x), c.expected) << c.x << " " << c.count;
  // Every knot of the identity is 0: no NaN anywhere.
  const auto identity = EmbeddedLensCorrectionSpline::identity(16);
  for (float x : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(EmbeddedLensCorrectionSpline::value(identity.knotsZare, identity.corRGB[0], 16, x), 1);
}

TEST(EmbeddedLensCorrectionSpline, ScalingFillsTheFrame) {
  const auto identity = EmbeddedLensCorrectionSpline::identity(16);
  EXPECT_EQ(identity.scaled(6000, 4000), identity);
  // A curve that is high only inside the nearest edge's radius: the scale is
  // its value where sampling starts, r0 = 2000 / √(3000² + 2000²).
  EmbeddedLensCorrectionSpline spline = identity;
  spline.nc = 4;
  spline.knotsZare = {0, 0.55f, 0.56f, 1};
  spline.corRGB.assign(3, {3, 3, 1, 1});
  const float r0 = 2000.0f / std::sqrt(3000.0f * 3000.0f + 2000.0f * 2000.0f);
  EXPECT_NEAR(r0, 0.5547f, 1e-4f);
  const float s = 3 - (r0 - 0.55f) / 0.01f * 2;
  const auto scaled = spline.scaled(6000, 4000);
  EXPECT_NEAR(scaled.knotsZare[1], 0.55f * s, 1e-4f);
  EXPECT_NEAR(scaled.corRGB[1][0], 3 / s, 1e-4f);
  EXPECT_EQ(scaled.vig, spline.vig);
  EXPECT_EQ(spline.scaled(4000, 4000).corRGB[0][3], 1.0f);  // square: r0 = 0.707, every ratio there is 1
  EXPECT_EQ(spline.scaled(0, 4000), spline);
  EXPECT_EQ(spline.scaled(6000, -1), spline);
}

TEST(EmbeddedLensCorrectionSpline, ImageSizeAndScaledSpline) {
  EXPECT_FALSE(EmbeddedLensCorrections::ImageSize::make(0, 4000));
  EXPECT_FALSE(EmbeddedLensCorrections::ImageSize::make(INFINITY, 4000));
  EXPECT_FALSE(EmbeddedLensCorrections::ImageSize::make(NAN, 4000));
  const auto spline = EmbeddedLensCorrectionSpline::identity(16);
  EXPECT_FALSE((EmbeddedLensCorrections{spline, std::nullopt}).scaledSpline());
  EXPECT_EQ((EmbeddedLensCorrections{spline, EmbeddedLensCorrections::ImageSize::make(6000, 4000)}).scaledSpline(),
            spline);
}

TEST(EmbeddedLensCorrectionSpline, StoredForm) {
  auto spline = sampled([](float r) { return 1 + 0.02f * r * r; }, [](float r) { return 1 - 0.3f * r * r; });
  const std::string json = encodeJSON(spline);
  EXPECT_EQ(json.substr(0, 20), R"({"nc":16,"knotsZare")");
  EXPECT_NE(json.find(R"("corRGB":[[)"), std::string::npos);
  EXPECT_EQ(decodeJSON<EmbeddedLensCorrectionSpline>(json), spline);
  auto missing = json;
  missing.replace(missing.find("\"ncVig\""), 7, "\"other\"");
  EXPECT_THROW(decodeJSON<EmbeddedLensCorrectionSpline>(missing), DecodingError);
  // Splines that break the invariants are refused where they are decoded.
  const std::pair<const char*, void (*)(EmbeddedLensCorrectionSpline&)> breakages[] = {
      {"two channels", [](EmbeddedLensCorrectionSpline& s) { s.corRGB.pop_back(); }},
      {"nc beyond the arrays", [](EmbeddedLensCorrectionSpline& s) { s.nc = 17; }},
      {"short brightness", [](EmbeddedLensCorrectionSpline& s) { s.vig.resize(3); }},
  };
  for (const auto& [what, breakIt] : breakages) {
    auto broken = spline;
    breakIt(broken);
    try {
      decodeJSON<EmbeddedLensCorrectionSpline>(encodeJSON(broken));
      ADD_FAILURE() << "decoded: " << what;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted) << what;
    }
  }
  spline.vig[0] = NAN;
  EXPECT_ANY_THROW(encodeJSON(spline));
}

TEST(LensCorrectionOpcodeFitting, NeutralCurvesFitTheIdentity) {
  const auto instructions = LensCorrectionOpcodeFitting::instructions(EmbeddedLensCorrectionSpline::identity(16));
  ASSERT_EQ(instructions.size(), 2u);
  const auto* warp = instructions[0].get<Rectilinear1Instruction>();
  const auto* vignette = instructions[1].get<VignetteRadialInstruction>();
  ASSERT_TRUE(warp && vignette);
  EXPECT_EQ(warp->mapPlanes, 3u);
  ASSERT_EQ(warp->coefficients.size(), 18u);
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(warp->coefficients[6 * p + k], k == 0 ? 1 : 0, 1e-9) << p << k;
  EXPECT_EQ(warp->imageCenter, (DNGInstructionPoint{0.5, 0.5}));
  ASSERT_EQ(vignette->coefficients.size(), 5u);
  for (double k : vignette->coefficients) EXPECT_NEAR(k, 0, 1e-9);
  EXPECT_EQ(vignette->center, (DNGInstructionPoint{0.5, 0.5}));
  // nc = 0: every plane fits the constant 1.
  auto none = EmbeddedLensCorrectionSpline::identity(16);
  none.nc = 0;
  none.corRGB.assign(3, std::vector<float>(16, 3));
  const auto fitted = LensCorrectionOpcodeFitting::instructions(none);
  const auto* constant = fitted[0].get<Rectilinear1Instruction>();
  EXPECT_NEAR(constant->coefficients[0], 1, 1e-9);
  EXPECT_NEAR(constant->coefficients[1], 0, 1e-9);
}

TEST(LensCorrectionOpcodeFitting, PolynomialCurvesAreRecovered) {
  const auto spline = sampled([](float r) { return 1 + 0.05f * r * r - 0.01f * r * r * r * r; },
                              [](float r) { return 1 / (1 + 0.2f * r * r); });
  // The fitted polynomials follow the curves over the image (to the corner).
  const WarpRectilinearFit warp(spline);
  const VignetteRadialFit vignette(spline);
  const VignetteRadialInstruction gain{{vignette.coefficients.begin(), vignette.coefficients.end()}, {0.5, 0.5}};
  for (double r = 0; r <= 1.0; r += 0.05) {
    const double r2 = r * r;
    for (const auto& k : warp.planeCoefficients)
      EXPECT_NEAR(k[0] + r2 * (k[1] + r2 * (k[2] + r2 * k[3])), 1 + 0.05 * r2 - 0.01 * r2 * r2, 1e-3) << r;
    EXPECT_NEAR(gain.gain(r), 1 + 0.2 * r2, 5e-3) << r;
  }
  // The gain at the centre is exactly 1 whatever the curve.
  EXPECT_EQ(VignetteRadialInstruction({{vignette.coefficients.begin(), vignette.coefficients.end()}, {0.5, 0.5}}).gain(0), 1);
  // A brightness of 0 cannot be undone: the vignette does nothing.
  const VignetteRadialFit dark(sampled([](float) { return 1.0f; }, [](float) { return 0.0f; }));
  for (double k : dark.coefficients) EXPECT_EQ(k, 0);
}

TEST(LensCorrectionOpcodeFitting, SingularSystemsGiveNothing) {
  EXPECT_FALSE(LensCorrectionOpcodeFitting::solveLinearSystem({{1, 2}, {2, 4}}, {1, 2}));
  const auto solved = LensCorrectionOpcodeFitting::solveLinearSystem({{0, 2}, {3, 1}}, {4, 5});  // needs a row swap
  ASSERT_TRUE(solved);
  EXPECT_DOUBLE_EQ((*solved)[0], 1);
  EXPECT_DOUBLE_EQ((*solved)[1], 2);
}

}  // namespace
}  // namespace pelora
