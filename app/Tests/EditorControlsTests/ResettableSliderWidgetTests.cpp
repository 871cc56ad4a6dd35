/*
 * Exercises the slider widget and its cells with synthetic pointer events, a test clock and pixels
 * grabbed from the drawn image. A press either tracks the knob or, when it quickly follows a first
 * click on the knob, is held and resets the value to the default at its release; the click state
 * carries that sequence from one press to the next. The cell supplies the knob and bar geometry
 * that both the event positions and the pixel checks are computed from. A cell has its own
 * default, so the setup installs the cell first and writes the default afterwards.
 */
#include "EditorControls/ResettableSliderWidget.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorControls/HorizontalSlider.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditorControlsTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using testing::Pointer;

// A 216-point slider over 0…1 with default 0.5, at 0.2, with a delta cell;
// it logs its actions and every end of continuous tracking.
struct SliderFixture {
  std::shared_ptr<TestClock> clock = testing::testClock();
  std::unique_ptr<HorizontalSlider> slider;
  std::vector<std::string> events;
  ObservationToken endToken;

  // Without an action the log holds nothing but ends of tracking, which lets a test tell the two
  // kinds of event apart.
  explicit SliderFixture(bool withAction = true) {
    testing::application();
    slider = std::make_unique<HorizontalSlider>(0.5);
    slider->setCell(SliderColorScheme::defaultScheme().makeCell(StyleEnvironment{}));
    // Comes after the cell is installed, because a new cell starts with its own default and learns
    // the slider's at the next write.
    slider->setDefaultValue(0.5);
    slider->resize(216, 16);
    slider->setDoubleValue(0.2);
    if (withAction)
      slider->setAction([this](ResettableSliderWidget& s) { events.push_back("action " + std::to_string(s.doubleValue())); });
    endToken = observeDidEndContinuousTracking([this](ResettableSliderWidget&) { events.push_back("end"); });
  }

  // Computed from the current value at each call: at 0.2 the centre is 2 + 8 + 39.2 = 49.2. After
  // a move it gives the new place, so a test needing the old one must store it first.
  QPointF knob() const { return slider->cell().knobRect(true).center(); }
  void send(Pointer kind, QPointF at) { testing::pointer(*slider, kind, at); }
  // A press and release on the knob without moving.
  void clickKnob(Pointer kind = Pointer::press) {
    // Taken once, so that the release hits the same point even if the press changed the value.
    const QPointF at = knob();
    send(kind, at);
    send(Pointer::release, at);
  }
  // The state is an optional variant: empty outside a click sequence, otherwise the stage reached.
  bool isFirstClick() const {
    return slider->clickState() && std::holds_alternative<ResettableSliderWidget::FirstClickOnKnob>(*slider->clickState());
  }
};

// Follows one reset from start to end. The first click moves nothing and so logs no action; the
// second press only dims the slider, and the value changes at the release.
TEST(ResettableSliderWidget, TwoQuickPressesOnTheKnobResetToTheDefault) {
  SliderFixture f;
  f.clickKnob();
  EXPECT_TRUE(f.isFirstClick());
  EXPECT_EQ(f.events, std::vector<std::string>{"end"}) << "a tracked press ends its tracking at the release";
  f.events.clear();

  f.clock->advance(testing::doubleClickInterval() / 2);
  const QPointF start = f.knob();
  // Qt reports the second press of a quick pair as a double click.
  f.send(Pointer::doubleClick, start);
  EXPECT_DOUBLE_EQ(f.slider->alphaValue(), 0.8);
  const QImage held = testing::grab(*f.slider);
  EXPECT_NEAR(qAlpha(held.pixel(start.toPoint())), 0.8 * 255, 2) << "the slider is drawn at 0.8 while held";
  // The second press is held, not tracked: 60 points would otherwise add about 0.31 to the value.
  f.send(Pointer::move, start + QPointF(60, 0));
  EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 0.2) << "the second press tracks nothing";
  EXPECT_TRUE(f.events.empty());

  f.send(Pointer::release, start);
  EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 0.5);
  EXPECT_DOUBLE_EQ(f.slider->alphaValue(), 1.0);
  EXPECT_EQ(f.events, (std::vector<std::string>{"action 0.500000", "end"})) << "one action, then the end";
  ASSERT_TRUE(f.slider->clickState());
  EXPECT_TRUE(std::holds_alternative<ResettableSliderWidget::DidPerformDoubleClick>(*f.slider->clickState()));
}

