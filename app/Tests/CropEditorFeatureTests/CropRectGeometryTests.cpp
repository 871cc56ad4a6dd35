/*
 * Checks the crop rectangle's clamping, dragging, turning and resizing on plain numbers, with a
 * small canvas standing in for the view. A resize first makes a gesture state from the crop as it
 * is, then applies offsets measured from that start, so repeated steps don't add up. Results reach
 * the canvas only through its write callback, which also counts them, and so a refused step can be
 * told from one that wrote the same values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CropEditorFeature/Internal/CropRectGeometry.h"
#include "CropModel/PlaneMath.h"

namespace pelora {
namespace {

using namespace plane;

// A crop rectangle view's calculation binding over one stored calculation.
struct Canvas {
  CropCalculation calculation;
  std::optional<std::vector<Point>> corners;
  int writes = 0;

  Canvas(Size size, Rect crop, double rotation = 0, double scale = 1) : calculation(size, crop, rotation, scale) {}

  // The callbacks hold this canvas by pointer, so it must outlive the geometry and stay in place.
  // The corners are copied instead: set them before calling this. The last argument is the minimum
  // side that the ratio-keeping resizes hold to.
  CropRectGeometry geometry() {
    return {[this] { return calculation; },
            [this](const CropCalculation& c) {
              calculation = c;
              ++writes;
            },
            corners, 50};
  }
  Point centre() const { return calculation.center(); }
};

void expectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.width, expected.width, 1e-9);
  EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(CropRectGeometry, ContainmentKeepsTheCropInsideThePhoto) {
  Canvas canvas({400, 300}, {0, 0, 200, 100});
  const Rect clamped = canvas.geometry().clampedCropRect({250, -30, 200, 100}, 0, 1);
  EXPECT_EQ(clamped, (Rect{200, 0, 200, 100}));  // centre (350, 20) → (300, 50)

  // A turned crop wider than the photo stops at half its box's width.
  const double a = 0.3;
  const Rect wide = canvas.geometry().clampedCropRect({0, 0, 420, 100}, a, 1);
  // Half the turned box is about 215.4 wide, more than the photo's half of 200. The centre would
  // have to be at least 215.4 and at most 184.6; the lower bound wins.
  const double hx = std::cos(a) * 210 + std::sin(a) * 50;
  EXPECT_NEAR(wide.midX(), hx, 1e-9);
}

TEST(CropRectGeometry, ANonConvexOutlineFallsBackToThePhotoRectangle) {
  Canvas canvas({400, 300}, {0, 0, 100, 100});
  // The corner (100, 100) points inwards, which makes the outline non-convex. Its bounding box is
  // the whole photo, so the centre (400, 300) is held at (350, 250).
  canvas.corners = std::vector<Point>{{0, 0}, {400, 0}, {100, 100}, {0, 300}};
  testing::internal::CaptureStdout();
  const Rect clamped = canvas.geometry().clampedCropRect({350, 250, 100, 100}, 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "⚠️ Perspective quad is non-convex; using AABB clamping instead\n");
  EXPECT_EQ(clamped, (Rect{300, 200, 100, 100}));
}

TEST(CropRectGeometry, AMoveSlidesThePhotoUnderTheCropAndWritesTwice) {
  const double quarter = std::numbers::pi / 4;
  Canvas canvas({400, 300}, {150, 125, 100, 50}, quarter, 0.8);
  MoveRotateDrag drag;
  // The drag starts inside the crop, so it moves rather than turns. Ten to the right on screen
  // moves the crop ten to the left over the photo, and turned back by 45° that is (-7.07, +7.07).
  // The scale of 0.8 is folded into the crop, 100 × 0.8 = 80 wide, leaving a scale of 1.
  drag.changed(canvas.geometry(), {400, 300}, {200, 150}, {210, 150});
  ASSERT_TRUE(drag.initialRect);
  EXPECT_FALSE(drag.initialRotation);
  EXPECT_EQ(canvas.writes, 2);
  EXPECT_EQ(canvas.calculation.rotationScale, 1);
  EXPECT_NEAR(canvas.calculation.cropRect.width, 80, 1e-9);  // the crop as seen
  EXPECT_NEAR(canvas.centre().x, 200 - 7.0710678, 1e-6);
  EXPECT_NEAR(canvas.centre().y, 150 + 7.0710678, 1e-6);
  EXPECT_DOUBLE_EQ(canvas.calculation.rotationRadians, quarter);
}

TEST(CropRectGeometry, ACropFillingThePhotoCannotMoveButStillTurns) {
  Canvas canvas({400, 300}, {0, 0, 400, 300});
  MoveRotateDrag drag;
  drag.changed(canvas.geometry(), {600, 500}, {300, 250}, {320, 250});
  EXPECT_FALSE(drag.initialRect);
  EXPECT_EQ(canvas.writes, 0);

  // From outside the crop: turns about the area's centre, held at 45°.
  MoveRotateDrag turn;
  const Point centre{300, 250};
  // The displayed crop ends at x = 500, so 590 is outside it. This first event only records where
  // the turn starts.
  turn.changed(canvas.geometry(), {600, 500}, {590, 250}, {590, 250});
  ASSERT_TRUE(turn.initialRotation);
  turn.changed(canvas.geometry(), {600, 500}, {590, 250}, centre + Point{0, 200});  // a quarter turn clockwise
  EXPECT_DOUBLE_EQ(canvas.calculation.rotationRadians, std::numbers::pi / 4);
  // The angle is measured from the start of the drag, not from the held 45°, so coming back gives
  // about 5.7° at once.
  turn.changed(canvas.geometry(), {600, 500}, {590, 250}, centre + Point{200, 20});
  EXPECT_NEAR(canvas.calculation.rotationRadians, std::atan2(20, 200), 1e-12);
  EXPECT_EQ(canvas.calculation.cropRect, (Rect{0, 0, 400, 300}));
  turn.ended();
  EXPECT_FALSE(turn.initialRotation);
}

TEST(CropRectGeometry, TurningAcrossTheLeftOfTheCentreIsSmooth) {
  Canvas canvas({400, 300}, {150, 125, 100, 50});
  MoveRotateDrag drag;
  const Point c{200, 150};
  drag.changed(canvas.geometry(), {400, 300}, c + Point{-150, -10}, c + Point{-150, -10});
  // The pointer's angle jumps from just above -π to just below π here. The raw difference of about
  // 6.15 must be wrapped to -0.133, or the crop would swing to the opposite limit.
  drag.changed(canvas.geometry(), {400, 300}, c + Point{-150, -10}, c + Point{-150, 10});
  EXPECT_NEAR(canvas.calculation.rotationRadians, -2 * std::atan2(10, 150), 1e-12);
}

TEST(CropRectGeometry, ACornerScaleKeepsTheOppositeCornerAndStopsAtTheMinimumSize) {
  Canvas canvas({400, 300}, {100, 100, 100, 50});
  auto state = makeCornerGestureState(canvas.geometry(), CropHandle::bottomRight);
  ASSERT_TRUE(state);
  applyCornerScale(canvas.geometry(), *state, {50, 25});
  expectRect(canvas.calculation.cropRect, {100, 100, 150, 75});
  const int writes = canvas.writes;
  // A height of 26.8 is under the minimum of 50, so the step is dropped whole instead of being
  // held at the limit.
  applyCornerScale(canvas.geometry(), *state, {-150, 10});  // about 53.7 × 26.8: too small
  EXPECT_EQ(canvas.writes, writes);
  expectRect(canvas.calculation.cropRect, {100, 100, 150, 75});
}

TEST(CropRectGeometry, AFreeCornerWhoseDiagonalMeetsNoEdgeKeepsItsSize) {
  // The anchor (the crop's top-left corner) lies outside the outline and
  // the diagonal from it misses every edge.
  Canvas canvas({400, 300}, {0, 0, 100, 100});
  // From (0, 0) the diagonal is already at y = 150 when it reaches x = 150, well below this
  // outline, which ends at y = 50.
  canvas.corners = std::vector<Point>{{150, 0}, {400, 0}, {400, 50}, {150, 50}};
  auto state = makeFreeCornerGestureState(canvas.geometry(), CropHandle::bottomRight, std::nullopt,
                                          canvas.calculation.cropRect);
  ASSERT_TRUE(state);
  applyFreeCornerScale(canvas.geometry(), *state, {5, 20});
  EXPECT_EQ(canvas.writes, 2);
  EXPECT_NEAR(canvas.calculation.cropRect.width, 105, 1e-9);
  EXPECT_NEAR(canvas.calculation.cropRect.height, 100, 1e-9);
}

TEST(CropRectGeometry, AFreeEdgeDragKeepsTheOtherSide) {
  Canvas canvas({400, 300}, {100, 100, 100, 60});
  auto state = makeFreeCornerGestureState(canvas.geometry(), CropHandle::topRight, SideConstraint::lockWidth,
                                          canvas.calculation.cropRect);
  ASSERT_TRUE(state);
  // The locked width ignores the 30, and the bottom edge at 160 is the anchor, so the crop ends
  // 160 high.
  applyFreeCornerScale(canvas.geometry(), *state, {30, -500});  // far past the photo's top
  EXPECT_NEAR(canvas.calculation.cropRect.width, 100, 1e-9);
  EXPECT_NEAR(canvas.calculation.cropRect.minY(), 0, 1e-9);
  EXPECT_NEAR(canvas.calculation.cropRect.maxY(), 160, 1e-9);
}

TEST(CropRectGeometry, CentreResizesKeepTheCentreAndTheirMinimumSizes) {
  Canvas canvas({400, 300}, {150, 100, 100, 100});
  auto free = makeFreeCenterResizeGestureState(canvas.geometry(), CropHandle::bottomRight, std::nullopt,
                                               canvas.calculation.cropRect);
  ASSERT_TRUE(free);
  applyFreeCenterResize(canvas.geometry(), *free, {-200, -200});
  expectRect(canvas.calculation.cropRect, {150, 100, 100, 100});  // never below 100 × 100

  Canvas other({400, 300}, {150, 100, 100, 100});
  auto kept = makeCenterResizeGestureState(other.geometry(), CropHandle::bottomRight, other.calculation.cropRect);
  ASSERT_TRUE(kept);
  applyCenterResize(other.geometry(), *kept, {-200, -200});
  expectRect(other.calculation.cropRect, {175, 125, 50, 50});
  // Counted from the starting 100, not from the 50 just reached: ten on each side gives 120.
  applyCenterResize(other.geometry(), *kept, {10, 10});
  EXPECT_NEAR(other.calculation.cropRect.width, 120, 1e-9);
  EXPECT_NEAR(other.calculation.cropRect.midX(), 200, 1e-9);

  Canvas line({400, 300}, {150, 100, 100, 100});
  // Two points enclose no area, so no gesture state is made.
  line.corners = std::vector<Point>{{0, 0}, {400, 300}};
  EXPECT_FALSE(makeFreeCenterResizeGestureState(line.geometry(), CropHandle::bottomRight, std::nullopt,
                                                line.calculation.cropRect));
}

TEST(CropRectGeometry, RefusedSetUpsSayWhy) {
  // Smaller than the minimum and touching the photo's corner: no scale
  // about the centre is both large enough and inside.
  Canvas canvas({400, 300}, {0, 0, 40, 40});
  testing::internal::CaptureStdout();
  const bool made =
      makeCenterResizeGestureState(canvas.geometry(), CropHandle::topLeft, canvas.calculation.cropRect).has_value();
  // Read before the expectations, so that a failure message isn't captured too.
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(made);
  // The minimum needs a scale of 50 / 40 = 1.25, while the touched corner allows no more than
  // about 1, which leaves an empty range. Only the first digit of the upper bound is compared.
  EXPECT_TRUE(out.starts_with("⚠️ Invalid center resize scales: [1.25, 1")) << out;
}

TEST(CropRectGeometry, AnEdgeHandleDragsTheNearerCornerOfTheDisplayedCrop) {
  Canvas canvas({400, 300}, {50, 50, 200, 100});
  // The displayed crop is centred in the view frame: (100, 100)-(300, 200);
  // the area is 100 wider and higher than the frame.
  EXPECT_EQ(draggedCorner(canvas.geometry(), CropHandle::top, {390, 150}, {500, 400}), CropHandle::topRight);
  EXPECT_EQ(draggedCorner(canvas.geometry(), CropHandle::top, {160, 150}, {500, 400}), CropHandle::topLeft);
  // A corner handle is returned as it is, even with the pointer nearer the other side.
  EXPECT_EQ(draggedCorner(canvas.geometry(), CropHandle::bottomLeft, {390, 150}, {500, 400}), CropHandle::bottomLeft);
}

TEST(CropRectGeometry, NumbersInTheLinesAreTheShortestThatReadBack) {
  // Whole numbers keep a decimal place, while infinity is spelled without one.
  EXPECT_EQ(shortestDecimal(1), "1.0");
  EXPECT_EQ(shortestDecimal(0.5), "0.5");
  EXPECT_EQ(shortestDecimal(std::numeric_limits<double>::infinity()), "inf");
}

}  // namespace
}  // namespace pelora
