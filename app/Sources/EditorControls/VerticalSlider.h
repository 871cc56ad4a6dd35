// The vertical member of the resettable slider family: a 22-point rounded
// bar and a 20-point round knob, optionally with a faint band from the
// default's position to the knob. Main thread only.
//
// Geometry, with min, max and v the slider's range and value and R the
// standard bar rectangle (y grows downwards, so the minimum is at the bottom):
//   bar B    = (midX(R) − 11, minY(R), 22, height(R))
//   top(x)   = maxY(B) − (x − min) / (max − min) × (height(B) − 20) − 20   (0 for an empty range)
//   knob K   = (midX(B) − 10, top(v), 20, 20)
// The bar is drawn one point longer at each end than B.
#pragma once

#include <QColor>

#include "EditorControls/ResettableSliderWidget.h"

namespace pelora {

// Takes the slider's default like the horizontal cells, so the knob's
// "on default" look always follows the slider's current default.
class VerticalSliderCell final : public SliderCell, public ResettableSliderCell {
 public:
  enum class KnobStyle { circular, stretchFromDefault };

  VerticalSliderCell(KnobStyle style, double defaultValue) : style_(style), defaultValue_(defaultValue) {}

  double defaultValue() const override { return defaultValue_; }
  void setDefaultValue(double value) override { defaultValue_ = value; }
  KnobStyle style() const { return style_; }
  void setStyle(KnobStyle style) { style_ = style; }
  qreal barWidth() const { return barWidth_; }
  qreal knobSize() const { return knobSize_; }
  QColor barColor() const { return barColor_; }
  void setBarColor(QColor color) { barColor_ = color; }
  QColor knobColor() const { return knobColor_; }
  void setKnobColor(QColor color) { knobColor_ = color; }

  // The top of a knob that shows `x`.
  qreal top(double x, bool flipped) const;

  QRectF barRect(bool flipped) const override;
  QRectF knobRect(bool flipped) const override;
  void drawBar(QPainter& painter, const QRectF& rect, bool flipped) const override;
  // The knob colour at half opacity on the default, else opaque.
  void drawKnob(QPainter& painter, const QRectF& knob) const override;

 private:
  KnobStyle style_;
  double defaultValue_;
  qreal barWidth_ = 22;
  qreal knobSize_ = 20;
  QColor barColor_ = Qt::black;
  QColor knobColor_ = Qt::white;
};

class VerticalSlider : public ResettableSliderWidget {
 public:
  // Vertical, with a circular cell of the same default.
  explicit VerticalSlider(double defaultValue, QWidget* parent = nullptr);

  // Each changes the vertical cell, if that is the cell installed; none
  // repaints by itself.
  void setKnobStyle(VerticalSliderCell::KnobStyle style);
  void setBarColor(QColor color);
  void setKnobColor(QColor color);

 private:
  VerticalSliderCell* verticalCell() const;
};

}  // namespace pelora
