// The crop canvas and the editor's views, offscreen: the cursor choice, the
// overlay grids, the crop rectangle's drags, the canvas layout, the crop tool
// bar and the editor view (fit, size reports, mode overlays, resets), with
// grabs written to PNG for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include "CropEditorFeature/CropCursors.h"
#include "CropEditorFeature/CropEditingView.h"
#include "CropEditorFeature/CropOverlays.h"
#include "CropEditorFeature/Internal/CropImageRenderer.h"
#include "CropEditorFeature/GeometryEditorView.h"
#include "CropEditorFeature/Modes/CropModeViews.h"
#include "CropEditorFeature/Modes/PerspectiveModesViews.h"
#include "CropEditorFeature/Modes/StraightenModeViews.h"
#include "FeatureStore/Store.h"
#include "InteractionTracking/InteractionTracker.h"
#include "PeloraStyles/ChicletButtons.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using K = CropCursorChoice::Kind;

// Base for the widget tests. It provides the application object and sends synthetic input straight
// to a widget with sendEvent, which returns after the widget has handled it, so a test can check
// the result on the next line without an event loop.
class ViewsTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once for each suite derived from the fixture, hence the instance check: a
  // process can hold a single QApplication. It is left alive for the suites that follow.
  static void SetUpTestSuite() {
    // QApplication keeps references to argc and argv, so they must be static to outlive this
    // function.
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  // The position is in the widget's own coordinates. The buttons argument is the state after the
  // event, so a release passes NoButton and a hover is a move with NoButton. No modifier is set,
  // which leaves Alt to the key events below.
  static void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
  }
  static void alt(QWidget& w, bool down) {
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
  }
  // Grabbing renders the widget even when it was never shown. The null check runs on each call,
  // while the PNG is written only if a grabs directory is given.
  static void save(QWidget& w, const char* name) {
    const QImage image = w.grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (auto grabs = ::pelora::testing::testGrabsDirectory())
      image.save(QString::fromStdString((*grabs / name).string()));
  }
};

// --- Cursors

