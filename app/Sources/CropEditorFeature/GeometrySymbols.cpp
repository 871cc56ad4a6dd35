/*
 * Turns a symbol name into a tool bar label by trying three sources in turn, the last of which
 * paints the picture with QPainter. The painted shapes share one coordinate square and one pen,
 * both set up before the name is looked at, so a new shape needs only its own branch. Nothing is
 * cached here: a call that reaches the drawing paints it again.
 */
#include "CropEditorFeature/GeometrySymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pelora {

namespace {

// Drawn in black on a 16-point square (at twice the pixels); the label tints it.
QIcon drawnSymbol(std::string_view name) {
  QPixmap pixmap(32, 32);
  // With a ratio of 2 the painter works in 16 by 16 units over 32 by 32 pixels, so the coordinates
  // below stay within 0 to 16.
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // Both shapes leave a strip free for the line their callers add: the vertical one ends at x =
  // 12, the horizontal one at y = 14.
  const auto trapezoid = [&](bool vertical) {
    QPolygonF shape = vertical ? QPolygonF({{4, 3}, {10, 3}, {12, 13}, {2, 13}})
                               : QPolygonF({{3, 4}, {13, 2}, {13, 14}, {3, 12}});
    p.drawPolygon(shape);
  };
  if (name == "aspectratio") {
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
    p.drawPolyline(QPolygonF({{4, 8}, {4, 6}, {6, 6}}));
    p.drawPolyline(QPolygonF({{10, 10}, {12, 10}, {12, 8}}));
  } else if (name == "sun.horizon") {
    // Qt counts arc angles in sixteenths of a degree from three o'clock, so this is the upper half
    // of the circle.
    p.drawArc(QRectF(4, 5, 8, 8), 0, 180 * 16);
    p.drawLine(QPointF(1, 11), QPointF(15, 11));
    p.drawLine(QPointF(8, 1.5), QPointF(8, 3));
    p.drawLine(QPointF(2.5, 4), QPointF(3.5, 5));
    p.drawLine(QPointF(13.5, 4), QPointF(12.5, 5));
    p.drawLine(QPointF(4, 14), QPointF(12, 14));
  } else if (name == "perspective") {
    p.drawPolygon(QPolygonF({{5, 3}, {11, 3}, {14, 13}, {2, 13}}));
    p.drawLine(QPointF(8, 3), QPointF(8, 13));
    p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
  } else if (name == "trapezoid.and.line.vertical") {
    trapezoid(true);
    p.drawLine(QPointF(14.5, 2), QPointF(14.5, 14));
  } else if (name == "trapezoid.and.line.horizontal") {
    trapezoid(false);
    p.drawLine(QPointF(1, 15), QPointF(15, 15));
  } else if (name == "rotate.right" || name == "rotate.left") {
    // Mirrors what follows by mapping x to 16 - x, so x = 2 lands on 14 and one drawing serves
    // both directions.
    if (name == "rotate.left") {
      p.translate(16, 0);
      p.scale(-1, 1);
    }
    p.drawRoundedRect(QRectF(2, 7, 8, 7), 1.5, 1.5);
    QPainterPath arc;
    arc.moveTo(6, 4.5);
    arc.quadTo(12.5, 3, 13, 9);
    p.drawPath(arc);
    p.drawPolyline(QPolygonF({{11, 7.5}, {13, 9.5}, {15, 7.5}}));
  } else if (name == "grid") {
    p.drawRect(QRectF(2, 2, 12, 12));
    for (double v : {6.0, 10.0}) {
      p.drawLine(QPointF(v, 2), QPointF(v, 14));
      p.drawLine(QPointF(2, v), QPointF(14, v));
    }
  } else if (name == "squareshape.split.2x2") {
    p.drawRect(QRectF(2, 2, 12, 12));
    p.drawLine(QPointF(8, 2), QPointF(8, 14));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
  } else if (name == "square.grid.4x3.fill") {
    // Without an outline each cell stays 2.8 wide, which leaves gaps of 0.8 at a pitch of 3.6.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column) p.drawRect(QRectF(1 + column * 3.6, 3 + row * 3.6, 2.8, 2.8));
  } else {
    // An unknown name still gets a visible icon, a plain square.
    p.drawRect(QRectF(2, 2, 12, 12));
  }
  return QIcon(pixmap);
}

}  // namespace

ChicletLabel geometrySymbol(std::string_view name) {
  if (const auto symbol = symbolNamed(name)) return *symbol;
  // The length is passed along because a string_view need not end in a null character.
  const QString themed = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (QIcon::hasThemeIcon(themed)) return QIcon::fromTheme(themed);
  return drawnSymbol(name);
}

}  // namespace pelora
