/*
 * Paints symbols laid out on a 16 by 16 grid, centred as a square in the caller's box. The drawing
 * callback receives a prepared round pen and runs either straight on the caller's painter or on a
 * transparent image composited afterwards.
 */
#include "PeloraStyles/SymbolDrawing.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pelora {

namespace {

// Draws on `p`, whose origin is the symbol's top left, at `scale` grid units
// a point.
void draw(QPainter& p, SymbolDrawing drawing, qreal scale, const QColor& color, qreal lineWidth) {
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);
  // The pen scales with the grid: a 24-point side gives scale 1.5, so a lineWidth of 2 strokes 3
  // points.
  p.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  drawing(p);
}

}  // namespace

void paintSymbolDrawing(QPainter& painter, SymbolDrawing drawing, const QRectF& box, const QColor& color,
                        qreal lineWidth, SymbolLayer layer) {
  if (!drawing) return;
  const qreal side = std::min(box.width(), box.height());
  const QPointF origin(box.center().x() - side / 2, box.center().y() - side / 2);
  if (layer == SymbolLayer::painter) {
    painter.save();
    painter.translate(origin);
    draw(painter, drawing, side / 16, color, lineWidth);
    painter.restore();
    return;
  }
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Rounds up to cover a fractional size: side 15 at ratio 1.5 gives 22.5, hence 23 pixels.
  const int pixels = int(std::ceil(side * ratio));
  if (pixels <= 0) return;
  QImage image(QSize(pixels, pixels), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    // The block ends this painter before the image is drawn.
    QPainter p(&image);
    draw(p, drawing, side / 16, color, lineWidth);
  }
  painter.drawImage(QRectF(origin, QSizeF(side, side)), image);
}

void symbolFill(QPainter& painter) { painter.setBrush(painter.pen().color()); }

void symbolCut(QPainter& painter, const QPainterPath& path) {
  painter.save();
  // Clear erases whatever the target holds, so only the separate image keeps the background
  // beneath a cut.
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPath(path);
  painter.restore();
}

QPainterPath symbolCircle(QPointF centre, qreal radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

}  // namespace pelora
