// The horizontal slider cells of the editing panels: a 16-point capsule bar
// and a round knob whose colour tells whether the value sits exactly on its
// default, with a colour band, a delta band between default and value, or a
// gradient shown at full strength only between default and value. And the
// horizontal slider that sizes itself to them. Main thread only.
//
// Geometry, with min, max and v the slider's range and value, k the knob
// size and R the standard bar rectangle:
//   bar B      = (minX(R), midY(R) − 8, width(R), 16)
//   pos(x)     = minX(B) + (x − min) / (max − min) × (width(B) − k)   (0 for an empty range)
//   knob K     = (pos(v), midY(B) − k / 2, k, k)
// The band between default d and value v runs from lo = min(pos(v), pos(d))
// with width k + |pos(v) − pos(d)|, sharing K's top and height.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <vector>

#include "EditorControls/ResettableSliderWidget.h"

namespace pelora {

// A capsule: the rounded rectangle whose corner radii are half its height.
QPainterPath capsulePath(const QRectF& rect);
// Fills `path` with a left-to-right gradient of `colors`, evenly spaced, in
// sRGB, across the path's bounds. Fewer than two colours draw nothing.
void fillGradient(QPainter& painter, const QPainterPath& path, const std::vector<QColor>& colors);

// The common base of the horizontal cells; never installed alone.
class HorizontalSliderBaseCell : public SliderCell, public ResettableSliderCell {
 public:
  explicit HorizontalSliderBaseCell(qreal knobSize) : knobSize_(knobSize) {}

  double defaultValue() const override { return defaultValue_; }
  void setDefaultValue(double value) override { defaultValue_ = value; }
  qreal barHeight() const { return barHeight_; }
  qreal knobSize() const { return knobSize_; }

  QRectF barRect(bool flipped) const override;
  QRectF knobRect(bool flipped) const override;
  // The left edge of a knob that shows `x`.
  qreal position(double x) const;
  // The band between `knob` and the knob position of the default.
  QRectF deltaRect(const QRectF& knob) const;

 protected:
  bool isOnDefault() const { return doubleValue() == defaultValue_; }

 private:
  double defaultValue_ = 0;
  qreal barHeight_ = 16;
  qreal knobSize_;
};

// A base cell with a colours record fixed when the cell is made.
template <class Colors>
class HorizontalSliderColoredCell : public HorizontalSliderBaseCell {
 public:
  HorizontalSliderColoredCell(Colors colors, qreal knobSize)
      : HorizontalSliderBaseCell(knobSize), colors_(std::move(colors)) {}
  const Colors& colors() const { return colors_; }

 protected:
  const QColor& knobColor() const { return isOnDefault() ? colors_.defaultKnob : colors_.activeKnob; }

 private:
  Colors colors_;
};

struct HorizontalSliderCellColors {
  QColor bar, defaultKnob, activeKnob;
};
// Plain bar and knob.
class HorizontalSliderCell final : public HorizontalSliderColoredCell<HorizontalSliderCellColors> {
 public:
  using Colors = HorizontalSliderCellColors;
  using HorizontalSliderColoredCell::HorizontalSliderColoredCell;

  void drawBar(QPainter& painter, const QRectF& rect, bool flipped) const override;
  void drawKnob(QPainter& painter, const QRectF& knob) const override;
  // Where the knob is drawn: on the bar inset by (16 − k) / 2 at each end,
  // so it stays inside the capsule's round ends, at the knob's top.
  QRectF drawnKnobRect() const;
};

struct HorizontalSliderDeltaCellColors {
  QColor baseBar;
  std::vector<QColor> overlayBar;
  QColor deltaBar, defaultKnob, activeKnob;
};
// A colour band over the bar and a solid band from the default to the knob.
class HorizontalSliderDeltaCell final : public HorizontalSliderColoredCell<HorizontalSliderDeltaCellColors> {
 public:
  using Colors = HorizontalSliderDeltaCellColors;
  using HorizontalSliderColoredCell::HorizontalSliderColoredCell;

  void drawBar(QPainter& painter, const QRectF& rect, bool flipped) const override;
  void drawKnob(QPainter& painter, const QRectF& knob) const override;
};

struct HorizontalSliderGradientCellColors {
  std::vector<QColor> gradientBar;
  QColor backgroundBar;  // kept for callers; the drawing does not use it
  qreal deltaBackgroundOpacity = 0;
  QColor defaultKnob, activeKnob;
};
// A gradient bar, faded except between the default and the knob.
class HorizontalSliderGradientCell final
    : public HorizontalSliderColoredCell<HorizontalSliderGradientCellColors> {
 public:
  using Colors = HorizontalSliderGradientCellColors;
  using HorizontalSliderColoredCell::HorizontalSliderColoredCell;

  void drawBar(QPainter& painter, const QRectF& rect, bool flipped) const override;
  void drawKnob(QPainter& painter, const QRectF& knob) const override;
};

// A resettable slider that takes the height of the horizontal cells (16)
// and as much width as it is given.
class HorizontalSlider : public ResettableSliderWidget {
 public:
  explicit HorizontalSlider(double defaultValue, QWidget* parent = nullptr);

  // No intrinsic width (-1) and height 16 with a horizontal cell; else the
  // plain slider's size.
  QSizeF intrinsicContentSize() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace pelora