// Each block breaks one condition of the reset: the release must be on the knob, the knob must be
// off its default, the second press must come in time, and a finished reset must not count as a
// first click.
TEST(ResettableSliderWidget, PressSequencesThatAreNoDoubleClick) {
  const auto interval = testing::doubleClickInterval();

  {
    SCOPED_TRACE("second press released off the knob");
    SliderFixture f;
    f.clickKnob();
    f.clock->advance(interval / 4);
    f.send(Pointer::press, f.knob());
    // The knob reaches 8 points to each side of its centre, so 80 points is well off it. The
    // sequence is dropped and the opacity restored, with no reset.
    f.send(Pointer::release, f.knob() + QPointF(80, 0));
    EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 0.2);
    EXPECT_FALSE(f.slider->clickState());
    EXPECT_DOUBLE_EQ(f.slider->alphaValue(), 1.0);
  }
  {
    SCOPED_TRACE("knob on its default tracks normally");
    SliderFixture f;
    f.slider->setDoubleValue(0.5);
    f.send(Pointer::press, f.knob());
    f.send(Pointer::move, f.knob() + QPointF(49, 0));  // a quarter of the 196-point track
    // The knob has moved to 0.75 by now, and the release goes to its new centre. The single action
    // in the log belongs to the move.
    f.send(Pointer::release, f.knob());
    EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 0.75);
    EXPECT_FALSE(f.slider->clickState());
    EXPECT_EQ(f.events, (std::vector<std::string>{"action 0.750000", "end"}));
  }
  {
    SCOPED_TRACE("first press held past the interval");
    SliderFixture f;
    f.send(Pointer::press, f.knob());
    // The time runs from press to press: the first button is held longer than the interval, so a
    // second press right after the release already comes too late.
    f.clock->advance(interval + 50ms);
    f.send(Pointer::release, f.knob());
    const auto secondPress = f.clock->now();
    f.send(Pointer::press, f.knob());
    f.send(Pointer::move, f.knob() + QPointF(49, 0));
    f.send(Pointer::release, f.knob());
    EXPECT_NEAR(f.slider->doubleValue(), 0.45, 1e-9) << "the second press was tracked";
    // The late press is not lost; it starts a sequence of its own, timed from itself, in seconds
    // since the clock's epoch.
    ASSERT_TRUE(f.isFirstClick());
    EXPECT_DOUBLE_EQ(std::get<ResettableSliderWidget::FirstClickOnKnob>(*f.slider->clickState()).time,
                     std::chrono::duration<double>(secondPress.time_since_epoch()).count());
  }
  for (const bool movedAway : {false, true}) {
    SCOPED_TRACE(movedAway ? "a quick press after a reset, knob moved away" : "a third quick press after a reset");
    SliderFixture f;
    // The clock stands still in this block, so all three presses share one instant. Timing alone
    // would pair the third with the second; what prevents it is the state left by the reset.
    f.clickKnob();
    f.clickKnob(Pointer::doubleClick);
    ASSERT_DOUBLE_EQ(f.slider->doubleValue(), 0.5);
    if (movedAway) f.slider->setDoubleValue(0.3);  // by someone else
    f.events.clear();
    f.clickKnob();
    // On the default the press is ordinary; elsewhere it begins a new sequence.
    EXPECT_EQ(f.isFirstClick(), movedAway);
    if (!movedAway) EXPECT_FALSE(f.slider->clickState());
    EXPECT_EQ(f.events, std::vector<std::string>{"end"}) << "tracked, no reset";
  }
}

