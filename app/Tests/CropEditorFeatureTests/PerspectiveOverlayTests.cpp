/*
 * Checks the perspective overlay from its geometry up to the live widget. The first tests call
 * free functions for guide lines, grid lines, magnifier placing and transforms with hand-worked
 * points. The OverlayViewTest fixture then sends mouse events straight to a view and records its
 * two callbacks in `changes` and `ends`, while the shared interaction tracker shows whether a drag
 * is held. Hover growth is tested by setting the spring animation's time by hand, so no test waits
 * for real time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QApplication>
#include <QMouseEvent>

#include "CropEditorFeature/CropViewModifiers.h"
#include "CropEditorFeature/Internal/HoverSpring.h"
#include "CropEditorFeature/PerspectiveCorrectionOverlayView.h"
#include "InteractionTracking/InteractionTracker.h"
#include "CropModel/PlaneMath.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace plane;
using Mode = PerspectiveCorrectionMode;

// Whether every line passes through `point` (within `tolerance`).
bool allThrough(const std::vector<OverlaySegment>& lines, Point point, double tolerance) {
  // The cross product over the segment's length is the distance from `point` to the endless line
  // through it. An empty list passes, so callers assert the count first.
  for (const auto& line : lines) {
    const Point d = line.to - line.from;
    if (std::abs(cross(d, point - line.from)) / length(d) > tolerance) return false;
  }
  return true;
}

bool allParallel(const std::vector<OverlaySegment>& lines) {
  for (const auto& line : lines) {
    // Divided by both lengths, the cross product is the sine of the angle between the lines, so
    // the tolerance does not depend on how long they are. Opposite directions count as parallel
    // too.
    const Point d = line.to - line.from, e = lines[0].to - lines[0].from;
    if (std::abs(cross(d, e)) / (length(d) * length(e)) > 1e-9) return false;
  }
  return true;
}

TEST(PerspectiveOverlay, LinesAndGridFollowTheModeAndTheGuides) {
  const std::vector<Point> three{{0, 0}, {100, 0}, {100, 100}};
  // With three of the four guides placed there is no quad yet, so neither guide lines nor a grid
  // appear.
  EXPECT_TRUE(overlayGuideLines(Mode::full, three).empty());
  EXPECT_TRUE(overlayGridLines(Mode::full, three).empty());
  const std::vector<Point> straighten{{0, 0}, {100, 10}};
  EXPECT_EQ(overlayGuideLines(Mode::rotationOnly, straighten), (std::vector<OverlaySegment>{{{0, 0}, {100, 10}}}));
  EXPECT_TRUE(overlayGridLines(Mode::rotationOnly, straighten).empty());

  // Exactly parallel verticals: nine parallel lines.
  const std::vector<Point> parallel{{100, 100}, {300, 100}, {300, 400}, {100, 400}};
  const auto straight = overlayGridLines(Mode::vertical, parallel);
  ASSERT_EQ(straight.size(), 9u);
  EXPECT_TRUE(allParallel(straight));
  EXPECT_EQ(overlayGuideLines(Mode::vertical, parallel).size(), 2u);
  // The full mode draws nine lines in both directions, 2 * 9 = 18.
  EXPECT_EQ(overlayGridLines(Mode::full, parallel).size(), 18u);

  // Verticals meeting `distance` points above the base edge's middle (200, 100).
  const auto meeting = [](double distance) {
    const Point V{200, 100 - distance};
    // Similar triangles: for a distance of 9000, V is (200, -8900), and the line to (300, 100)
    // reaches y = 400 at x = 200 + 100 * 9300 / 9000, about 303.3.
    const auto on = [&](Point base, double y) {  // the point of the line V→base at height y
      return Point{V.x + (base.x - V.x) * (y - V.y) / (base.y - V.y), y};
    };
    return std::vector<Point>{{100, 100}, {300, 100}, on({300, 100}, 400), on({100, 100}, 400)};
  };
  // Converging lines start 4000 points beyond the meeting point; parallel
  // ones 4000 points before their place on the base edge.
  const auto near = overlayGridLines(Mode::vertical, meeting(9000));
  ASSERT_EQ(near.size(), 9u);
  EXPECT_FALSE(allParallel(near));
  EXPECT_TRUE(allThrough(near, {200, 100 - 9000}, 1e-6));
  // The meeting point lies at y = -8900 and the lines start near -12900; the limit of -12800
  // leaves 100 points of slack for slanted lines.
  for (const auto& line : near) EXPECT_LT(line.from.y, 100 - 9000 - 3900);
  // These lines still converge a little, but with the meeting point this far off they are treated
  // as parallel. They start near y = -3900 and not near -14900, where the converging rule would
  // put them.
  const auto far = overlayGridLines(Mode::vertical, meeting(11000));
  ASSERT_EQ(far.size(), 9u);
  for (const auto& line : far) EXPECT_GT(line.from.y, 100 - 4001);
}

TEST(PerspectiveOverlay, TheMagnifierKeepsInsideTheArea) {
  // In the corner the centre moves 64 points to the side of the pointer. In the area 80 wide it
  // goes 64 above instead, 300 - 64 = 236.
  EXPECT_EQ(overlayLoupeCentre({0, 0}, {800, 600}), (Point{64, 50}));
  EXPECT_EQ(overlayLoupeCentre({0, 300}, {80, 600}), (Point{30, 236}));
  // Under the pointer at the crop centre lies the image's middle pixel.
  OverlayPlacement placement{{0.5, 0.5}, CropOrientation::up, 0, {600, 400}, {800, 600}};
  // The image is 1200 wide and, at the crop's 600 to 400, 800 high, so its middle pixel is (600,
  // 400). At 4.5 times it has to land on (60, 60) in the magnifier, which puts the origin at
  // (-2640, -1740).
  const Point origin = overlayLoupeImageOrigin(placement, {400, 300}, 1200, 4.5);
  EXPECT_NEAR(origin.x, 60 - 4.5 * 600, 1e-9);
  EXPECT_NEAR(origin.y, 60 - 4.5 * 400, 1e-9);
}

TEST(CropViewModifiers, TheRotationKeepsItsAnchor) {
  const QTransform t = rotationTransform(std::numbers::pi / 2, QPointF(100, 50));
  const QPointF kept = t.map(QPointF(100, 50));
  EXPECT_NEAR(kept.x(), 100, 1e-9);
  EXPECT_NEAR(kept.y(), 50, 1e-9);
  const QPointF right = t.map(QPointF(110, 50));  // a quarter turn clockwise, y downward
  EXPECT_NEAR(right.x(), 100, 1e-9);
  EXPECT_NEAR(right.y(), 60, 1e-9);
  // A half turn about the origin alone would leave (0, 0) where it is. The x of 40 shows that the
  // turned content is also moved back into its own 40 by 20 area.
  const QTransform turned = orientationTransform(CropOrientation::down, QSizeF(40, 20));
  EXPECT_NEAR(turned.map(QPointF(0, 0)).x(), 40, 1e-9);
  EXPECT_EQ(positionRect(QRectF(10, 20, 40, 30)), QRectF(10, 20, 40, 30));
}

// The view, the recorded calls and the callbacks belong to the same fixture object, so the
// captured `this` stays valid as long as the view can call back.
class OverlayViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  // The same point serves as local and global position. sendEvent runs the handler before it
  // returns, so a test can check the outcome on the next line. `buttons` says what is held down:
  // NoButton makes a move a plain hover.
  void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, at, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
  }

  PerspectiveCorrectionOverlayView view;
  std::vector<std::pair<std::size_t, Point>> changes, ends;

  void SetUp() override {
    PerspectiveCorrectionOverlayView::Configuration configuration;
    configuration.mode = Mode::full;
    // Guides are measured from the crop's centre, which the placement puts at (400, 300) in the
    // 800 by 600 area. Guide 0 at (-100, -100) is therefore at (300, 200) on the screen.
    configuration.activePoints = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
    configuration.placement = {{0.5, 0.5}, CropOrientation::up, 0, {600, 400}, {800, 600}};
    // 120 by 80 has the same 3 to 2 shape as the 600 by 400 crop.
    auto image = std::make_shared<QImage>(120, 80, QImage::Format_RGBA8888_Premultiplied);
    image->fill(QColor(200, 120, 60));
    configuration.loupeImage = image;
    view.setConfiguration(configuration);
    view.onDragPointChanged = [this](std::size_t i, Point p) { changes.push_back({i, p}); };
    view.onDragPointEnded = [this](std::size_t i, Point p) { ends.push_back({i, p}); };
  }
};

TEST_F(OverlayViewTest, ADragStartsAfterTenPointsAndHoldsTheInteraction) {
  // Guide 2 (bottom right) sits at (500, 400) on the screen.
  send(QEvent::MouseButtonPress, {500, 400}, Qt::LeftButton);
  send(QEvent::MouseMove, {506, 406}, Qt::LeftButton);  // 8.5 points: not yet a drag
  EXPECT_TRUE(changes.empty());
  EXPECT_FALSE(view.showsLoupe());
  EXPECT_FALSE(interactionTracker().get().isInteracting());

  send(QEvent::MouseMove, {520, 410}, Qt::LeftButton);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, 2u);
  // The guide moves by the full distance from the press, (20, 10) added to (100, 100). The points
  // spent on reaching the drag threshold are not lost.
  EXPECT_EQ(changes[0].second, (Point{120, 110}));
  EXPECT_TRUE(view.showsLoupe());
  EXPECT_TRUE(interactionTracker().get().isActive(InteractionID::gesture("crop")));
  // Grabbing paints the widget with the magnifier showing, so the drawing code runs even when no
  // directory is set to save the picture in.
  const QImage grabbed = view.grab().toImage();
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    grabbed.save(QString::fromStdString((*grabs / "perspective-overlay.png").string()));
  EXPECT_FALSE(grabbed.isNull());

  send(QEvent::MouseButtonRelease, {530, 420}, Qt::NoButton);
  ASSERT_EQ(ends.size(), 1u);
  // No move went to (530, 420), so the final point has to come from the release itself: 100 + 30
  // and 100 + 20.
  EXPECT_EQ(ends[0], (std::pair<std::size_t, Point>{2, {130, 120}}));
  EXPECT_FALSE(view.dragIndex());
  // The tracker lives outside the view, so an interaction left open here would carry over into
  // later tests.
  EXPECT_FALSE(interactionTracker().get().isInteracting());
}

TEST_F(OverlayViewTest, APressAwayFromTheHandlesReportsNothing) {
  // The centre is about 141 points from the four handles. The move of about 71 points is long
  // enough for a drag, so the missed handle is what keeps it from starting.
  send(QEvent::MouseButtonPress, {400, 300}, Qt::LeftButton);
  send(QEvent::MouseMove, {450, 350}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {450, 350}, Qt::NoButton);
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(ends.empty());
}

// The spring starts at rest, barely overshoots and settles within its run.
TEST(HoverSpring, TheStepRisesToOneAndSettles) {
  EXPECT_EQ(hoverSpringStep(0), 0);
  double peak = 0;
  // Samples the curve once a millisecond. Dividing by 1000.0 keeps the fraction that integer
  // division would drop.
  for (int ms = 1; ms <= kHoverSpringMilliseconds; ++ms) peak = std::max(peak, hoverSpringStep(ms / 1000.0));
  EXPECT_GT(peak, 1);
  EXPECT_LT(peak, 1.01);
  EXPECT_NEAR(hoverSpringStep(kHoverSpringMilliseconds / 1000.0), 1, 1e-3);
  EXPECT_GT(hoverSpringStep(0.05), 0.2);  // visibly under way after one 20th of a second
}

// A handle grows under the pointer over the spring's run and shrinks back
// from wherever it is when the pointer leaves mid-way.
TEST_F(OverlayViewTest, AHandleSpringsLargerUnderThePointerAndBack) {
  EXPECT_EQ(view.handleRadius(2), 8);
  // About 2.2 points off the handle's centre at (500, 400), which is near enough to count as over
  // it.
  send(QEvent::MouseMove, {502, 401}, Qt::NoButton);
  HoverSpring* spring = view.handleSpring(2);
  ASSERT_TRUE(spring);
  EXPECT_TRUE(spring->isHovered());
  EXPECT_FALSE(view.handleSpring(0)->isHovered());
  // Moves the animation to an eighth of its run by hand, so the radius can be read mid-way without
  // an event loop or a wait.
  spring->animation().setCurrentTime(kHoverSpringMilliseconds / 8);
  const double midway = view.handleRadius(2);
  EXPECT_GT(midway, 8);
  EXPECT_LT(midway, 9);

  send(QEvent::MouseMove, {400, 300}, Qt::NoButton);  // off every handle
  EXPECT_FALSE(spring->isHovered());
  // Leaving turns the spring round from its present radius; starting again from either end would
  // show as a jump here.
  EXPECT_NEAR(view.handleRadius(2), midway, 1e-9);  // no jump back
  spring->animation().setCurrentTime(kHoverSpringMilliseconds);
  // The comparison is exact: at the end of the run no remainder of the spring may be left in the
  // radius.
  EXPECT_EQ(view.handleRadius(2), 8);
}

}  // namespace
}  // namespace pelora
