// The symbol painter: a drawing lands centred in its box at the box's
// shorter side, and its cut-outs clear only the symbol when it has a layer
// of its own.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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

}  // namespace
}  // namespace pelora