// The notice of the end does not depend on an action being set, so an observer that opened an edit
// can still close it.
TEST(ResettableSliderWidget, ResetWithoutActionStillEndsTracking) {
  SliderFixture f(/*withAction=*/false);
  f.clickKnob();
  f.events.clear();
  f.clickKnob(Pointer::doubleClick);
  EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 0.5);
  EXPECT_EQ(f.events, std::vector<std::string>{"end"});
}

// Qt delivers no release to a slider that is hidden or disabled, or whose
// window a modal one blocks, while the button is down: the press must end
// there, or the edit it began stays open (and the interaction busy) for good.
TEST(ResettableSliderWidget, APressEndsWhenTheSliderCanNoLongerHearItsRelease) {
  // A named way to take the release away from the slider while the button is down.
  struct Case {
    const char* name;
    std::function<void(ResettableSliderWidget&)> interrupt;
  };
  const Case cases[] = {
      {"hidden", [](ResettableSliderWidget& s) { s.hide(); }},
      {"disabled", [](ResettableSliderWidget& s) { s.setEnabled(false); }},
      {"blocked by a modal window",
       [](ResettableSliderWidget&) {
         // The window is closed as soon as it is shown: even a short block must end the press. The
         // attribute makes it delete itself on closing, so nobody holds on to the pointer.
         auto* modal = new QWidget;
         modal->setAttribute(Qt::WA_DeleteOnClose);
         modal->setWindowModality(Qt::ApplicationModal);
         modal->show();
         modal->close();
       }},
  };
  // Each cause is tried against both kinds of press: a tracked drag, which must log its end, and a
  // held second press, which must let go without resetting or logging.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      SliderFixture f;
      // The slider has to be visible first, since hiding a widget that was never shown sends it no
      // hide event.
      f.slider->show();
      f.send(Pointer::press, f.knob());
      f.send(Pointer::move, f.knob() + QPointF(49, 0));
      c.interrupt(*f.slider);
      // Gives work that was queued by the interruption a chance to run before the log is read.
      QApplication::processEvents();
      EXPECT_EQ(f.events, (std::vector<std::string>{"action 0.450000", "end"}));
      EXPECT_FALSE(f.slider->clickState());
    }
    {
      SliderFixture f;
      f.slider->show();
      f.clickKnob();
      f.events.clear();
      f.send(Pointer::doubleClick, f.knob());
      ASSERT_DOUBLE_EQ(f.slider->alphaValue(), 0.8);
      c.interrupt(*f.slider);
      QApplication::processEvents();
      EXPECT_DOUBLE_EQ(f.slider->alphaValue(), 1.0) << "a held second press lets go";
      EXPECT_FALSE(f.slider->clickState());
      EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 0.2) << "and resets nothing";
      EXPECT_TRUE(f.events.empty());
    }
  }
}

TEST(ResettableSliderWidget, PressOnTheBarJumpsThenDragsAndTheWheelIsLeftToTheParent) {
  SliderFixture f;
  // The knob's centre goes under the pointer: 8 + 98 is the middle of the track.
  f.send(Pointer::press, QPointF(2 + 8 + 98, 8));
  EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 0.5);
  // Position 246 would be (246 - 10) / 196, about 1.2, which is held at the maximum of 1.
  f.send(Pointer::move, QPointF(2 + 8 + 196 + 40, 8));
  EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 1.0) << "dragging past the end holds the maximum";
  // Released at the far left, yet no further action is logged and the value stays 1: the position
  // of a release is not tracked.
  f.send(Pointer::release, QPointF(0, 8));
  EXPECT_EQ(f.events, (std::vector<std::string>{"action 0.500000", "action 1.000000", "end"}));
  EXPECT_EQ(f.slider->focusPolicy(), Qt::NoFocus);

  QWheelEvent wheel(QPointF(10, 8), QPointF(10, 8), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Marked as accepted beforehand, so finding it unaccepted later shows that the slider itself
  // passed it on.
  wheel.setAccepted(true);
  QApplication::sendEvent(f.slider.get(), &wheel);
  EXPECT_FALSE(wheel.isAccepted());
  EXPECT_DOUBLE_EQ(f.slider->doubleValue(), 1.0);
}

