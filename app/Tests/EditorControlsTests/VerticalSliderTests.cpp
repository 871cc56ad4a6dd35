/*
 * Checks a vertical slider by the rectangles its cell reports and by the pixels it draws. The
 * fixture fixes the size at 30 × 100, and every expected number follows from that. Values are set
 * directly or by simulated dragging, then the knob position is read from the cell and colours are
 * sampled from a fresh picture. As y grows downwards, the minimum lies at the large y.
 */
#include "EditorControls/VerticalSlider.h"

#include <gtest/gtest.h>

#include "EditorControls/HorizontalSlider.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditorControlsTesting.h"

namespace pelora {
namespace {

using testing::Pointer;

// A 30 × 100 vertical slider over 0…1 with default 0: the standard bar runs
// from y 2 to 98 at x 13…17, so the vertical bar is x 4…26 and a knob
// travels 76 points.
struct VerticalFixture : testing::WithApplication {
  VerticalSlider slider{0};
  VerticalFixture() { slider.resize(30, 100); }
  // The reference cast throws if the slider holds another kind of cell, so this works only while a
  // vertical cell is installed.
  VerticalSliderCell& cell() const { return dynamic_cast<VerticalSliderCell&>(slider.cell()); }
  QImage image() { return testing::grab(slider); }
};

TEST(VerticalSlider, IsAWhiteKnobOnABlackBarReachingOnePointPastEachEnd) {
  VerticalFixture f;
  EXPECT_TRUE(f.slider.isVertical());
  EXPECT_EQ(f.cell().style(), VerticalSliderCell::KnobStyle::circular);
  EXPECT_EQ(f.cell().knobSize(), 20);
  EXPECT_EQ(f.cell().barWidth(), 22);
  EXPECT_EQ(f.cell().barRect(true), QRectF(4, 2, 22, 96));

  f.slider.setDoubleValue(0.5);
  // The bar is 96 high and the knob 20, leaving 76 of travel. At 0.5 the top is 2 + 0.5 × 76 = 40,
  // and x is (30 - 20) / 2 = 5.
  EXPECT_EQ(f.cell().knobRect(true), QRectF(5, 40, 20, 20));
  const QImage image = f.image();
  struct Probe {
    int x, y;
    QColor color;
    int tolerance = 2;  // the round ends are smoothed
  };
  const QColor black = testing::rgb(0, 0, 0), white = testing::rgb(1, 1, 1), none = testing::rgb(0, 0, 0, 0);
  // The probes come in pairs on both sides of an edge: x 3 is outside and 4 inside, 25 inside and
  // 26 outside. Rows 1 and 98 lie just beyond the bar rectangle of 2 to 98 and must still be
  // black.
  for (const Probe& p : {Probe{15, 0, none}, Probe{15, 1, black, 16}, Probe{15, 98, black, 16}, Probe{15, 99, none},
                         Probe{3, 20, none}, Probe{4, 20, black}, Probe{25, 20, black}, Probe{26, 20, none},
                         Probe{15, 50, white}}) {
    EXPECT_TRUE(testing::near(image.pixel(p.x, p.y), p.color, p.tolerance)) << p.x << ", " << p.y << ": " << testing::describe(image.pixel(p.x, p.y));
  }
}

TEST(VerticalSlider, MinimumSitsAtTheBottomAndDragUpRaisesTheValue) {
  VerticalFixture f;
  f.slider.setDoubleValue(0);
  EXPECT_EQ(f.cell().knobRect(true).bottom(), f.cell().barRect(true).bottom());
  f.slider.setDoubleValue(1);
  EXPECT_EQ(f.cell().knobRect(true).top(), f.cell().barRect(true).top());

  f.slider.setDoubleValue(0);
  const QPointF knob = f.cell().knobRect(true).center();
  testing::pointer(f.slider, Pointer::press, knob);
  testing::pointer(f.slider, Pointer::move, knob - QPointF(0, 19));  // a quarter of the travel
  testing::pointer(f.slider, Pointer::release, knob - QPointF(0, 19));
  // 19 of 76 points upwards is 0.25 of the range.
  EXPECT_DOUBLE_EQ(f.slider.doubleValue(), 0.25);
}

TEST(VerticalSlider, KnobIsHalfOpaqueOnTheDefaultAndStretchDrawsAFaintBand) {
  VerticalFixture f;
  const QColor halfWhiteOnBlack = testing::rgb(0.5, 0.5, 0.5), white = testing::rgb(1, 1, 1), black = testing::rgb(0, 0, 0);
  f.slider.setDoubleValue(0);
  // At 0 the knob spans y 78 to 98, so this point is at y 88. It is kept because the stretched
  // band is probed there later.
  const QPoint knobAtDefault = f.cell().knobRect(true).center().toPoint();
  // White at half opacity over the black bar gives mid grey.
  EXPECT_TRUE(testing::near(f.image().pixel(knobAtDefault), halfWhiteOnBlack, 3));

  // The knob top is now 2 + 0.25 × 76 = 21, so the knob ends at 41 and the probe at y 60 lies
  // clear of both knob positions.
  f.slider.setDoubleValue(0.75);
  const QPoint knob = f.cell().knobRect(true).center().toPoint();
  const QPoint between(15, 60);  // below the knob, above the default's position
  EXPECT_TRUE(testing::near(f.image().pixel(knob), white));
  EXPECT_TRUE(testing::near(f.image().pixel(between), black)) << "circular: no band";

  f.slider.setKnobStyle(VerticalSliderCell::KnobStyle::stretchFromDefault);
  const QImage stretched = f.image();
  EXPECT_TRUE(testing::near(stretched.pixel(between), testing::rgb(0.1, 0.1, 0.1), 3))
      << testing::describe(stretched.pixel(between));
  EXPECT_TRUE(testing::near(stretched.pixel(knobAtDefault), testing::rgb(0.1, 0.1, 0.1), 3))
      << "the band includes the default's knob position";
  f.slider.setDoubleValue(0);
  EXPECT_TRUE(testing::near(f.image().pixel(between), black)) << "on the default only the knob";
}

TEST(VerticalSlider, TheCellFollowsTheSlidersDefault) {
  VerticalFixture f;
  // Changing the default on the slider has to reach the cell, since the cell decides from it how
  // opaque the knob is.
  f.slider.setDefaultValue(0.3);
  EXPECT_EQ(f.cell().defaultValue(), 0.3);
  f.slider.setDoubleValue(0.3);
  const QPoint knob = f.cell().knobRect(true).center().toPoint();
  EXPECT_TRUE(testing::near(f.image().pixel(knob), testing::rgb(0.5, 0.5, 0.5), 3)) << "drawn as on its default";
  f.slider.setDoubleValue(0);
  EXPECT_TRUE(testing::near(f.image().pixel(f.cell().knobRect(true).center().toPoint()), testing::rgb(1, 1, 1)))
      << "the old default is an ordinary value";
}

TEST(VerticalSlider, StyleAndColoursChangeOnlyAVerticalCell) {
  VerticalFixture f;
  f.slider.setBarColor(testing::rgb(1, 0, 0));
  f.slider.setKnobColor(testing::rgb(0, 0, 1));
  EXPECT_EQ(f.cell().barColor(), testing::rgb(1, 0, 0));
  EXPECT_EQ(f.cell().knobColor(), testing::rgb(0, 0, 1));

  // From here on the slider holds a horizontal cell, and the vertical setters must leave its
  // picture identical.
  f.slider.setCell(SliderColorScheme::dot().makeCell(StyleEnvironment{}));
  const QImage before = f.image();
  f.slider.setBarColor(testing::rgb(0, 1, 0));
  f.slider.setKnobStyle(VerticalSliderCell::KnobStyle::stretchFromDefault);
  // Asks the slider directly, because the fixture's cell() would throw on a cell that isn't a
  // VerticalSliderCell.
  EXPECT_TRUE(dynamic_cast<HorizontalSliderCell*>(&f.slider.cell()));
  EXPECT_EQ(f.image(), before);
}

}  // namespace
}  // namespace pelora
