// The symbol painter: a drawing lands centred in its box at the box's
// shorter side, and its cut-outs clear only the symbol when it has a layer
// of its own.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/SymbolDrawing.h"
#include "StyleTesting.h"

namespace pelora {
namespace {

// The whole grid filled, with a hole of radius 4 in its middle.
void filledWithHole(QPainter& p) {
  symbolFill(p);
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(0, 0, 16, 16));
  symbolCut(p, symbolCircle(QPointF(8, 8), 4));
}

TEST(SymbolDrawingTest, CentredInTheBoxAndCutOutsClearOnlyTheirOwnLayer) {
  testing::application();
  const QColor background(200, 0, 0), symbol(0, 0, 255);
  struct Case {
    SymbolLayer layer;
    qreal ratio;
    QColor inHole;  // what the hole shows
  };
  for (const Case& c : {Case{SymbolLayer::ownLayer, 1, background}, Case{SymbolLayer::ownLayer, 2, background},
                        Case{SymbolLayer::painter, 1, QColor(Qt::transparent)},
                        Case{SymbolLayer::painter, 2, QColor(Qt::transparent)}}) {
    SCOPED_TRACE(std::to_string(int(c.layer)) + " at " + std::to_string(c.ratio));
    QImage image(QSize(32, 24) * c.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.ratio);
    image.fill(background);
    {
      QPainter painter(&image);
      // A wide box: the symbol is 16 points square in its middle (x 8 to 24).
      paintSymbolDrawing(painter, filledWithHole, QRectF(0, 4, 32, 16), symbol, 1.3, c.layer);
    }
    const auto at = [&](qreal x, qreal y) { return image.pixelColor(int(x * c.ratio), int(y * c.ratio)); };
    EXPECT_EQ(at(4, 12), background);   // beside the symbol
    EXPECT_EQ(at(9, 5), symbol);        // its top left corner
    EXPECT_EQ(at(23, 19), symbol);      // its bottom right corner
    EXPECT_EQ(at(26, 12), background);  // beside it on the right
    EXPECT_EQ(at(16, 12).rgba(), c.inHole.rgba());
  }
}

// Corners of their own radius: equal radii give the uniform path, a radius
// of 0 keeps the corner square, and reaches never pass half a side.
TEST(ContinuousRoundedRectTest, EachCornerTakesItsOwnRadius) {
  const QRectF rect(0, 0, 30, 22);
  EXPECT_EQ(continuousRoundedRect(rect, CornerRadii{3, 3, 3, 3}), continuousRoundedRect(rect, 3));
  const QPainterPath top = continuousRoundedRect(rect, CornerRadii{3, 3, 0, 0});
  EXPECT_FALSE(top.contains(QPointF(0.3, 0.3)));
  EXPECT_FALSE(top.contains(QPointF(29.7, 0.3)));
  EXPECT_TRUE(top.contains(QPointF(0.3, 21.7)));
  EXPECT_TRUE(top.contains(QPointF(29.7, 21.7)));
  EXPECT_TRUE(top.contains(QPointF(15, 0.3)));
  EXPECT_EQ(top.boundingRect(), rect);
  const QPainterPath bottom = continuousRoundedRect(rect, CornerRadii{0, 0, 3, 3});
  EXPECT_TRUE(bottom.contains(QPointF(0.3, 0.3)));
  EXPECT_FALSE(bottom.contains(QPointF(29.7, 21.7)));
  EXPECT_FALSE(bottom.contains(QPointF(0.3, 21.7)));
  // Huge radii shrink to half the shorter side: the ends are round, the
  // middle of each long side stays on the edge.
  const QPainterPath pill = continuousRoundedRect(rect, CornerRadii{100, 100, 100, 100});
  EXPECT_EQ(pill.boundingRect(), rect);
  EXPECT_TRUE(pill.contains(QPointF(15, 0.3)));
  EXPECT_EQ(continuousRoundedRect(rect, CornerRadii{}).boundingRect(), rect);
  EXPECT_TRUE(continuousRoundedRect(QRectF(), CornerRadii{3, 3, 3, 3}).isEmpty());
}

TEST(SymbolNamesTest, TheRightChevronIsOneOfTheKitsSymbols) {
  EXPECT_EQ(symbolNamed("chevron.right"), Symbol::chevronRight);
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintSymbol(painter, Symbol::chevronRight, QRectF(0, 0, 20, 20), Qt::white);
  painter.end();
  // It points right: ink at its tip on the right of the middle, none left of it.
  EXPECT_GT(qAlpha(image.pixel(13, 10)), 0);
  EXPECT_EQ(qAlpha(image.pixel(4, 10)), 0);
}

}  // namespace
}  // namespace pelora