TEST(ResettableSliderWidget, DefaultReachesTheInstalledCellOnlyOnTheNextWrite) {
  testing::application();
  // The slider starts with 0.3 while the dot cell reports 0, so installing a cell does not copy
  // the default over. Writing 0.7 then reaches the cell already in place.
  ResettableSliderWidget slider(0.3);
  slider.setCell(SliderColorScheme::dot().makeCell(StyleEnvironment{}));
  auto& cell = dynamic_cast<ResettableSliderCell&>(slider.cell());
  EXPECT_EQ(cell.defaultValue(), 0) << "a new cell keeps its own default";
  slider.setDefaultValue(0.7);
  EXPECT_EQ(cell.defaultValue(), 0.7);
}

// MARK: - Cells

TEST(HorizontalSliderCells, DotKnobStaysOnePointInsideTheBarEnds) {
  testing::application();
  HorizontalSlider slider(0);
  slider.setCell(SliderColorScheme::dot().makeCell(StyleEnvironment{}));
  slider.resize(104, 16);  // bar from 2 to 102
  auto& cell = dynamic_cast<HorizontalSliderCell&>(slider.cell());
  // The bar is 100 points long and the 14-point knob keeps 1 point free on each side, leaving 84
  // points of travel: from 3 at the minimum to 87 at the maximum, where its right edge is 101.
  ASSERT_EQ(cell.knobSize(), 14);
  slider.setDoubleValue(0);
  EXPECT_EQ(cell.drawnKnobRect(), QRectF(3, 1, 14, 14));
  slider.setDoubleValue(1);
  EXPECT_EQ(cell.drawnKnobRect(), QRectF(87, 1, 14, 14));
  // The value 1 drops to the new maximum 0.5, which is again the end of the range, so the knob
  // stays where it was.
  slider.setMaxValue(0.5);  // the value is held within the range
  EXPECT_EQ(cell.drawnKnobRect(), QRectF(87, 1, 14, 14));
}

