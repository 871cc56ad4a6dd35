/*
 * Checks how a perspective warp goes from settings to pixels. Settings become a 3x3 homography, a
 * fit scale and offset keep the warped picture filling the frame, and the outline gives the source
 * quad that the frame then shows. Expected numbers are mostly for a 6000 by 4000 image. Further
 * tests cover warps that cannot be inverted, the source region needed for an output rectangle, and
 * the JSON form of the settings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Coding/Hashing.h"
#include "CropModel/PerspectiveWarp.h"

namespace pelora {
namespace {

constexpr Size kWarpImage6000x4000{6000, 4000};

// Corners are paired by index, so both lists must start at the same corner and run the same way
// round. A tolerance of 0 asks for equal values.
void expectPoints(const std::array<Point, 4>& actual, const std::array<Point, 4>& expected, double tolerance) {
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "corner " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "corner " << i;
  }
}

PerspectiveWarpSettings warp(double desqueeze, double v, double h, double shear) {
  return PerspectiveWarpSettings{desqueeze, v, h, shear};
}

TEST(PerspectiveWarp, IdentitySettings) {
  const auto& id = PerspectiveWarpSettings::identity();
  EXPECT_TRUE(id.isIdentity());
  EXPECT_EQ(PerspectiveWarpSettings{}, id);
  EXPECT_EQ(PerspectiveWarp::homographyFor(id, kWarpImage6000x4000), PerspectiveWarp::Matrix::identity());
  const auto fit = PerspectiveWarp::fitScale(PerspectiveWarp::Matrix::identity(), kWarpImage6000x4000);
  EXPECT_EQ(fit.scale, 1);
  EXPECT_EQ(fit.offset, (Point{0, 0}));
  expectPoints(PerspectiveWarp::outline(id, kWarpImage6000x4000), {Point{0, 0}, {6000, 0}, {6000, 4000}, {0, 4000}}, 1e-9);
  // The identity test has no tolerance: a shear of 1e-9 already counts as a warp.
  EXPECT_FALSE(warp(1, 0, 0, 1e-9).isIdentity());
}

TEST(PerspectiveWarp, DesqueezeActsAlongTheShorterSide) {
  const auto landscape = PerspectiveWarp::homographyFor(warp(2, 0, 0, 0), kWarpImage6000x4000);
  EXPECT_EQ(landscape, (PerspectiveWarp::Matrix{{1, 0, 0, 0, 2, 0, 0, 0, 1}}));
  const auto portrait = PerspectiveWarp::homographyFor(warp(2, 0, 0, 0), Size{4000, 6000});
  EXPECT_EQ(portrait, (PerspectiveWarp::Matrix{{2, 0, 0, 0, 1, 0, 0, 0, 1}}));

  const auto fit = PerspectiveWarp::fitScale(landscape, kWarpImage6000x4000);
  EXPECT_NEAR(fit.scale, 1, 1e-12);
  // The outline is in source pixels, so a stretch of 2 halves it: 4000 / 2 = 2000 rows, centred
  // from 1000 to 3000.
  expectPoints(PerspectiveWarp::outline(warp(2, 0, 0, 0), kWarpImage6000x4000),
               {Point{0, 1000}, {6000, 1000}, {6000, 3000}, {0, 3000}}, 1e-9);
}

TEST(PerspectiveWarp, VerticalLensShiftMakesATrapezoid) {
  const auto settings = warp(1, 10, 0, 0);
  const auto fit = PerspectiveWarp::fitScale(PerspectiveWarp::homographyFor(settings, kWarpImage6000x4000), kWarpImage6000x4000);
  // With the long side taken as 1, half the short side is 1/3, and the scale is 1 - tan(10
  // degrees) / 3 = 1 - 0.058776 = 0.941224.
  EXPECT_NEAR(fit.scale, 0.941224, 1e-6);
  EXPECT_NEAR(fit.offset.x, 0, 1e-12);
  EXPECT_NEAR(fit.offset.y, 0.02, 5e-3);
  expectPoints(PerspectiveWarp::outline(settings, kWarpImage6000x4000),
               {Point{333.08, 81.89}, {5666.92, 81.89}, {6000, 3918.11}, {0, 3918.11}}, 0.01);
}

TEST(PerspectiveWarp, HomographyComposition) {
  const auto s = warp(1.2, 5, -7, 0.03);
  const auto H = PerspectiveWarp::homographyFor(s, kWarpImage6000x4000);
  // The factor is pi / 180. The comparison of H below is exact, so these angles must round to the
  // same bits as those inside homographyFor.
  const double h = -7 * 0.017453292519943295, v = 5 * 0.017453292519943295;
  const PerspectiveWarp::Matrix D{{1, 0, 0, 0, 1.2, 0, 0, 0, 1}};
  const PerspectiveWarp::Matrix K{{std::cos(h), std::sin(v) * std::sin(h), 0, 0, std::cos(v), 0, -std::sin(h),
                                   std::sin(v) * std::cos(h), 1}};
  const PerspectiveWarp::Matrix S{{1, 0.03, 0, 0.03, 1, 0, 0, 0, 1}};
  // D acts first, then K, then S. Matrix products do not commute and float products depend on
  // grouping, so another order or grouping can break this exact match.
  EXPECT_EQ(H, S * K * D);
  const auto inverse = H.inverse();
  ASSERT_TRUE(inverse);
  const auto product = *inverse * H;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(product(r, c), r == c ? 1 : 0, 1e-12);
}

TEST(PerspectiveWarp, DegenerateWarpsStayFinite) {
  // A corner mapped to infinity (|Z| <= 1e-6) leaves the fit at the identity.
  const PerspectiveWarp::Matrix horizon{{1, 0, 0, 0, 1, 0, 1 / 0.5, 0, 2}};
  // Here Z = 2x + 2, so an output position X comes from x = 2X / (1 - 2X). That has no finite
  // value at X = 0.5, the right edge of a square running from -0.5 to 0.5.
  const auto fit = PerspectiveWarp::fitScale(horizon, Size{4000, 4000});
  EXPECT_EQ(fit.scale, 1);
  EXPECT_EQ(fit.offset, (Point{0, 0}));

  struct Case {
    const char* name;
    PerspectiveWarpSettings settings;
    Size size;
  };
  // Desqueeze 0 wipes out one axis, and shear 1 gives the determinant 1 - 1 * 1 = 0, so neither
  // matrix has an inverse. The empty sizes leave no usable side to normalise by.
  const Case cases[] = {
      {"zero desqueeze (singular)", warp(0, 0, 0, 0), kWarpImage6000x4000},
      {"shear 1 (singular)", warp(1, 0, 0, 1), kWarpImage6000x4000},
      {"lens shift 90", warp(1, 90, 0, 0), kWarpImage6000x4000},
      {"zero size", warp(1, 10, 0, 0), Size{0, 0}},
      {"zero height", warp(1, 10, 5, 0), Size{6000, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = PerspectiveWarp::fitScale(PerspectiveWarp::homographyFor(c.settings, c.size), c.size);
    EXPECT_TRUE(std::isfinite(f.scale));
    EXPECT_TRUE(std::isfinite(f.offset.x) && std::isfinite(f.offset.y));
    for (const Point& p : PerspectiveWarp::outline(c.settings, c.size))
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
  // A scale of 0 passed in directly must give the plain frame corners, exactly.
  expectPoints(PerspectiveWarp::outline(warp(1, 10, 0, 0), 0, Point{}, kWarpImage6000x4000),
               {Point{0, 0}, {6000, 0}, {6000, 4000}, {0, 4000}}, 0);
}

TEST(PerspectiveWarp, RegionOfInterest) {
  const Rect extent{0, 0, 6000, 4000};
  const auto identity = PerspectiveWarp::make(PerspectiveWarpSettings::identity(), extent);
  EXPECT_EQ(identity.regionOfInterest((Rect{100, 200, 300, 400})), (Rect{98, 198, 304, 404}));
  // The region grows by 2 pixels a side and is then cut to the extent: 5898 to 6000 leaves a width
  // of 102, and -2 to 12 leaves a height of 12.
  EXPECT_EQ(identity.regionOfInterest((Rect{5900, 0, 500, 10})), (Rect{5898, 0, 102, 12}));

  // The source of an output rectangle contains the source of every point in it.
  const auto shifted = PerspectiveWarp::make(warp(1, 10, 5, 0.02), extent);
  const Rect output{1000, 1000, 500, 300};
  const Rect roi = shifted.regionOfInterest(output);
  // The nine points are the corners, edge midpoints and centre of the output rectangle.
  for (double x : {1000.0, 1250.0, 1500.0})
    for (double y : {1000.0, 1150.0, 1300.0}) {
      auto source = shifted.sourcePoint(Point{x, y});
      ASSERT_TRUE(source);
      EXPECT_TRUE(roi.insetBy(-1e-9, -1e-9).contains(*source)) << x << "," << y;
    }

  // Corners on both sides of the horizon need the whole extent.
  PerspectiveWarp across;
  // The fields are filled in by hand because this matrix is chosen directly and not built from
  // settings.
  across.extent = extent;
  across.homography = PerspectiveWarp::Matrix{{1, 0, 0, 0, 1, 0, 4, 0, 1}};  // Z = 4x + 1 changes sign at x = -0.25
  EXPECT_EQ(across.regionOfInterest((Rect{0, 0, 6000, 100})), extent);
  // Cutting the region to the extent must change nothing, which shows that it already lies inside.
  EXPECT_EQ(across.regionOfInterest((Rect{5000, 0, 100, 100})).intersection(extent),
            across.regionOfInterest(Rect{5000, 0, 100, 100}));
}

TEST(PerspectiveWarpCoding, Forms) {
  const auto s = warp(1.5, 3, -2, 0.1);
  EXPECT_EQ(encodeJSON(s), R"({"desqueeze":1.5,"lensShiftV":3.0,"lensShiftH":-2.0,"shear":0.1})");
  EXPECT_EQ(decodeJSON<PerspectiveWarpSettings>(encodeJSON(s)), s);
  EXPECT_EQ(hashValue(s), hashValue(decodeJSON<PerspectiveWarpSettings>(encodeJSON(s))));
  // A try block is used because the error's kind and path are checked too. FAIL leaves the test if
  // nothing is thrown.
  try {
    decodeJSON<PerspectiveWarpSettings>(R"({"desqueeze":1,"lensShiftV":0,"lensShiftH":0})");
    FAIL() << "decoded without shear";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(error.codingPath(), "shear");
  }
}

}  // namespace
}  // namespace pelora
