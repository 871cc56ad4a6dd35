/*
 * Draws the filter bar's symbols from paths and lines scaled to a given box, draws the operator
 * glyphs as text, and implements the button that hosts such drawing. The button's setters store a
 * value and schedule a repaint; paintEvent then applies the opacity and the press scale before it
 * calls the supplied label painter. The symbol and operator functions save and restore the
 * painter, so the caller's pen, brush, font and clip survive them.
 */
#include "FiltersFeatureViews/FilterSymbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace pelora {

namespace {

// A five-pointed star filling `box`, its top point up.
QPainterPath starPath(const QRectF& box) {
  // The lower points reach only about 0.81 of the radius down, so the centre is moved down to
  // balance the star. In a box 100 by 100 it lies at 54, leaving 4 above the top point and about
  // 5.5 below the lower ones.
  const QPointF centre = box.center() + QPointF(0, box.height() * 0.04);
  const qreal outer = std::min(box.width(), box.height()) * 0.5;
  const qreal inner = outer * 0.45;
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const qreal radius = i % 2 == 0 ? outer : inner;
    // Steps of 36 degrees from straight up, with y growing downwards: i = 0 is the top point and i
    // = 5 the notch at the bottom.
    const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const QPointF p = centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    if (i == 0) path.moveTo(p);
    else path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

}  // namespace

void paintFilterSymbol(QPainter& painter, FilterSymbol symbol, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A twelfth of the width, but at least 1: a box 24 wide gives 2, one 10 wide gives 1 instead of
  // 0.83.
  const qreal line = std::max<qreal>(1, box.width() / 12);
  QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
  // Half of the pen's width falls outside the path, so the star is drawn in a smaller box to keep
  // its outline inside.
  const QRectF inset = box.adjusted(line, line, -line, -line);
  switch (symbol) {
    // Only the brush differs for the filled star; the outline is drawn in both cases.
    case FilterSymbol::starFill: painter.setBrush(color); [[fallthrough]];
    case FilterSymbol::star: painter.drawPath(starPath(inset)); break;
    case FilterSymbol::starSlashFill: painter.setBrush(color); [[fallthrough]];
    case FilterSymbol::starSlash: {
      // The star with a gap cut along the slash, then the slash.
      painter.save();
      QPainterPath clip;
      clip.addRect(box.adjusted(-2, -2, 2, 2));
      QPainterPath gap;
      gap.moveTo(at(0.08, 0.02));
      gap.lineTo(at(0.98, 0.92));
      gap.lineTo(at(0.92, 0.98));
      gap.lineTo(at(0.02, 0.08));
      gap.closeSubpath();
      QPainterPathStroker widen;
      widen.setWidth(line * 2.5);
      // createStroke returns the band around the strip's outline, not its interior. The band
      // reaches 1.25 line widths inward, more than half the strip's width, so the whole strip is
      // cut out as well.
      painter.setClipPath(clip.subtracted(widen.createStroke(gap)));
      painter.drawPath(starPath(inset));
      // Ends the clip first, since the slash runs along the middle of the gap and would be cut
      // away.
      painter.restore();
      painter.drawLine(at(0.1, 0.1), at(0.9, 0.9));
      break;
    }
    case FilterSymbol::arrowUpArrowDown: {
      painter.drawLine(at(0.3, 0.15), at(0.3, 0.85));
      painter.drawLine(at(0.3, 0.15), at(0.12, 0.35));
      painter.drawLine(at(0.3, 0.15), at(0.48, 0.35));
      painter.drawLine(at(0.7, 0.15), at(0.7, 0.85));
      painter.drawLine(at(0.7, 0.85), at(0.52, 0.65));
      painter.drawLine(at(0.7, 0.85), at(0.88, 0.65));
      break;
    }
    case FilterSymbol::line3HorizontalDecrease: {
      painter.drawLine(at(0.1, 0.28), at(0.9, 0.28));
      painter.drawLine(at(0.25, 0.5), at(0.75, 0.5));
      painter.drawLine(at(0.4, 0.72), at(0.6, 0.72));
      break;
    }
  }
  painter.restore();
}

QSizeF operatorSymbolSize(const QFont& font) {
  const QFontMetricsF metrics(font);
  const QRectF equal = metrics.tightBoundingRect(QStringLiteral("="));
  const QRectF atLeast = metrics.tightBoundingRect(QString(QChar(0x2265)));
  return {std::max(equal.width(), atLeast.width()) + 2, std::max(equal.height(), atLeast.height()) + 2};
}

void paintOperatorSymbol(QPainter& painter, const QRectF& box, bool isAtLeast, const QColor& color, const QFont& font) {
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  // The glyph's own ink centred (line metrics would put a tall glyph's
  // foot outside the box), a little lower to sit on the stars' line.
  const QString glyph = isAtLeast ? QString(QChar(0x2265)) : QStringLiteral("=");
  const QRectF ink = QFontMetricsF(font).tightBoundingRect(glyph);
  const QPointF centre = box.center() + QPointF(0, 1);
  // The ink rectangle is relative to the text's baseline origin, so subtracting its centre gives
  // the baseline position that puts the ink in the middle.
  painter.drawText(centre - ink.center(), glyph);
  painter.restore();
}

FilterButton::FilterButton(QSizeF labelSize, PaintLabel paintLabel, QWidget* parent)
    : HoverButton(parent), labelSize_(labelSize), paintLabel_(std::move(paintLabel)) {
  // The size is fixed once from the label size, so later level or opacity changes need only a
  // repaint, no new layout.
  setFixedSize(sizeHint());
}

void FilterButton::setLevel(HierarchicalLevel level) {
  if (level_ == level) return;
  level_ = level;
  update();
}

void FilterButton::setLabelOpacity(qreal opacity) {
  if (labelOpacity_ == opacity) return;
  labelOpacity_ = opacity;
  update();
}

// The factors multiply: a disabled button with label opacity 0.6 is drawn at 0.3.
qreal FilterButton::drawnOpacity() const { return (isEnabled() ? 1.0 : 0.5) * labelOpacity_; }

QSize FilterButton::sizeHint() const { return {int(std::ceil(labelSize_.width())), int(std::ceil(labelSize_.height()))}; }

void FilterButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(drawnOpacity());
  const QPointF centre = QRectF(rect()).center();
  if (isDown()) {
    // Scaling works about the origin, so the centre is moved there and back; without this the
    // label would shrink towards the top left corner.
    painter.translate(centre);
    painter.scale(0.9, 0.9);
    painter.translate(-centre);
  }
  paintLabel_(painter, QRectF(rect()), styleEnvironment(this).foreground(level_));
}

}  // namespace pelora
