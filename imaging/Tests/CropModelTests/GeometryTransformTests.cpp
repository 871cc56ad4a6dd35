/*
 * Tests the geometry between a perspective warp and the final output size. ConvexPolygon supplies
 * the tools: containment, ray hits, scaling, clipping and centre clamping, mostly checked on a
 * unit square. EffectiveCrop combines crop settings with a perspective, and with auto-crop on it
 * shrinks the crop until it fits the warped outline. GeometryTransform adds the orientation,
 * applied after the crop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Coding/Hashing.h"
#include "CropModel/GeometryTransform.h"

namespace pelora {
namespace {

const ConvexPolygon kSquare{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

void expectPoint(Point actual, Point expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(ConvexPolygon, Convexity) {
  EXPECT_TRUE(kSquare.isConvex());
  // The corners are in crossing order, so the turns change sign along the outline.
  EXPECT_FALSE((ConvexPolygon{{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}).isConvex());
  // Two points count as convex, yet such a polygon contains nothing and its maxScale() is 1, as
  // checked further down.
  EXPECT_TRUE((ConvexPolygon{{{0, 0}, {1, 0}}}).isConvex());
  EXPECT_TRUE((ConvexPolygon{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}).isConvex()) << "either direction";
  EXPECT_TRUE((ConvexPolygon{{{0, 0}, {0.5, 0.0001}, {1, 0}, {1, 1}, {0, 1}}}).isConvex()) << "tiny turns ignored";
}

TEST(ConvexPolygon, ContainmentAndNearestPoints) {
  // Points up to a small tolerance outside count as inside: 5e-7 passes and 0.01 doesn't.
  EXPECT_TRUE(kSquare.contains({1.0000005, 0.5}));
  EXPECT_FALSE(kSquare.contains({1.01, 0.5}));
  EXPECT_TRUE(kSquare.contains({0.5, 0.5}));
  EXPECT_FALSE((ConvexPolygon{{{0, 0}, {1, 0}}}).contains({0.5, 0}));
  expectPoint(kSquare.nearestPoint({2, 0.5}), {1, 0.5});
  expectPoint(kSquare.nearestPoint({-1, -1}), {0, 0});
  expectPoint(kSquare.nearestPoint({0.3, 0.4}), {0.3, 0.4});
}

TEST(ConvexPolygon, RayHits) {
  // The result is in multiples of the direction vector, not in units of length: the edge is 0.5
  // away and the vector is 2 long, so 0.25.
  EXPECT_DOUBLE_EQ(kSquare.rayHitDistance({0.5, 0.5}, {2, 0}), 0.25);
  EXPECT_EQ(kSquare.rayHitDistance({2, 0.5}, {1, 0}), 0) << "pointing away";
  EXPECT_DOUBLE_EQ(kSquare.rayHitDistance({2, 0.5}, {-1, 0}), 1) << "from outside, the nearer edge";
  EXPECT_EQ(ConvexPolygon{}.rayHitDistance({0, 0}, {1, 0}), 0);
}

TEST(ConvexPolygon, MaxScale) {
  EXPECT_DOUBLE_EQ(kSquare.maxScale({0.5, 0.5}, {0.25, 0.25}, 0), 2);
  // Turned by 45 degrees, the box reaches 0.25 * (cos + sin) = 0.3536 from its centre, and 0.5 /
  // 0.3536 is the square root of 2.
  EXPECT_NEAR(kSquare.maxScale({0.5, 0.5}, {0.25, 0.25}, std::numbers::pi / 4), std::sqrt(2.0), 1e-9);
  EXPECT_EQ(kSquare.maxScale({0.5, 0.5}, {0, 0.25}, 0), 1);
  EXPECT_EQ((ConvexPolygon{{{0, 0}, {1, 0}}}).maxScale({0.5, 0.5}, {0.25, 0.25}, 0), 1);
}

TEST(ConvexPolygon, Clipping) {
  // Keeps the side where x is at most 0.5. The comparison depends on corner order: the outline
  // starts at the first cut point, not at the first original corner.
  const auto left = kSquare.clipped({1, 0}, 0.5);
  EXPECT_EQ(left.corners, (std::vector<Point>{{0.5, 0}, {0.5, 1}, {0, 1}, {0, 0}}));
  EXPECT_TRUE(kSquare.clipped({1, 0}, -1).corners.empty());
  EXPECT_EQ(kSquare.clipped({1, 0}, 2).corners.size(), 4u);
}

TEST(ConvexPolygon, ClampedCentres) {
  // With a half-width of 0.25 the centre may lie between 0.25 and 0.75.
  expectPoint(kSquare.clampedCenter({0.9, 0.5}, {0.25, 0.25}, 0), {0.75, 0.5});
  expectPoint(kSquare.clampedCenter({0.9, 0.5}, {0.6, 0.6}, 0), {0.9, 0.5});  // too large: own nearest point
  expectPoint(kSquare.clampedCenter({0.4, 0.5}, {0.25, 0.25}, 0), {0.4, 0.5});  // already feasible
  // A rectangle as wide as the square can only sit on its vertical centre
  // line; a point off the feasible segment moves onto it.
  expectPoint(kSquare.clampedCenter({0.5, 0.9}, {0.5, 0.25}, 0), {0.5, 0.75}, 1e-6);
  // The box fills the square, which leaves a single feasible centre.
  expectPoint(kSquare.clampedCenter({0.2, 0.1}, {0.5, 0.5}, 0), {0.5, 0.5}, 1e-6);
}

TEST(EffectiveCrop, AutoFitOnlyShrinksUnderAWarp) {
  const Size size{6000, 4000};
  EffectiveCrop plain = EffectiveCrop::defaultValue();
  plain.crop.scaleAfterFit = 0.8;
  EXPECT_EQ(plain.autoFittedSettings(size), plain.crop) << "identity perspective";

  EffectiveCrop warped = plain;
  warped.perspective.lensShiftV = 10;
  warped.crop.scaleAfterFit = 1;
  warped.isAutoCrop = false;
  EXPECT_EQ(warped.autoFittedSettings(size), warped.crop) << "auto-crop off";

  warped.isAutoCrop = true;
  const CropSettings fitted = warped.autoFittedSettings(size);
  EXPECT_GE(fitted.scaleAfterFit, 0.05);
  EXPECT_LT(fitted.scaleAfterFit, 1);
  // Putting the old scale back lets one comparison cover all the other fields.
  CropSettings expectedRest = fitted;
  expectedRest.scaleAfterFit = warped.crop.scaleAfterFit;
  EXPECT_EQ(expectedRest, warped.crop) << "only the scale changes";

  // The fitted crop lies inside the warped photo.
  const ConvexPolygon outline = warped.warpedOutline(size);
  // calculation() applies the auto-fit itself, so this rectangle is already shrunk.
  const Rect r = warped.calculation(size).cropRect;
  for (Point p : {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.maxX(), r.maxY()},
                  Point{r.minX(), r.maxY()}})
    EXPECT_TRUE(outline.contains(p)) << p.x << "," << p.y;

  // A smaller stored scale wins; a larger one is capped by the fit.
  warped.crop.scaleAfterFit = 0.3;
  EXPECT_EQ(warped.autoFittedSettings(size).scaleAfterFit, 0.3);
  warped.crop.scaleAfterFit = 4;
  EXPECT_EQ(warped.autoFittedSettings(size).scaleAfterFit, fitted.scaleAfterFit);

  EXPECT_EQ(warped.autoFittedSettings(Size{0, 4000}), warped.crop) << "no image area";
}

TEST(EffectiveCrop, MinimumSize) {
  const Size size{6000, 4000};
  struct Case {
    double x;
    Rect expected;
  };
  // Widening from 300 to 500 keeps the centre where it can. At x = 1000 the centre is 1150, giving
  // 900 to 1400. At x = 100 the centre is 250, giving 0 to 500, just touching the left edge. The
  // height of 1000 is already above the minimum and stays, so the 3:10 ratio is given up.
  for (const Case& c : {Case{100, Rect{0, 1000, 500, 1000}}, Case{1000, Rect{900, 1000, 500, 1000}}}) {
    EffectiveCrop e;
    e.crop.ratio = CropRatio::relation(3, 10);
    e.crop.scaleAfterFit = 0.25;  // 300 x 1000
    e.crop.center = {(c.x + 150) / 6000, 0.375};
    ASSERT_NEAR(e.calculation(size).cropRect.width, 300, 1e-9);
    const Rect r = e.calculation(size, 500).cropRect;
    EXPECT_NEAR(r.x, c.expected.x, 1e-9);
    EXPECT_NEAR(r.y, c.expected.y, 1e-9);
    EXPECT_NEAR(r.width, c.expected.width, 1e-9);
    EXPECT_NEAR(r.height, c.expected.height, 1e-9);
  }
  EffectiveCrop tiny;
  tiny.crop.scaleAfterFit = 0.01;  // 60 x 40 about the centre
  // Both sides are below the minimum, so both grow to 100 about (3000, 2000).
  const Rect r = tiny.calculation(size, 100).cropRect;
  EXPECT_EQ(r, (Rect{2950, 1950, 100, 100}));
}

TEST(EffectiveCrop, EditedCalculationsAreStored) {
  const Size size{6000, 4000};
  EffectiveCrop e;
  // While constrained, the original ratio would be kept instead of becoming 3:2.
  e.crop.isRatioConstrained = false;
  e.setCalculation(CropCalculation(size, Rect{0, 0, 3000, 2000}, 0, 1), size);
  EXPECT_EQ(e.crop.ratio, CropRatio::relation(3, 2));
  EXPECT_EQ(e.crop.scaleAfterFit, 0.5);
  EXPECT_EQ(e.crop.center, (CropCenter{0.25, 0.25}));
}

TEST(GeometryTransform, OutputSizes) {
  const Size size{6000, 4000};
  EXPECT_EQ(GeometryTransform::defaultValue().outputSize(size), size);
  GeometryTransform turned = GeometryTransform::defaultValue();
  turned.orientation = CropOrientation::right;
  EXPECT_EQ(turned.outputSize(size), (Size{4000, 6000}));
  turned.orientation = CropOrientation::down;
  EXPECT_EQ(turned.outputSize(size), size);

  CropSettings half = CropSettings::defaultValue();
  half.scaleAfterFit = 0.5;
  const GeometryTransform t(half, PerspectiveWarpSettings::identity(), true, CropOrientation::left);
  // The crop is 3000 x 2000, and the quarter turn then swaps its sides.
  EXPECT_EQ(t.outputSize(size), (Size{2000, 3000}));
  EXPECT_NE(hashValue(t), hashValue(GeometryTransform::defaultValue()));
  EXPECT_EQ(GeometryTransform::defaultValue().crop, EffectiveCrop::defaultValue());
  EXPECT_TRUE(EffectiveCrop::defaultValue().isAutoCrop);
  EXPECT_EQ(GeometryTransform::defaultValue().orientation, CropOrientation::up);
}

}  // namespace
}  // namespace pelora
