/*
 * Checks the mathematics behind the perspective tools in plain numbers, without a widget. A solve
 * first asks whether the guides are usable, then lets a minimiser vary bounded parameters while a
 * cost function rates how far the guides are from level or upright. The cost functions and the
 * minimiser are tested apart and then together in a rotation solve. The conversion context is
 * tested last; it carries guide points between display, source and screen, and has to cope with
 * points that have no counterpart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CropEditorFeature/PerspectiveCorrection.h"

namespace pelora {
namespace {

namespace PC = PerspectiveCorrection;
using Mode = PerspectiveCorrectionMode;

PC::SolveGeometry geometry() {
  PC::SolveGeometry g;
  g.availableSize = {800, 600};
  g.fitSize = {600, 400};
  return g;
}

// The corners run clockwise from the top left, so points 0-1 and 3-2 are the horizontals and 0-3
// and 1-2 the verticals.
std::vector<Point> quad(Point tl, Point tr, Point br, Point bl) { return {tl, tr, br, bl}; }

TEST(PerspectiveCorrection, GuidesMustBeFarEnoughApartForTheirMode) {
  struct Case {
    const char* name;
    Mode mode;
    std::vector<Point> points;
    bool usable;
  };
  // The limit of 10 is inclusive for the sides of a full quad but exclusive for its diagonals and
  // for the single directions. The square of side 10 passes because its diagonals are about 14.1.
  const Case cases[] = {
      {"square of side 10", Mode::full, quad({0, 0}, {10, 0}, {10, 10}, {0, 10}), true},
      {"one side 9.99", Mode::full, quad({0, 0}, {9.99, 0}, {9.99, 10}, {0, 10}), false},
      // Every side about 10.3, but the diagonal p0-p2 exactly 10.
      {"diagonal of 10", Mode::full, quad({0, 0}, {5, -9}, {10, 0}, {5, 9}), false},
      {"three points", Mode::full, {{0, 0}, {100, 0}, {100, 100}}, false},
      {"verticals of 10", Mode::vertical, quad({0, 0}, {50, 0}, {50, 10}, {0, 10}), false},
      {"verticals of 10.01", Mode::vertical, quad({0, 0}, {50, 0}, {50, 10.01}, {0, 10.01}), true},
      {"horizontals of 10", Mode::horizontal, quad({0, 0}, {10, 0}, {10, 50}, {0, 50}), false},
      {"straighten guide of 10", Mode::rotationOnly, {{0, 0}, {10, 0}}, false},
      {"straighten guide of 10.01", Mode::rotationOnly, {{0, 0}, {10.01, 0}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(PC::hasUsableGuides(c.mode, c.points), c.usable) << c.name;
}

TEST(PerspectiveCorrection, TheRotationCostDrivesALineToTheNearerOfHorizontalAndVertical) {
  // The cost is the squared angle in radians to the nearer axis, times 1e6. For 30° that is
  // 0.5236² × 1e6, about 274,156, and a line at 60° costs the same. At 45° both axes are equally
  // far and the cost is at its peak.
  const double thirty = std::numbers::pi / 6;
  const auto cost = [](double angle) {
    return PC::rotationCost({0}, geometry(), {{0, 0}, {100 * std::cos(angle), -100 * std::sin(angle)}});
  };
  EXPECT_NEAR(cost(thirty), thirty * thirty * 1e6, 1e-3);                          // 30° from horizontal
  EXPECT_NEAR(cost(std::numbers::pi / 2 - thirty), thirty * thirty * 1e6, 1e-3);  // 30° from vertical
  EXPECT_NEAR(cost(std::numbers::pi / 4), std::pow(std::numbers::pi / 4, 2) * 1e6, 1e-3);
  // A guide only 0.0005 long has no dependable direction. It gets a fixed huge cost, far above the
  // peak at 45°, so the minimiser turns away from it.
  EXPECT_EQ(PC::rotationCost({0}, geometry(), {{5, 5}, {5.0005, 5}}), 1e12);
}

TEST(PerspectiveCorrection, LineCosts) {
  const auto& full = PC::LineOptimizationMode::full();
  const std::vector<double> neutral{0, 0, 0, 0};
  EXPECT_EQ(PC::lineCost(neutral, full, geometry(), quad({1, 1}, {1, 1}, {1, 1}, {1, 1})), 1e12);
  EXPECT_NEAR(PC::lineCost(neutral, full, geometry(), quad({-100, -80}, {100, -80}, {100, 80}, {-100, 80})), 0,
              1e-9);
  // Verticals straight, the horizontals tilted: √H · 1e6.
  const std::vector<Point> tilted = quad({-100, -80}, {100, -100}, {100, 60}, {-100, 80});
  // Both horizontals fall 20 over 200, so their squared sine is 400 / 40400, about 0.0099. The
  // verticals add nothing, which halves the mean: H is about 0.00495 and the cost about 70,360.
  const double L = std::hypot(200, 20), sine2 = (20 / L) * (20 / L);
  const double H = (2 * L * sine2 / (2 * L)) * 2.0 / 4.0;
  EXPECT_NEAR(PC::lineCost(neutral, full, geometry(), tilted), std::sqrt(H) * 1e6, 1e-6);
  // The vertical mode has two parameters and rates the verticals alone, so the tilted horizontals
  // do not cost anything.
  EXPECT_NEAR(PC::lineCost({0, 0}, PC::LineOptimizationMode::vertical(), geometry(), tilted), 0, 1e-9);
}

TEST(PerspectiveCorrection, ARotationOnlySolveLevelsTheGuide) {
  const std::vector<Point> guide{{-100, 0}, {100, -20}};
  const std::vector<std::pair<double, double>> bounds{{-45, 45}};
  // The minimiser works on unbounded values. The start is mapped out of the range of -45 to 45
  // degrees beforehand and the result mapped back afterwards, while the cost function receives
  // values within the bounds.
  std::vector<double> x{PC::unbounded(0, bounds[0])};
  const int iterations = optimizePerspective(
      x, 400, bounds, [&](const std::vector<double>& p) { return PC::rotationCost(p, geometry(), guide); }, 0.001, 1);
  // Fewer iterations than the limit shows that the solve converged instead of running out.
  EXPECT_LT(iterations, 400);
  // The guide rises 20 over 200, so levelling it takes atan(0.1), about 5.71 degrees.
  EXPECT_NEAR(PC::bounded(x, bounds)[0], std::atan(0.1) * 180 / std::numbers::pi, 0.005);
}

TEST(PerspectiveCorrection, TheMinimiserStopsAtOnceOnAConstantCostAndAfterItsIterationsOtherwise) {
  int evaluations = 0;
  std::vector<double> x{0.25, -0.5};
  const std::vector<std::pair<double, double>> bounds{{-45, 45}, {-40, 40}};
  EXPECT_EQ(optimizePerspective(x, 400, bounds, [&](const std::vector<double>&) { return ++evaluations, 7.0; }), 0);
  // Two parameters need a first simplex of three vertices, which accounts for the three
  // evaluations. With equal costs there is nothing to improve, so the start comes back unchanged.
  EXPECT_EQ(evaluations, 3);
  EXPECT_EQ(x, (std::vector<double>{0.25, -0.5}));

  std::vector<double> y{0};
  // This cost falls without end towards negative values, so the iteration limit is what stops the
  // search.
  EXPECT_EQ(optimizePerspective(y, 3, {{-45, 45}}, [](const std::vector<double>& p) { return p[0]; }), 3);
  EXPECT_LT(y[0], 0);  // the best vertex, further down the slope
}

TEST(PerspectiveCorrection, ACostThatIsNotANumberNeverWins) {
  // NaN wherever the rotation is positive, as a guide lost upstream gives.
  const auto cost = [](const std::vector<double>& p) {
    return p[0] > 0 ? std::numeric_limits<double>::quiet_NaN() : (p[0] + 10) * (p[0] + 10);
  };
  // The start's neighbour in the first simplex lies in the NaN region.
  std::vector<double> x{PC::unbounded(-5, {-45, 45})};
  optimizePerspective(x, 400, {{-45, 45}}, cost);
  // Ordered comparisons with NaN are false, so a NaN vertex could pass for the best unless it is
  // ranked last. The true minimum at -10 must still be found.
  EXPECT_NEAR(PC::bounded(x, {{-45, 45}})[0], -10, 0.1);
}

TEST(PerspectiveCorrection, ConversionsAndRemaps) {
  PerspectiveConversionContext flat;
  flat.fitSize = {600, 0};
  flat.availableSize = {800, 600};
  // The fit has no height, so no warp can be worked out and only the origin moves: half the width
  // is added, 10 + 300 = 310, and y stays as it is.
  EXPECT_EQ(flat.convert({{10, 20}}, false, true), (std::vector<Point>{{310, 20}}));
  EXPECT_EQ(flat.convert({{310, 20}}, true, false), (std::vector<Point>{{10, 20}}));

  PerspectiveConversionContext warped;
  warped.availableSize = {800, 600};
  warped.fitSize = {600, 400};
  warped.perspective.lensShiftV = 12;
  warped.perspective.shear = 0.05;
  const auto fit =
      PerspectiveWarp::fitScale(PerspectiveWarp::homographyFor(warped.perspective, warped.fitSize), warped.fitSize);
  // Scale and offset belong to this warp and size. Taking them from the fit puts the context in
  // the state the editor would give it.
  warped.scale = fit.scale;
  warped.offsetX = fit.offset.x;
  warped.offsetY = fit.offset.y;
  const std::vector<Point> guides{{-120, -90}, {130, -70}, {110, 95}, {-100, 80}};
  const auto same = PerspectiveConversionContext::remapPoints(guides, warped, warped);
  // The result is optional, since one point without a source makes the whole remap fail.
  ASSERT_TRUE(same);
  for (std::size_t i = 0; i < guides.size(); ++i) {
    EXPECT_NEAR((*same)[i].x, guides[i].x, 1e-9);
    EXPECT_NEAR((*same)[i].y, guides[i].y, 1e-9);
  }
  // Display → source and back.
  const auto source = warped.convert(guides, false, true);
  const auto back = warped.convert(source, true, true);
  for (std::size_t i = 0; i < guides.size(); ++i) EXPECT_NEAR(back[i].x, guides[i].x, 1e-9);

  // A display point on the warp's horizon (projective weight 0) has no
  // source: NaN, and a remap through it fails.
  PerspectiveConversionContext horizon = warped;
  // With scale 1 and no offset the display point goes into the homography unchanged, so the
  // horizon can be worked out from the matrix alone.
  horizon.scale = 1;
  horizon.offsetX = horizon.offsetY = 0;
  const auto H = PerspectiveWarp::homographyFor(horizon.perspective, horizon.fitSize);
  const double D = 600;
  // At x = 0 the weight is H(2, 1) · y / D + H(2, 2), which is zero for this y.
  const Point onHorizon{0, D * (-H(2, 2) / H(2, 1))};
  EXPECT_TRUE(std::isnan(horizon.convert({onHorizon}, false, true)[0].x));
  EXPECT_FALSE(PerspectiveConversionContext::remapPoints({onHorizon}, horizon, warped));
}

TEST(PerspectiveCorrection, TheScreenPlacementTurnsAboutTheCropCentre) {
  PerspectiveConversionContext context;
  context.availableSize = {800, 600};
  context.fitSize = {600, 400};
  // A centre of 0.75 lies a quarter of the width right of the middle: 0.25 × 600 = 150 points.
  context.cropCenter = {0.75, 0.5};
  context.orientation = CropOrientation::right;
  // The crop centre (150 right of the photo's centre) sits at the area's centre.
  const Point centre = context.toScreen({150, 0});
  EXPECT_NEAR(centre.x, 400, 1e-9);
  EXPECT_NEAR(centre.y, 300, 1e-9);
  // Turned a quarter clockwise: a point right of the crop centre lies below it.
  const Point right = context.toScreen({250, 0});
  EXPECT_NEAR(right.x, 400, 1e-9);
  EXPECT_NEAR(right.y, 400, 1e-9);
  // The way back must undo the turn and the shift in the opposite order to give the starting
  // point.
  const Point back = context.fromScreen(right);
  EXPECT_NEAR(back.x, 250, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
}

}  // namespace
}  // namespace pelora