TEST(CropCursors, TheChoiceFollowsHandlesCropAndRotation) {
  const Rect crop{50, 50, 200, 100};
  CropHoverInput base;
  // The container equals the photo size here, so there is no margin and the locations are plain
  // photo points. The crop covers x 50 to 250 and y 50 to 150.
  base.container = {300, 200};
  base.size = {300, 200};
  base.crop = crop;
  struct Case {
    const char* what;
    Point at;
    CropOrientation orientation;
    bool rotating, canMove;
    std::optional<CropCursorChoice> expected;
  };
  const auto resize = [](Qt::CursorShape s) { return CropCursorChoice{K::resize, s, 0}; };
  // Handles are found in the unturned photo, but the cursor must fit what is on screen. With
  // orientation right the photo's top-left corner appears at the top right, so the diagonal flips,
  // and the top edge becomes the right edge with a horizontal arrow. Rotating takes precedence
  // over a handle under the pointer.
  const Case cases[] = {
      {"top-left corner square", {52, 52}, CropOrientation::up, false, true, resize(Qt::SizeFDiagCursor)},
      {"top band", {150, 50}, CropOrientation::up, false, true, resize(Qt::SizeVerCursor)},
      {"right: topLeft shows top-trailing", {50, 50}, CropOrientation::right, false, true, resize(Qt::SizeBDiagCursor)},
      {"right: top shows the right edge", {150, 50}, CropOrientation::right, false, true, resize(Qt::SizeHorCursor)},
      {"inside, cannot move", {150, 100}, CropOrientation::up, false, false, CropCursorChoice{K::arrow}},
      {"inside, can move", {150, 100}, CropOrientation::up, false, true, CropCursorChoice{K::openHand}},
      {"rotating over a handle", {50, 50}, CropOrientation::up, true, true,
       CropCursorChoice{K::rotation, Qt::ArrowCursor, rotationCursorIndex({50, 50}, crop, 0)}},
      {"right of the centre, up", {290, 100}, CropOrientation::up, false, true,
       CropCursorChoice{K::rotation, Qt::ArrowCursor, 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CropHoverInput in = base;
    in.location = c.at;
    in.orientation = c.orientation;
    in.isRotating = c.rotating;
    in.canMove = c.canMove;
    EXPECT_EQ(cropHoverCursor(in), c.expected);
  }
  CropHoverInput moving = base;
  moving.location = {150, 100};
  moving.isMovingOrResizing = true;
  // No value, as opposed to the arrow, is the answer while a move or resize is under way.
  EXPECT_EQ(cropHoverCursor(moving), std::nullopt);
  // The container's margin is taken off first: the same corner in a larger area.
  CropHoverInput larger = base;
  // The margin is (400 - 300) / 2 = 50 across and (300 - 200) / 2 = 50 down, so (102, 102) becomes
  // (52, 52), the location of the first case.
  larger.container = {400, 300};
  larger.location = {102, 102};
  EXPECT_EQ(cropHoverCursor(larger), resize(Qt::SizeFDiagCursor));
}

TEST_F(ViewsTest, RotationCursorsAreDrawnOnceAtTwiceThePixels) {
  const QPixmap pixmap = rotationCursorPixmap(0);
  // 44 pixels at a ratio of 2 make a cursor 22 points across. The hot spot is given in points, so
  // (11, 11) is its middle.
  EXPECT_EQ(pixmap.size(), QSize(44, 44));
  EXPECT_EQ(pixmap.devicePixelRatio(), 2);
  EXPECT_EQ(rotationCursor(63).hotSpot(), QPoint(11, 11));
  // Comparing addresses shows that the cursor is kept and handed out by reference, and that the
  // index wraps after 72: 77 is 5 again.
  EXPECT_EQ(&rotationCursor(5), &rotationCursor(5 + 72));
  QImage image = pixmap.toImage();
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    image.save(QString::fromStdString((*grabs / "rotation-cursor-0.png").string()));
  // Something opaque is drawn, and the corner away from the arc stays clear.
  EXPECT_GT(qAlpha(image.pixel(22 + 13, 22 - 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
}

// --- Overlays

TEST(CropOverlays, ThirdsQuartersAndTheFineGrid) {
  // The two horizontal lines come first, then the two verticals. For a height of 200 they lie at
  // 200 / 3 and 400 / 3.
  const auto thirds = cropOverlayLines(CropOverlayType::thirds, 300, 200);
  ASSERT_EQ(thirds.size(), 4u);
  EXPECT_NEAR(thirds[0].y1(), 66.667, 1e-3);
  EXPECT_NEAR(thirds[1].y1(), 133.333, 1e-3);
  EXPECT_EQ(thirds[2].x1(), 100);
  EXPECT_EQ(thirds[3].x1(), 200);
  // Quarters need three lines in each direction, which makes six.
  EXPECT_EQ(cropOverlayLines(CropOverlayType::quartered, 400, 200).size(), 6u);
  EXPECT_TRUE(cropOverlayLines(CropOverlayType::none, 400, 200).empty());

  // A line counts as vertical when both ends share the same x; comparing that with the flag lets
  // one lambda count either direction.
  const auto count = [](const std::vector<QLineF>& lines, bool vertical) {
    return std::count_if(lines.begin(), lines.end(), [&](const QLineF& l) { return (l.x1() == l.x2()) == vertical; });
  };
  // The step is a twentieth of the width, here 20 points in both directions. Lines on the frame's
  // border are not drawn, so 400 / 20 leaves 19 verticals and 200 / 20 leaves 9 horizontals.
  const auto fine = cropOverlayLines(CropOverlayType::fine, 400, 200);
  EXPECT_EQ(count(fine, true), 19);
  EXPECT_EQ(count(fine, false), 9);
  // Portrait: the step follows the width, 10 both ways.
  const auto portrait = cropOverlayLines(CropOverlayType::fine, 200, 400);
  EXPECT_EQ(count(portrait, true), 19);
  EXPECT_EQ(count(portrait, false), 39);
  // A frame without width gives a step of zero, so the result must be empty before lines are laid
  // out by that step.
  EXPECT_TRUE(cropOverlayLines(CropOverlayType::fine, 0, 200).empty());
  // A step past half the frame: one line each side only where it fits.
  EXPECT_EQ(count(percentageGridOverlayLines(0.6, true, 100, 100), true), 1);
}

// --- The crop canvas and its crop rectangle

class CanvasTest : public ViewsTest {
 protected:
  CanvasTest() {
    view.readEffectiveCrop = [this] { return crop; };
    view.writeEffectiveCrop = [this](const EffectiveCrop& c) {
      crop = c;
      ++writes;
    };
    view.resize(500, 400);
    configure(CropOrientation::up);
    auto image = std::make_shared<QImage>(300, 200, QImage::Format_RGB32);
    image->fill(QColor(90, 140, 200));
    view.setContent(image);
  }
  // Builds a fresh configuration, so fields a test does not name here return to their defaults
  // with each call.
  void configure(CropOrientation orientation) {
    CropEditingView::Configuration c;
    c.size = {300, 200};
    c.orientation = orientation;
    view.setConfiguration(c);
  }
  // Sends a whole gesture with a stop half way, because the interaction must be seen while the
  // button is still down. It is expected to be active even when the drag cannot change the crop,
  // and gone after the release.
  void drag(QPointF from, QPointF to) {
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    EXPECT_TRUE(interactionTracker().get().isActive(InteractionID::gesture("crop")));
    mouse(view, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_FALSE(interactionTracker().get().isInteracting());
  }

  // Declared before the view, so the crop and the counter exist before its callbacks can run and
  // are destroyed after it.
  EffectiveCrop crop;
  int writes = 0;
  CropEditingView view;
};

TEST_F(CanvasTest, InsideAFullCropNothingMovesOutsideItTurns) {
  // The photo frame 300 × 200 sits at (100, 100) in the 500 × 400 canvas.
  drag({250, 200}, {300, 230});
  EXPECT_EQ(crop.crop, EffectiveCrop{}.crop);
  // A crop as large as the photo has no room to move, and the canvas must not write the unchanged
  // value back either.
  EXPECT_EQ(writes, 0);
  // The crop's right edge is at 100 + 300 = 400, so x = 450 is outside it and the drag turns the
  // crop instead. Moving down on the right-hand side is clockwise, which is a positive angle.
  drag({450, 200}, {450, 300});
  EXPECT_GT(writes, 0);
  EXPECT_GT(crop.crop.rotation.radians, 0);  // turned clockwise with the pointer
  EXPECT_EQ(crop.crop.center, EffectiveCrop{}.crop.center);
  save(view, "crop-canvas-turned.png");
}

TEST_F(CanvasTest, AltAtTheFirstChangeFixesAFreeCentreResize) {
  // The handle modes tested here are the free ones, so the ratio constraint has to be off before
  // the drag begins.
  crop.crop.isRatioConstrained = false;
  configure(CropOrientation::up);
  alt(view, true);
  mouse(view, QEvent::MouseButtonPress, {400, 300}, Qt::LeftButton);  // the bottom-right handle
  // The drag mode is chosen at this first move, while Alt is held. Releasing Alt before the second
  // move must not change it.
  mouse(view, QEvent::MouseMove, {380, 290}, Qt::LeftButton);
  alt(view, false);
  mouse(view, QEvent::MouseMove, {360, 280}, Qt::LeftButton);
  EXPECT_EQ(view.cropRectView().handleDragMode(), HandleDrag::Mode::freeCenterResize);
  EXPECT_TRUE(interactionTracker().get().isActive(InteractionID::gesture("crop")));
  mouse(view, QEvent::MouseButtonRelease, {360, 280}, Qt::NoButton);
  // The mode lives only as long as the drag; after the release it has no value, and the next drag
  // chooses afresh.
  EXPECT_FALSE(view.cropRectView().handleDragMode());
  EXPECT_FALSE(interactionTracker().get().isInteracting());
  // A centre resize keeps the centre and shrinks both sides.
  EXPECT_NEAR(crop.crop.center.x, 0.5, 1e-9);
  // The corner was pulled 40 points left and 20 up, so the window must be narrower than the 300 it
  // started with.
  EXPECT_LT(view.cropWindowRect().width(), 300);
  // Without Alt the same drag is a free corner scale.
  mouse(view, QEvent::MouseButtonPress, view.innerToCanvas().map(QPointF(100, 100) + view.cropWindowRect().bottomRight()),
        Qt::LeftButton);
  // The press before this was placed on the handle's present position, worked out from the window
  // rectangle, as the first drag has already moved the corner away from (400, 300).
  mouse(view, QEvent::MouseMove, {350, 280}, Qt::LeftButton);
  EXPECT_EQ(view.cropRectView().handleDragMode(), HandleDrag::Mode::freeCornerScale);
  mouse(view, QEvent::MouseButtonRelease, {350, 280}, Qt::NoButton);
}

// The canvas sets its own cursor as the pointer moves and drops it on leaving.
TEST_F(CanvasTest, TheCursorFollowsThePointer) {
  // Hovers without a button and reads the cursor that the canvas has set on itself.
  const auto shapeAt = [&](QPointF at) {
    mouse(view, QEvent::MouseMove, at, Qt::NoButton);
    return view.cursor().shape();
  };
  EXPECT_EQ(shapeAt({102, 102}), Qt::SizeFDiagCursor);
  EXPECT_EQ(shapeAt({250, 200}), Qt::ArrowCursor);  // the crop is the whole photo
  EXPECT_EQ(shapeAt({480, 200}), Qt::BitmapCursor);  // a rotation cursor
  // Once the crop is turned slightly it no longer counts as the whole photo and can be moved, so
  // the same point gives the open hand. The value is changed behind the view's back, which shows
  // that each hover reads the crop again.
  crop.crop.rotation = CropRotation::unclamped(0.05);
  EXPECT_EQ(shapeAt({250, 200}), Qt::OpenHandCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&view, &leave);
  EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
  // Under a quarter turn the photo's top-left corner shows on screen at the top right.
  configure(CropOrientation::right);
  crop.crop.rotation = CropRotation::unclamped(0);
  // In the turned inner frame the 300 × 200 photo starts at ((400 - 300) / 2, (500 - 200) / 2) =
  // (50, 150). Two points further in is on the corner handle, and the mapping to the canvas must
  // place it in the right half.
  const QPointF corner = view.innerToCanvas().map(QPointF(50 + 2, 150 + 2));  // inner frame 400 × 500
  EXPECT_GT(corner.x(), 250);
  EXPECT_EQ(shapeAt(corner), Qt::SizeBDiagCursor);
}

// The developer's outlines and legend, off on the canvas.
TEST_F(CanvasTest, TheDebugLegendTellsThePolygonScaleOnlyWithAnOutline) {
  // A second rectangle view is built apart from the canvas's own, with a write callback that does
  // nothing, so the overlays can be switched on here without touching the fixture's view.
  CropRectView rect(&view, [this] { return crop.calculation({300, 200}, 20); }, [](const CropCalculation&) {});
  CropRectView::Configuration c;
  c.size = {300, 200};
  c.showDebugOverlays = true;
  rect.setConfiguration(c);
  rect.setArea({500, 400});
  auto lines = rect.debugLegendLines();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Crop Settings");
  EXPECT_EQ(lines[8], "CropRect: 0, 0 | 300×200");
  EXPECT_EQ(lines[10], "Rotation: 0.000 rad");
  EXPECT_EQ(lines.back(), "PolygonScale: n/a");
  // The outline is 360 × 240 around a crop of 300 × 200, so the scale is 360 / 300 = 1.2 in both
  // directions. Setting the configuration again is needed for the view to take up the corners.
  c.perspectiveCorners = std::vector<Point>{{-30, -20}, {330, -20}, {330, 220}, {-30, 220}};
  rect.setConfiguration(c);
  lines = rect.debugLegendLines();
  EXPECT_EQ(lines.back(), "PolygonScale: 1.200");
  QImage image(500, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkGray);
  QPainter painter(&image);
  rect.paint(painter, Qt::white, QColor(0, 0, 0, 128));
  // The painter has to be finished before the image is saved, as it is still active on that image
  // until then.
  painter.end();
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    image.save(QString::fromStdString((*grabs / "crop-debug-overlays.png").string()));
}

// A drag that loses the focus ends there: its interaction goes, and later
// moves edit nothing.
TEST_F(CanvasTest, LosingTheFocusEndsTheDrag) {
  // This press lies outside the crop, so the drag being interrupted is a rotation.
  mouse(view, QEvent::MouseButtonPress, {450, 200}, Qt::LeftButton);
  mouse(view, QEvent::MouseMove, {450, 250}, Qt::LeftButton);
  EXPECT_TRUE(interactionTracker().get().isActive(InteractionID::gesture("crop")));
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&view, &out);
  EXPECT_FALSE(interactionTracker().get().isInteracting());
  // Counted after the focus went, so that the writes of the drag's first half do not blur the
  // comparison. The move that follows still reports the button as held.
  const int before = writes;
  mouse(view, QEvent::MouseMove, {450, 300}, Qt::LeftButton);
  EXPECT_EQ(writes, before);
  mouse(view, QEvent::MouseButtonRelease, {450, 300}, Qt::NoButton);
}

TEST_F(CanvasTest, ACropBelowTwentyPointsShowsAndMasksTwentyAcross) {
  crop.crop.scaleAfterFit = 0.01;  // 3 × 2 points of the fitted photo
  // Both sides are raised to 20 separately, so 3 × 2 becomes 20 × 20 and the ratio is not kept.
  // The window rectangle and the rectangle drawn must agree on it.
  EXPECT_NEAR(view.cropWindowRect().width(), 20, 1e-9);
  EXPECT_NEAR(view.cropWindowRect().height(), 20, 1e-9);
  const Rect shown = view.cropRectView().displayedCropRect();
  EXPECT_NEAR(shown.width, 20, 1e-9);
  EXPECT_NEAR(shown.height, 20, 1e-9);
}

TEST_F(CanvasTest, TheCentreMovesThePhotoAndQuarterTurnsSwapTheFrame) {
  const QPointF unmoved = view.photoTransform().map(QPointF(0, 0));
  EXPECT_EQ(unmoved, QPointF(100, 100));
  // The crop stays in the middle and the photo moves beneath it: a centre of 0.25 instead of 0.5
  // shifts the photo right by 0.25 × 300 = 75 points.
  crop.crop.center = {0.25, 0.5};
  EXPECT_NEAR(view.photoTransform().map(QPointF(0, 0)).x() - unmoved.x(), 75, 1e-9);  // a quarter of 300
  EXPECT_EQ(view.innerFrameSize(), QSizeF(500, 400));
  for (CropOrientation o : {CropOrientation::right, CropOrientation::left}) {
    configure(o);
    // The inner frame is the canvas seen before the turn, so its sides swap under either quarter
    // turn.
    EXPECT_EQ(view.innerFrameSize(), QSizeF(400, 500));
    // The turned frame still fills the canvas.
    EXPECT_EQ(view.innerToCanvas().mapRect(QRectF(0, 0, 400, 500)), QRectF(0, 0, 500, 400));
  }
  save(view, "crop-canvas-left.png");
}

// --- The crop tool bar

class CropToolsTest : public ViewsTest {
 protected:
  using F = CropModeFeature;
  CropToolsTest()
      : model(GeometryEditorModel()),
        store(F::State(model, SharedReader<std::optional<Size>>::constant(Size{600, 400}))),
        tools(store.view()) {
    tools.adjustSize();
  }
  // The order matters: members are constructed as declared, the store's state takes the model, and
  // the tools take a view of the store.
  Shared<GeometryEditorModel> model;
  Store<F> store;
  CropModeToolsView tools;
};

TEST_F(CropToolsTest, ResetOrientationAltAndSteppers) {
  EXPECT_FALSE(tools.resetButton()->isEnabled());
  tools.orientationButton()->click();
  EXPECT_EQ(model.get().orientation(), CropOrientation::right);
  EXPECT_TRUE(tools.resetButton()->isEnabled());
  EXPECT_EQ(tools.orientationButton()->toolTip(), "Rotate Right");

  // Alt is sent to the bar as a key event and switches the orientation button between clockwise
  // and counter-clockwise for as long as it is held.
  alt(tools, true);
  EXPECT_TRUE(tools.isOption());
  EXPECT_EQ(tools.orientationButton()->toolTip(), "Rotate Left");
  // The photo stands at right from the first click, so one counter-clockwise step brings it back
  // to up.
  tools.orientationButton()->click();
  EXPECT_EQ(model.get().orientation(), CropOrientation::up);  // counter-clockwise
  alt(tools, false);
  EXPECT_EQ(tools.orientationButton()->toolTip(), "Rotate Right");

  // The steppers stop at the ends of their range: 1000 stays 1000 going up and 1 stays 1 going
  // down, while a step from 1 upwards gives 2.
  store.send(F::binding{F::setCustomWidth(1000)});
  tools.stepper(GeometryEditorFocus::width, true)->click();
  EXPECT_EQ(store.state().customRatio.width, 1000);
  store.send(F::binding{F::setCustomHeight(1)});
  tools.stepper(GeometryEditorFocus::height, false)->click();
  EXPECT_EQ(store.state().customRatio.height, 1);
  tools.stepper(GeometryEditorFocus::height, true)->click();
  EXPECT_EQ(store.state().customRatio.height, 2);

  EXPECT_EQ(tools.overlayButton()->toolTip(), "Thirds Grid");
  tools.overlayButton()->click();
  EXPECT_EQ(tools.overlayButton()->toolTip(), "Quarter Grid");
  save(tools, "crop-tools.png");
}

TEST_F(CropToolsTest, CustomFocusesTheWidthUnlessTheHeightHasIt) {
  tools.show();
  // A widget gets keyboard focus only within the active window, so the bar is shown and activated
  // before focus is tested.
  QApplication::setActiveWindow(&tools);
  // Triggers the menu entry with this title and returns at once; a missing title is reported as a
  // failure instead of being passed over.
  const auto choose = [&](const QString& title) {
    for (QAction* action : tools.pickerMenu()->actions())
      if (action->text() == title) return action->trigger();
    ADD_FAILURE() << "no entry " << title.toStdString();
  };
  const QStringList titles = [&] {
    QStringList all;
    for (QAction* action : tools.pickerMenu()->actions()) all << action->text();
    return all;
  }();
  EXPECT_TRUE(titles.contains("Portrait") && titles.contains("Landscape"));
  // indexOf gives -1 for a missing title, so these comparisons also fail when the ratio is not in
  // the menu at all.
  EXPECT_TRUE(titles.indexOf("2:3") > titles.indexOf("Portrait"));
  EXPECT_TRUE(titles.indexOf("3:2") > titles.indexOf("Landscape"));

  choose("Custom");
  EXPECT_EQ(tools.focus(), GeometryEditorFocus::width);
  choose("Free");
  // A choice without fields to fill in gives the focus up.
  EXPECT_EQ(tools.focus(), std::nullopt);
  tools.setFocus(GeometryEditorFocus::height);
  choose("Custom");
  EXPECT_EQ(tools.focus(), GeometryEditorFocus::height);
  tools.hide();
}

// --- The editor view

TEST(GeometryFit, FitsTheTurnedPhotoAndRefusesTinyFits) {
  // The photo may use 90% of the area: 450 × 315 of 500 × 350. The width limits it, 450 / 600 =
  // 0.75, which gives 450 × 300.
  EXPECT_EQ(geometryFitSize({600, 400}, CropOrientation::up, {500, 350}), (Size{450, 300}));
  const auto turned = geometryFitSize({600, 400}, CropOrientation::right, {500, 350});
  ASSERT_TRUE(turned);
  // On its side the photo needs 400 × 600, so the height limits it: 315 / 600 = 0.525. The result
  // is still in the photo's own axes, 600 × 0.525 = 315 wide and 400 × 0.525 = 210 high.
  EXPECT_NEAR(turned->width, 315, 1e-9);
  EXPECT_NEAR(turned->height, 210, 1e-9);
  EXPECT_FALSE(geometryFitSize({600, 400}, CropOrientation::up, {500, 10}));
  // A photo with an empty side has no fit either, and the caller gets no value instead of a
  // degenerate size.
  EXPECT_FALSE(geometryFitSize({0, 400}, CropOrientation::up, {500, 350}));
}

// A feature recording every action it is sent, around the editor.
struct RecordingEditor {
  // The log is held by pointer, so copies of the state go on writing to one and the same list.
  struct State {
    GeometryEditorFeature::State editor;
    std::shared_ptr<std::vector<GeometryEditorFeature::Action>> sent;
  };
  struct editor {
    GeometryEditorFeature::Action action;
  };
  using Action = std::variant<editor>;
  Effect<Action> reduce(State& state, const Action& action) const {
    const auto& a = std::get<editor>(action).action;
    state.sent->push_back(a);
    // The task action is logged but not passed on, so whatever the feature would start with it
    // does not run in these tests.
    if (std::holds_alternative<GeometryEditorFeature::task>(a)) return Effect<Action>::none();
    // The child's effects are wrapped back into this parent's action, so their follow-up actions
    // come through here and are logged too.
    return GeometryEditorFeature{}.reduce(state.editor, a).map([](GeometryEditorFeature::Action child) {
      return Action{editor{std::move(child)}};
    });
  }
};

// Runs the editor's views on a store around the recorder, with a constant photo of 600 × 400
// pixels. Views get the editor's part of the store by scoping, so the actions they send land in
// the log.
class EditorViewTest : public ViewsTest {
 protected:
  static ResolvedPhoto photo() {
    ResolvedPhoto p;
    p.projectItemId = 1;
    p.pipelineDocument =
        PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(600, 400), PipelineInputType::usingLibRAW()}});
    return p;
  }
  EditorViewTest()
      : store(RecordingEditor::State{GeometryEditorFeature::State(SharedReader<ResolvedPhoto>::constant(photo())),
                                     std::make_shared<std::vector<GeometryEditorFeature::Action>>()}) {
    // The mode is set explicitly so that each test starts in crop, whatever mode was chosen before
    // it.
    store.state().editor.toolsMode.set(GeometryEditorToolsMode::crop);
  }
  GeometryEditorStore editorStore() { return store.view().scope(&RecordingEditor::State::editor, &RecordingEditor::editor::action); }
  // Picks the size reports out of the log in the order they were sent, leaving the other actions
  // aside.
  std::vector<GeometryEditorFeature::viewSizeChanged> sizeReports() const {
    std::vector<GeometryEditorFeature::viewSizeChanged> out;
    for (const auto& a : *store.state().sent)
      if (const auto* r = std::get_if<GeometryEditorFeature::viewSizeChanged>(&a)) out.push_back(*r);
    return out;
  }
  void mode(GeometryEditorToolsMode m) { store.send(RecordingEditor::editor{GeometryEditorFeature::toolsModePickerButtonTapped{m}}); }

  Store<RecordingEditor> store;
};

TEST_F(EditorViewTest, TheCanvasReportsItsFitOnlyPastTheThreshold) {
  GeometryInteractionView canvas(editorStore());
  // At a height of 10 the photo has no acceptable fit, so there must be neither an editing view
  // nor a report, though the canvas itself is shown.
  canvas.resize(500, 10);
  canvas.show();
  EXPECT_FALSE(canvas.editingView());
  EXPECT_TRUE(sizeReports().empty());
  canvas.resize(500, 350);
  ASSERT_EQ(sizeReports().size(), 1u);
  EXPECT_EQ(sizeReports()[0].fitSize, (Size{450, 300}));
  EXPECT_EQ(sizeReports()[0].availableSize, (Size{500, 350}));
  ASSERT_TRUE(canvas.editingView());
  EXPECT_TRUE(canvas.editingView()->configuration().isCropRectVisible);
  // Setting the size it already has must not lead to a second report.
  canvas.resize(500, 350);
  EXPECT_EQ(sizeReports().size(), 1u);

  // The overlays of the modes: one for the three perspectives, another for straighten.
  EXPECT_FALSE(canvas.modeOverlay());
  mode(GeometryEditorToolsMode::verticalPerspective);
  // QPointer becomes null when its widget is destroyed. That tells keeping the overlay, as between
  // vertical and horizontal, from deleting it, which must have happened by the time the switch to
  // straighten returns.
  QPointer<QWidget> perspective = canvas.modeOverlay();
  ASSERT_TRUE(dynamic_cast<PerspectiveModesInteractiveView*>(perspective.data()));
  EXPECT_FALSE(canvas.editingView()->configuration().isCropRectVisible);
  mode(GeometryEditorToolsMode::horizontalPerspective);
  EXPECT_EQ(canvas.modeOverlay(), perspective);
  mode(GeometryEditorToolsMode::straighten);
  EXPECT_TRUE(perspective.isNull());
  EXPECT_TRUE(dynamic_cast<StraightenModeInteractiveView*>(canvas.modeOverlay()));
  mode(GeometryEditorToolsMode::manualPerspective);
  // Manual perspective has no overlay on the canvas, and the crop rectangle comes back.
  EXPECT_FALSE(canvas.modeOverlay());
  EXPECT_TRUE(canvas.editingView()->configuration().isCropRectVisible);
}

TEST_F(EditorViewTest, TheResetsFollowTheModelNotTheAutoCropFlag) {
  GeometryToolsView bar(editorStore());
  // Asks for the context menu anew on each call, so the result reflects the present state. A title
  // that is not in the menu reads as false, so expecting true also proves that the entry exists.
  const auto enabled = [&] {
    std::map<QString, bool> out;
    const auto menu = bar.contextMenu();
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) out[action->text()] = action->isEnabled();
    return out;
  };
  EXPECT_FALSE(enabled()["Reset All"]);
  EXPECT_FALSE(bar.modeButton(6)->isEnabled());
  store.send(RecordingEditor::editor{GeometryEditorFeature::autoCropChanged{false}});
  EXPECT_FALSE(enabled()["Reset All"]);
  EXPECT_FALSE(bar.modeButton(6)->isEnabled());

  // One straighten result is enough to enable all four resets, the crop's and the perspective's
  // included.
  store.send(RecordingEditor::editor{GeometryEditorFeature::straightenMode{StraightenModeFeature::calculationResponse{3}}});
  for (const char* item : {"Reset All", "Reset Crop", "Reset Straighten", "Reset Perspective"}) {
    SCOPED_TRACE(item);
    EXPECT_TRUE(enabled()[item]);
  }
  EXPECT_TRUE(bar.modeButton(6)->isEnabled());
  EXPECT_TRUE(bar.modeButton(0)->isActive());
  mode(GeometryEditorToolsMode::fullPerspective);
  // The buttons are addressed by position: 0 is the crop mode and 4 the full perspective. Choosing
  // one must release the other.
  EXPECT_TRUE(bar.modeButton(4)->isActive());
  EXPECT_FALSE(bar.modeButton(0)->isActive());
}

// One focus state on the bar: a press outside the fields gives it up, a press
// into a field takes it.
TEST_F(EditorViewTest, APressOnTheBarOutsideAFieldClearsTheFocus) {
  GeometryToolsView bar(editorStore());
  bar.adjustSize();
  bar.show();
  QApplication::setActiveWindow(&bar);
  CropModeToolsView* crop = bar.cropTools();
  ASSERT_TRUE(crop);
  crop->setFocus(GeometryEditorFocus::width);
  EXPECT_EQ(bar.focus(), GeometryEditorFocus::width);
  // The press goes to a mode button, not to the bar itself, and must still take the focus away
  // from the width field.
  mouse(*bar.modeButton(0), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  mouse(*bar.modeButton(0), QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
  EXPECT_EQ(bar.focus(), std::nullopt);
  // The bar's focus state and the field's actual keyboard focus are checked separately, as the two
  // must not drift apart.
  EXPECT_FALSE(crop->widthField()->hasFocus());
  // A press into a field leaves the focus to it.
  crop->setFocus(GeometryEditorFocus::height);
  mouse(*crop->heightField(), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  mouse(*crop->heightField(), QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
  EXPECT_EQ(bar.focus(), GeometryEditorFocus::height);
  EXPECT_TRUE(crop->heightField()->hasFocus());
  bar.hide();
}

TEST_F(EditorViewTest, GrabsOfTheEditorInCropAndFullPerspective) {
  GeometryEditorView editor(editorStore(), 75);
  editor.resize(900, 640);
  editor.show();
  auto image = std::make_shared<QImage>(600, 400, QImage::Format_RGB32);
  image->fill(QColor(120, 150, 110));
  // Draws a chequerboard of 40-pixel squares: odd rows start 40 pixels further right and the
  // columns are 80 apart. Straight edges make a turn or a warp visible in the grabs.
  for (int y = 0; y < 400; y += 40)
    for (int x = (y / 40 % 2) * 40; x < 600; x += 80)
      for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40 && x + i < 600; ++i) image->setPixel(x + i, y + j, qRgb(170, 120, 90));
  // The image is put straight into the renderer's shared value, so the canvas has something to
  // show without a photo being decoded.
  store.state().editor.renderer.renderer->currentImage.set(image);
  store.send(RecordingEditor::editor{GeometryEditorFeature::straightenMode{StraightenModeFeature::calculationResponse{4}}});
  save(editor, "geometry-editor-crop.png");
  mode(GeometryEditorToolsMode::fullPerspective);
  // Layout requests are posted, not handled at once. As no event loop runs here, they must be
  // delivered by hand before the grab or the geometry is read.
  QApplication::sendPostedEvents();
  save(editor, "geometry-editor-perspective.png");
  // The bar keeps centred over the bottom edge, whatever the mode's tools.
  mode(GeometryEditorToolsMode::manualPerspective);
  QApplication::sendPostedEvents();
  const QRect bar = editor.toolBar()->geometry();
  // QRect::bottom() is the last row inside the rectangle, so a bar flush with the edge ends at
  // height - 1.
  EXPECT_EQ(bar.bottom(), editor.height() - 1);
  // One pixel of difference is allowed because halving odd sizes in whole pixels rounds.
  EXPECT_LE(std::abs(bar.center().x() - editor.width() / 2), 1);
  EXPECT_GE(bar.width(), editor.toolBar()->sizeHint().width());
  save(editor, "geometry-editor-sliders.png");
  EXPECT_GE(sizeReports().size(), 1u);
}

}  // namespace
}  // namespace pelora
