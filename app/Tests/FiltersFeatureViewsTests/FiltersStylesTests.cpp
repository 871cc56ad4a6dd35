// The filter bar's colour roles over each canvas colour, and the chip's capsule.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>

#include "FiltersFeatureViews/FilterSymbols.h"
#include "FiltersFeatureViews/FiltersStyles.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using S = FiltersStyle;

// Makes a grey from its white level, opaque unless a second argument is given.
SRGBColor gray(double level, double opacity = 1) { return Color::white(level).withOpacity(opacity); }

// The stroke is the one translucent role: white over black and dark grey, black over middle grey
// and white. Middle grey is the mixed case, with a white primary but a black stroke.
TEST(FiltersStyles, EachCanvasColourHasItsRoles) {
  struct Case {
    CanvasColor canvas;
    SRGBColor primary, secondary, tertiary, background, stroke;
  };
  const Case cases[] = {
      {CanvasColor::black, gray(1), gray(0.55), gray(0.44), gray(0.08), gray(1, 0.05)},
      {CanvasColor::darkGray, gray(1), gray(0.55), gray(0.44), gray(0.13), gray(1, 0.08)},
      {CanvasColor::middleGray, gray(1), gray(0.74), gray(0.67), gray(0.40), gray(0, 0.08)},
      {CanvasColor::white, gray(0), gray(0.55), gray(0.67), gray(0.90), gray(0, 0.08)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(enumText(c.canvas));
    EXPECT_EQ(filtersColor(S::primary, c.canvas), c.primary);
    EXPECT_EQ(filtersColor(S::secondary, c.canvas), c.secondary);
    EXPECT_EQ(filtersColor(S::tertiary, c.canvas), c.tertiary);
    EXPECT_EQ(filtersColor(S::background, c.canvas), c.background);
    EXPECT_EQ(filtersColor(S::stroke, c.canvas), c.stroke);
  }
}

TEST(FiltersStyles, TheContainerGivesItsContentTheRolesOfTheCanvasAndFollowsItsChanges) {
  testing::application();
  QWidget root;
  auto* container = new FiltersContainer(&root);
  auto* text = new QLabel("x", container);
  // The colour is set on the root, not on the container, so the label gets its roles through two
  // levels of parents.
  environment::setCanvasColor(&root, CanvasColor::white);
  EXPECT_EQ(styleEnvironment(text).foreground(HierarchicalLevel::primary), QColor(Qt::black));
  EXPECT_EQ(styleEnvironment(text).foreground(HierarchicalLevel::secondary), QColor(Color::gray55()));
  EXPECT_EQ(FiltersBackground(styleEnvironment(container)), QColor(Color::gray90()));
  // The editor's colour scheme stays dark even over a white canvas; only the bar's own roles turn
  // to black on light grey.
  EXPECT_EQ(styleEnvironment(text).peloraEditorColorScheme, PeloraEditorColorScheme::dark);
  // No widget is rebuilt for the second colour. The same label and container must answer with the
  // new roles.
  environment::setCanvasColor(&root, CanvasColor::black);
  EXPECT_EQ(styleEnvironment(text).foreground(HierarchicalLevel::primary), QColor(Qt::white));
  EXPECT_EQ(FiltersBackground(styleEnvironment(container)), QColor(Color::gray08()));
  EXPECT_EQ(container->minimumHeight(), 40);
}

TEST(FiltersStyles, ChipCapsulesByState) {
  StyleEnvironment env;
  env.canvasColor = CanvasColor::darkGray;
  struct Case {
    ChipLook look;
    std::optional<QColor> fill, outline;
    std::vector<qreal> dashes;
  };
  // An inactive chip's fill goes from 40 % opacity at rest to 80 % under the pointer; an active
  // chip's outline goes from 50 % to 80 %.
  const QColor fill40 = gray(0.18, 0.4), fill80 = gray(0.18, 0.8);
  const QColor stroke50 = Color::gray55().withOpacity(0.5), stroke80 = Color::gray55().withOpacity(0.8);
  // A fixed chip without a selection has an outline at 0.5 × 0.7, about 0.35 opacity. The factor
  // is applied to the QColor, because QColor rounds its alpha and the comparison below is exact.
  QColor faint = stroke50;
  faint.setAlphaF(faint.alphaF() * 0.7f);
  // Each look lists active, fixed, hover. Active swaps the fill for an outline, and fixed makes
  // the outline dashed; a fixed, inactive chip has both a fill and an outline, with even dashes.
  const Case cases[] = {
      {{false, false, false}, fill40, std::nullopt, {}},
      {{false, false, true}, fill80, std::nullopt, {}},
      {{true, false, false}, std::nullopt, stroke50, {}},
      {{true, false, true}, std::nullopt, stroke80, {}},
      {{true, true, false}, std::nullopt, stroke50, {3, 2}},
      {{false, true, false}, fill40, faint, {3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.look.isActive << c.look.isFixed << c.look.isHover);
    const ChipBackground background = chipBackground(c.look, env);
    EXPECT_EQ(background.fill, c.fill);
    EXPECT_EQ(background.outline, c.outline);
    EXPECT_EQ(background.dashes, c.dashes);
  }
  // On middle grey the stroke uses grey 0.74 instead of 0.55, which matches the secondary role of
  // each canvas in the table above.
  env.canvasColor = CanvasColor::middleGray;
  EXPECT_EQ(ChipStrokeStyle(env, false), QColor(Color::gray74().withOpacity(0.5)));
  EXPECT_EQ(chipForegroundLevel({false, false, false}), HierarchicalLevel::tertiary);
  EXPECT_EQ(chipForegroundLevel({false, false, true}), HierarchicalLevel::primary);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(FilterSymbols, TheOperatorBoxFitsBothGlyphsAndDisabledButtonsDrawAtHalf) {
  testing::application();
  const QFont font = systemFont(12);
  const QFontMetricsF metrics(font);
  // One box has to hold both "=" and "≥", so that switching the operator does not change the size
  // of the button.
  const QSizeF box = operatorSymbolSize(font);
  for (const QString glyph : {QStringLiteral("="), QString(QChar(0x2265))}) {
    EXPECT_GE(box.width(), metrics.tightBoundingRect(glyph).width());
    EXPECT_GE(box.height(), metrics.tightBoundingRect(glyph).height());
  }
  QWidget parent;
  FilterButton button(box, [](QPainter&, const QRectF&, const QColor&) {}, &parent);
  EXPECT_DOUBLE_EQ(button.drawnOpacity(), 1.0);
  // Qt passes a parent's disabled state on to its children, so the button must draw at half
  // opacity without a call on the button itself.
  parent.setEnabled(false);  // disabled by its surroundings
  EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.5);
}

}  // namespace
}  // namespace pelora
