/*
 * Checks the panel's small keys at two levels: the pure colour functions first, then live widgets
 * driven by mouse presses, enter and leave events and state setters. The widget tests read their
 * results from accessors such as pressOffset() and from pixels of an offscreen image, where the
 * colours of the first test's table turn up again. Each of them calls application() before it
 * builds a widget, because Qt needs a QApplication first and the exact press offsets rely on UI
 * effects being off.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "PanelTesting.h"
#include "PeloraStyles/Palette.h"
#include "PhotoEditorFeatureViews/Chiclets.h"

namespace pelora {
namespace {

using testing::application;
using testing::drawn;

QColor rgb(double r, double g, double b) { return SRGBColor{r, g, b, 1}.qColor(); }

TEST(ChicletColorsTest, FollowActiveHoverAndEnabled) {
  struct Case {
    bool active, hover, enabled;
    QColor face, label, header;
  };
  // Hover reaches only the face, so rows that differ in hover alone repeat their label and header.
  // A disabled key gets its own label grey, while its header falls back to the inactive gray55
  // even when active.
  const Case cases[] = {
      {false, false, true, Color::white(0.60), Color::gray23(), Color::gray55()},
      {false, true, true, Color::white(0.65), Color::gray23(), Color::gray55()},
      {true, false, true, rgb(0.82, 0.81, 0.74), Color::gray08(), Color::gray90()},
      {true, true, true, rgb(0.87, 0.86, 0.81), Color::gray08(), Color::gray90()},
      // Disabled wins over everything.
      {false, false, false, Color::gray32(), Color::gray18(), Color::gray55()},
      {true, false, false, Color::gray32(), Color::gray18(), Color::gray55()},
      {true, true, false, Color::gray32(), Color::gray18(), Color::gray55()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "active " << c.active << " hover " << c.hover << " enabled " << c.enabled);
    EXPECT_EQ(chicletMaterialBackground(c.active, c.hover, c.enabled), c.face);
    EXPECT_EQ(chicletMaterialForeground(c.active, c.enabled), c.label);
    EXPECT_EQ(chicletHeaderForeground(c.active, c.enabled), c.header);
  }
}

TEST(ChicletButtonTest, SizesAndPressOffsets) {
  application();
  LookChicletButton look("1");
  BalanceChicletButton top(BalanceChicletButton::Position::top, "Q");
  BalanceChicletButton bottom(BalanceChicletButton::Position::bottom, "A");
  struct Case {
    ChicletButton* key;
    QSize size;
    qreal pressed;
  };
  // Offsets count downwards: the top key moves up by one pixel (-1), the other two move down. The
  // bottom key is one pixel taller than the top one.
  for (const Case& c : {Case{&look, {22, 22}, 1}, Case{&top, {30, 22}, -1}, Case{&bottom, {30, 23}, 1}}) {
    EXPECT_EQ(c.key->size(), c.size);
    EXPECT_EQ(c.key->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(c.key->pressOffset(), 0);
    QTest::mousePress(c.key, Qt::LeftButton, {}, QPoint(5, 5));
    // UI effects are off: the spring jumps.
    EXPECT_EQ(c.key->pressOffset(), c.pressed) << c.key->text().toStdString();
    QTest::mouseRelease(c.key, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(c.key->pressOffset(), 0);
  }
}

// The top key rounds only its upper corners and the bottom key only its
// lower ones; a hover lightens the face; a press shows it moved.
TEST(ChicletButtonTest, FacesRoundTheirOuterCornersAndMove) {
  application();
  // Without text the centre pixel (15, 11) shows the face colour alone.
  BalanceChicletButton top(BalanceChicletButton::Position::top, QString());
  BalanceChicletButton bottom(BalanceChicletButton::Position::bottom, QString());
  const QImage t = drawn(top), b = drawn(bottom);
  // The bound of 30 instead of 0 leaves room for a faint antialiased edge in a rounded corner.
  EXPECT_LT(qAlpha(t.pixel(0, 0)), 30);
  EXPECT_EQ(qAlpha(t.pixel(0, 21)), 255);
  EXPECT_EQ(qAlpha(b.pixel(0, 0)), 255);
  EXPECT_LT(qAlpha(b.pixel(29, 22)), 30);
  EXPECT_TRUE(testing::sameColor(t.pixel(15, 11), QColor(Color::white(0.60))));

  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QApplication::sendEvent(&top, &enter);
  EXPECT_TRUE(testing::sameColor(drawn(top).pixel(15, 11), QColor(Color::white(0.65))));
  // The hover from the enter event still holds, so this is the active and hovered face; the leave
  // event below brings the plain active one.
  top.setActive(true);
  EXPECT_TRUE(testing::sameColor(drawn(top).pixel(15, 11), rgb(0.87, 0.86, 0.81)));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&top, &leave);
  EXPECT_TRUE(testing::sameColor(drawn(top).pixel(15, 11), rgb(0.82, 0.81, 0.74)));

  // Pressed, the top key's face has left its lowest row.
  QTest::mousePress(&top, Qt::LeftButton, {}, QPoint(5, 5));
  // Moved up by one, the 22-pixel face ends at row 20, and row 21 keeps the transparency the image
  // was filled with.
  EXPECT_EQ(qAlpha(drawn(top).pixel(15, 21)), 0);
  QTest::mouseRelease(&top, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(qAlpha(drawn(top).pixel(15, 21)), 255);

  // The key is still active here, so this also shows that disabled outranks active.
  top.setEnabled(false);
  EXPECT_TRUE(testing::sameColor(drawn(top).pixel(15, 11), QColor(Color::gray32())));
  EXPECT_EQ(top.labelColor(), QColor(Color::gray18()));
}

TEST(ChicletHeaderLabelTest, ItsColourFollowsActiveAndEnabled) {
  application();
  ChicletHeaderLabel label("Exp", 11, /*animated=*/true);
  EXPECT_EQ(label.color(), QColor(Color::gray55()));
  label.setActive(true);
  EXPECT_EQ(label.color(), QColor(Color::gray90()));
  label.setEnabled(false);
  EXPECT_EQ(label.color(), QColor(Color::gray55()));
  // No second setActive() is needed: the active flag outlives the disabled spell.
  label.setEnabled(true);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Color::gray90()));
}

}  // namespace
}  // namespace pelora
