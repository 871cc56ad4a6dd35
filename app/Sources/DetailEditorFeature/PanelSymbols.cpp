/*
 * Paints a named symbol from the first source that knows it: the style kit's drawings, then a path
 * built here on the unit square, then the icon theme. The path builders only describe shapes;
 * paintPanelSymbol fits them to the box and strokes them. SymbolImage wraps this as a fixed-size
 * widget that looks up its colour at each paint.
 */
#include "DetailEditorFeature/PanelSymbols.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

// A fraction of the symbol's side, not pixels, because the painter is already scaled when the pen
// is used: on a 20 pixel side, 0.09 strokes 1.8 pixels wide.
qreal strokeFor(QFont::Weight weight) {
  if (weight >= QFont::DemiBold) return 0.13;
  if (weight >= QFont::Medium) return 0.11;
  return 0.09;
}

// Drawings on the unit square (0…1 each way).
using Path = QPainterPath;
Path chevron(bool right) {
  Path p;
  const qreal tip = right ? 0.68 : 0.32, back = right ? 0.36 : 0.64;
  p.moveTo(back, 0.18);
  p.lineTo(tip, 0.5);
  p.lineTo(back, 0.82);
  return p;
}
Path minus() {
  Path p;
  p.moveTo(0.2, 0.5);
  p.lineTo(0.8, 0.5);
  return p;
}
Path command() {
  // Four loops joined by a square: the key's glyph.
  Path p;
  // The loops reach from 0.10 to 0.90 (0.36 - 2 * 0.13 and 0.64 + 2 * 0.13), which leaves room for
  // the stroke inside the square.
  const qreal a = 0.36, b = 0.64, r = 0.13;
  p.addRect(QRectF(a, a, b - a, b - a));
  p.addEllipse(QPointF(a - r, a - r), r, r);
  p.addEllipse(QPointF(b + r, a - r), r, r);
  p.addEllipse(QPointF(a - r, b + r), r, r);
  p.addEllipse(QPointF(b + r, b + r), r, r);
  return p;
}
// A horizontal frame with arrows pointing out of it (expand) or into it.
Path rectangleVertical(bool expand) {
  Path p;
  p.addRoundedRect(QRectF(0.12, 0.34, 0.76, 0.32), 0.06, 0.06);
  const qreal near = expand ? 0.26 : 0.04, far = expand ? 0.04 : 0.26;
  for (int side : {-1, 1}) {
    const qreal yNear = 0.5 + side * (0.5 - near), yFar = 0.5 + side * (0.5 - far);
    p.moveTo(0.5, yNear);
    p.lineTo(0.5, yFar);
    p.moveTo(0.4, yFar - side * 0.08 * (expand ? -1 : 1));
    p.lineTo(0.5, yFar);
    p.lineTo(0.6, yFar - side * 0.08 * (expand ? -1 : 1));
  }
  return p;
}
Path arrowsAroundLine() {
  Path p;
  p.moveTo(0.15, 0.5);
  p.lineTo(0.85, 0.5);
  for (int side : {-1, 1}) {
    // Upwards (side -1) the shaft runs from 0.36 to 0.08 with the barbs at 0.20; downwards it runs
    // from 0.64 to 0.92 with them at 0.80.
    const qreal tip = 0.5 + side * 0.42, base = 0.5 + side * 0.14;
    p.moveTo(0.5, base);
    p.lineTo(0.5, tip);
    p.moveTo(0.38, tip - side * 0.12);
    p.lineTo(0.5, tip);
    p.lineTo(0.62, tip - side * 0.12);
  }
  return p;
}

bool ownPath(std::string_view name, Path& path) {
  if (name == "chevron.right") path = chevron(true);
  else if (name == "chevron.left") path = chevron(false);
  else if (name == "minus") path = minus();
  else if (name == "command") path = command();
  else if (name == "rectangle.expand.vertical") path = rectangleVertical(true);
  else if (name == "rectangle.compress.vertical") path = rectangleVertical(false);
  else if (name == "arrow.up.and.line.horizontal.and.arrow.down") path = arrowsAroundLine();
  else return false;
  return true;
}

}  // namespace

// Leaves the icon theme out, so a name refused here may still be painted by paintPanelSymbol.
bool hasPanelSymbol(std::string_view name) {
  Path path;
  return ownPath(name, path) || symbolNamed(name).has_value();
}

bool paintPanelSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                      QFont::Weight weight) {
  if (auto symbol = symbolNamed(name)) {
    paintSymbol(painter, *symbol, box, color, weight);
    return true;
  }
  Path path;
  if (ownPath(name, path)) {
    const qreal s = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A box of 30 by 20 gives s = 20 and a left offset of 5. The move comes before the scaling, so
    // it is in the box's own units.
    painter.translate(box.center().x() - s / 2, box.center().y() - s / 2);
    painter.scale(s, s);
    painter.setPen(QPen(color, strokeFor(weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The frame and the loops are closed shapes and would be filled by a brush the caller had set.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
    return true;
  }
  const QIcon icon = QIcon::fromTheme(QString::fromUtf8(name.data(), qsizetype(name.size())));
  if (icon.isNull()) return false;
  // A theme icon is painted as it is: color and weight have no effect here.
  icon.paint(&painter, box.toAlignedRect());
  return true;
}

SymbolImage::SymbolImage(std::string name, double pointSize, QFont::Weight weight, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pointSize_(pointSize), weight_(weight) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolImage::setSymbolOpacity(double opacity) {
  opacity_ = opacity;
  update();
}

QSize SymbolImage::sizeHint() const {
  const QSizeF size = symbolSize(systemFont(pointSize_, weight_));
  return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void SymbolImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(opacity_);
  const QColor color = styleEnvironment(this).foreground(HierarchicalLevel::primary);
  // A name that no source knows leaves the widget blank, as the answer is dropped.
  paintPanelSymbol(painter, name_, QRectF(rect()), color, weight_);
}

}  // namespace pelora
