/*
 * Places and paints the bar and knob of a vertical slider and installs that cell in the slider
 * widget. The geometry starts from the bar rectangle: the knob's top follows from it and the
 * value, and the band asks the same function for value and default, so knob and band stay aligned.
 */
#include "EditorControls/VerticalSlider.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace pelora {

namespace {

constexpr qreal kBandOpacity = 0.1;
constexpr qreal kDefaultKnobOpacity = 0.5;

void fillRoundedBar(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, color);
}

}  // namespace

QRectF VerticalSliderCell::barRect(bool flipped) const {
  const QRectF standard = SliderCell::barRect(flipped);
  return {standard.center().x() - barWidth_ / 2, standard.top(), barWidth_, standard.height()};
}

qreal VerticalSliderCell::top(double x, bool flipped) const {
  const QRectF bar = barRect(flipped);
  // The knob's size is taken off the travel so that the knob stays within the bar. With a bar from
  // 0 to 200 the travel is 180: fraction 0 gives 180, 0.5 gives 90 and 1 gives 0.
  return bar.bottom() - fraction(x) * (bar.height() - knobSize_) - knobSize_;
}

QRectF VerticalSliderCell::knobRect(bool flipped) const {
  const QRectF bar = barRect(flipped);
  return {bar.center().x() - knobSize_ / 2, top(doubleValue(), flipped), knobSize_, knobSize_};
}

void VerticalSliderCell::drawBar(QPainter& painter, const QRectF& rect, bool) const {
  fillRoundedBar(painter, rect.adjusted(0, -1, 0, 1), rect.width() / 2, barColor_);
}

void VerticalSliderCell::drawKnob(QPainter& painter, const QRectF& knob) const {
  // The comparison is exact, so even the smallest deviation from the default makes the knob
  // opaque.
  const bool onDefault = doubleValue() == defaultValue_;
  QColor color = knobColor_;
  color.setAlphaF(onDefault ? float(kDefaultKnobOpacity) : 1.0f);
  if (style_ == KnobStyle::stretchFromDefault && !onDefault) {
    const bool flipped = controlView() != nullptr;
    const qreal l = top(doubleValue(), flipped);
    const qreal c = top(defaultValue_, flipped);
    QColor band = knobColor_;
    band.setAlphaF(float(kBandOpacity));
    // Spans both knob positions, whichever is higher: tops 90 and 180 give a band from 90 with
    // height 110, ending at 200, the lower knob's bottom. Painted first, it lies under the knob.
    fillRoundedBar(painter, QRectF(knob.left(), std::min(l, c), knobSize_, std::abs(l - c) + knobSize_), knob.width() / 2,
                band);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(knob);
}

VerticalSlider::VerticalSlider(double defaultValue, QWidget* parent) : ResettableSliderWidget(defaultValue, parent) {
  setVertical(true);
  setCell(std::make_unique<VerticalSliderCell>(VerticalSliderCell::KnobStyle::circular, defaultValue));
}

// Looked up on each call, because the installed cell may be of another type; the result is then
// null and the setters do nothing.
VerticalSliderCell* VerticalSlider::verticalCell() const { return dynamic_cast<VerticalSliderCell*>(&cell()); }

void VerticalSlider::setKnobStyle(VerticalSliderCell::KnobStyle style) {
  if (auto* vertical = verticalCell()) vertical->setStyle(style);
}
void VerticalSlider::setBarColor(QColor color) {
  if (auto* vertical = verticalCell()) vertical->setBarColor(color);
}
void VerticalSlider::setKnobColor(QColor color) {
  if (auto* vertical = verticalCell()) vertical->setKnobColor(color);
}

}  // namespace pelora