TEST(HorizontalSliderCells, DeltaBandSpansTheBarFromMinimumToDefaultAtMaximum) {
  testing::application();
  HorizontalSlider slider(1);
  slider.setCell(SliderColorScheme::defaultScheme().makeCell(StyleEnvironment{}));
  // Default at one end and value at the other give the widest band: it starts at the knob's left
  // edge, 2, and runs to the right edge of a knob on the default, 214.
  slider.setDefaultValue(1);
  slider.resize(216, 16);
  slider.setDoubleValue(0);
  auto& cell = dynamic_cast<HorizontalSliderDeltaCell&>(slider.cell());
  const QRectF bar = cell.barRect(true), knob = cell.knobRect(true);
  EXPECT_EQ(bar, QRectF(2, 0, 212, 16));
  const QRectF band = cell.deltaRect(knob);
  EXPECT_EQ(band.left(), bar.left());
  EXPECT_EQ(band.right(), bar.right());
  EXPECT_EQ(band.top(), knob.top());
  EXPECT_EQ(band.height(), knob.height());

  // Only the height is fixed, at 16; the horizontal policy lets a layout stretch the width.
  EXPECT_EQ(slider.intrinsicContentSize(), QSizeF(-1, 16));
  EXPECT_EQ(slider.sizeHint().height(), 16);
  EXPECT_EQ(slider.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// The knob's centre pixel of a 216 × 16 slider over 0…1 at `value`.
QRgb knobPixel(HorizontalSlider& slider, double value) {
  // The knob's place depends on both size and value, so both are set before the pixel is looked
  // up. The slider keeps them after the call.
  slider.resize(216, 16);
  slider.setDoubleValue(value);
  return testing::grab(slider).pixel(slider.cell().knobRect(true).center().toPoint());
}

TEST(HorizontalSliderCells, KnobColourTellsWhetherTheValueIsExactlyOnItsDefault) {
  testing::application();
  struct Case {
    PeloraEditorColorScheme scheme;
    QColor defaultKnob, activeKnob;
  };
  const Case cases[] = {
      {PeloraEditorColorScheme::light, testing::rgb(0.6, 0.6, 0.6), testing::rgb(0, 0.64, 0.47)},
      {PeloraEditorColorScheme::mid, testing::rgb(0.55, 0.55, 0.55), testing::rgb(0.12, 0.88, 0.64)},
      {PeloraEditorColorScheme::dark, testing::rgb(0.55, 0.55, 0.55), testing::rgb(0.12, 0.88, 0.64)},
      {PeloraEditorColorScheme::darkest, testing::rgb(0.55, 0.55, 0.55), testing::rgb(0.12, 0.88, 0.64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.scheme));
    StyleEnvironment environment;
    environment.peloraEditorColorScheme = c.scheme;
    HorizontalSlider slider(0.25);
    slider.setCell(SliderColorScheme::defaultScheme().makeCell(environment));
    slider.setDefaultValue(0.25);
    const QRgb onDefault = knobPixel(slider, 0.25);
    EXPECT_TRUE(testing::near(onDefault, c.defaultKnob)) << testing::describe(onDefault);
    // A step of 1e-9 moves the knob by far less than a pixel, so the colour alone can differ. A
    // comparison with a tolerance would still show the default colour here.
    const QRgb off = knobPixel(slider, 0.25 + 1e-9);
    EXPECT_TRUE(testing::near(off, c.activeKnob)) << testing::describe(off);
  }
}

TEST(HorizontalSliderCells, GradientKnobIsTranslucentWhiteOnItsDefault) {
  testing::application();
  HorizontalSlider slider(0.5);
  // No gradient colours, so only the knob is drawn.
  slider.setCell(SliderColorScheme::gradient({}).makeCell(StyleEnvironment{}));
  slider.setDefaultValue(0.5);
  // Transparency is what marks the default in this cell: white at 0.7 on it, opaque white
  // elsewhere.
  EXPECT_TRUE(testing::near(knobPixel(slider, 0.5), testing::rgb(1, 1, 1, 0.7)));
  EXPECT_TRUE(testing::near(knobPixel(slider, 0.9), testing::rgb(1, 1, 1)));
}

TEST(HorizontalSliderCells, GradientShowsFullStrengthOnlyBetweenDefaultAndKnob) {
  testing::application();
  const SRGBColor red{1, 0, 0, 1};
  HorizontalSlider slider(0);
  slider.setCell(SliderColorScheme::gradient({red, red}).makeCell(StyleEnvironment{}));
  slider.resize(216, 16);
  slider.setDoubleValue(0.5);  // default 0: the band runs from 2 to 2 + 98 + 16
  const QImage image = testing::grab(slider);
  // Pixel 60 lies inside the band that ends at 116, and pixel 170 beyond it, where the same red is
  // drawn at a tenth of its strength.
  EXPECT_TRUE(testing::near(image.pixel(60, 8), testing::rgb(1, 0, 0))) << testing::describe(image.pixel(60, 8));
  EXPECT_TRUE(testing::near(image.pixel(170, 8), testing::rgb(1, 0, 0, 0.1)))
      << testing::describe(image.pixel(170, 8));
}

}  // namespace
}  // namespace pelora
