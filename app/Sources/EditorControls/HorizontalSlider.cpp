/*
 * Computes the bar, knob and delta rectangles of the horizontal cells, paints them, and sizes the
 * slider to match. The geometry lives in the base cell and rests on position(), which turns a
 * value into a knob's left edge; the drawing cells add only their fills. Comparing the value with
 * the default decides the knob colour and whether a band is drawn.
 */
#include "EditorControls/HorizontalSlider.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pelora {

namespace {

// Must equal the base cell's `barHeight_`: barRect() uses that one, while the plain knob's inset
// and the slider's height use this.
constexpr qreal kBarHeight = 16;

void fillCircle(QPainter& painter, const QRectF& rect, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(rect);
}

void fillRoundedDeltaBar(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, color);
}

}  // namespace

QPainterPath capsulePath(const QRectF& rect) {
  QPainterPath path;
  // A rectangle narrower than it is tall takes half its width instead, so the radius never exceeds
  // either half side.
  const qreal radius = std::min(rect.height(), rect.width()) / 2;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

void fillGradient(QPainter& painter, const QPainterPath& path, const std::vector<QColor>& colors) {
  // The stops below divide by size − 1, which would be zero for a single colour. Three colours
  // land at 0, 0.5 and 1.
  if (colors.size() < 2) return;
  const QRectF bounds = path.boundingRect();
  QLinearGradient gradient(bounds.left(), 0, bounds.right(), 0);
  for (std::size_t i = 0; i < colors.size(); ++i) gradient.setColorAt(double(i) / double(colors.size() - 1), colors[i]);
  painter.fillPath(path, gradient);
}

// MARK: - Base cell

QRectF HorizontalSliderBaseCell::barRect(bool flipped) const {
  const QRectF standard = SliderCell::barRect(flipped);
  return {standard.left(), standard.center().y() - barHeight_ / 2, standard.width(), barHeight_};
}

qreal HorizontalSliderBaseCell::position(double x) const {
  const QRectF bar = barRect(true);
  // The travel is shortened by the knob, so the knob ends flush with the bar. With a bar from 0 to
  // 200 and a knob of 12, fraction 0.5 gives 94 and the knob is centred on 100.
  return bar.left() + fraction(x) * (bar.width() - knobSize_);
}

QRectF HorizontalSliderBaseCell::knobRect(bool flipped) const {
  const QRectF bar = barRect(flipped);
  return {position(doubleValue()), bar.center().y() - knobSize_ / 2, knobSize_, knobSize_};
}

QRectF HorizontalSliderBaseCell::deltaRect(const QRectF& knob) const {
  const qreal g = position(doubleValue());
  const qreal u = position(defaultValue_);
  const qreal lo = std::min(g, u), hi = std::max(g, u);
  // Adding one knob width makes the band reach the far edge of the right-hand knob position. With
  // edges at 0 and 94 and a knob of 12, it runs from 0 to 106.
  return {lo, knob.top(), knobSize_ + (hi - lo), knobSize_};
}

// MARK: - Drawing cells

void HorizontalSliderCell::drawBar(QPainter& painter, const QRectF& rect, bool) const {
  painter.fillPath(capsulePath(rect), colors().bar);
}

QRectF HorizontalSliderCell::drawnKnobRect() const {
  const qreal k = knobSize();
  // With a bar from 0 to 200 and a knob of 12, the inset is 2 a side: fraction 0 draws at 2 and
  // fraction 1 at 186, ending at 198.
  const QRectF inset = barRect(true).adjusted((kBarHeight - k) / 2, 0, -(kBarHeight - k) / 2, 0);
  const qreal x = std::clamp(inset.left() + fraction(doubleValue()) * (inset.width() - k), inset.left(), inset.right());
  return {x, knobRect(true).top(), k, k};
}

// The rectangle passed in is ignored, since knobRect() lacks the inset; the two agree only at
// mid-range.
void HorizontalSliderCell::drawKnob(QPainter& painter, const QRectF&) const {
  fillCircle(painter, drawnKnobRect(), knobColor());
}

void HorizontalSliderDeltaCell::drawBar(QPainter& painter, const QRectF& rect, bool) const {
  const QPainterPath capsule = capsulePath(rect);
  painter.fillPath(capsule, colors().baseBar);
  fillGradient(painter, capsule, colors().overlayBar);
}

void HorizontalSliderDeltaCell::drawKnob(QPainter& painter, const QRectF& knob) const {
  // The band goes first so that the knob covers its end.
  if (!isOnDefault()) fillRoundedDeltaBar(painter, deltaRect(knob), knob.width() / 2, colors().deltaBar);
  fillCircle(painter, knob, knobColor());
}

void HorizontalSliderGradientCell::drawBar(QPainter& painter, const QRectF& rect, bool) const {
  std::vector<QColor> bar = colors().gradientBar;
  // `bar` is a copy, so the cell keeps its full-strength colours for drawKnob(). The opacity
  // replaces each colour's own alpha rather than scaling it.
  if (!isOnDefault())
    for (QColor& color : bar) color.setAlphaF(float(colors().deltaBackgroundOpacity));
  fillGradient(painter, capsulePath(rect), bar);
}

void HorizontalSliderGradientCell::drawKnob(QPainter& painter, const QRectF& knob) const {
  // The clip that shows the full gradient between default and knob ends with
  // the knob, so whatever is drawn after the cell is not cut.
  painter.save();
  if (!isOnDefault()) {
    QPainterPath band;
    const qreal radius = knob.width() / 2;
    band.addRoundedRect(deltaRect(knob), radius, radius);
    // Intersecting keeps a clip the painter already has. The band's round ends match the knob, so
    // the knob drawn under this clip keeps its shape.
    painter.setClipPath(band, Qt::IntersectClip);
    // Filled over the whole bar, not the band, so that its colours line up with the faded gradient
    // beneath.
    fillGradient(painter, capsulePath(barRect(true)), colors().gradientBar);
  }
  fillCircle(painter, knob, knobColor());
  painter.restore();
}

// MARK: - Horizontal slider

HorizontalSlider::HorizontalSlider(double defaultValue, QWidget* parent) : ResettableSliderWidget(defaultValue, parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSizeF HorizontalSlider::intrinsicContentSize() const {
  // The width of −1 is a marker for "none" that sizeHint() replaces before it reaches a layout.
  if (dynamic_cast<const HorizontalSliderBaseCell*>(&cell())) return {-1, kBarHeight};
  return ResettableSliderWidget::sizeHint();
}

QSize HorizontalSlider::sizeHint() const {
  const QSizeF size = intrinsicContentSize();
  // Without an intrinsic width the layout decides; the hint keeps the
  // plain slider's width as a starting point.
  return {size.width() < 0 ? ResettableSliderWidget::sizeHint().width() : int(size.width()), int(std::ceil(size.height()))};
}

QSize HorizontalSlider::minimumSizeHint() const {
  return {ResettableSliderWidget::minimumSizeHint().width(), sizeHint().height()};
}

}  // namespace pelora
