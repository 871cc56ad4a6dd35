// The slider of the editing panels: a slider over doubles that draws through
// a replaceable cell and returns to its default value when its knob is
// double-clicked. Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "Clocks/Clock.h"
#include "Concurrency/ObservationToken.h"

class QPainter;

namespace pelora {

class ResettableSliderWidget;

// Draws a slider and tells where its parts are. The slider owns its cell
// and is its control view. Rectangles are in the control view's coordinates;
// `flipped` says whether y grows downwards there (it does in every widget).
//
// The standard cell: a 4-point groove inset 2 points from both ends of the
// track, centred across it, and a 14-point round knob. A knob of size k
// showing value v on bar B sits at t = (v − min) / (max − min) (0 for an empty
// range): horizontally its left edge at minX(B) + t (width(B) − k); vertically
// its top at maxY(B) − t (height(B) − k) − k, so the minimum is at the bottom.
class SliderCell {
 public:
  virtual ~SliderCell();

  // The slider the cell is installed in; none before.
  ResettableSliderWidget* controlView() const { return controlView_; }

  virtual QRectF barRect(bool flipped) const;
  virtual QRectF knobRect(bool flipped) const;
  virtual void drawBar(QPainter& painter, const QRectF& rect, bool flipped) const;
  virtual void drawKnob(QPainter& painter, const QRectF& knob) const;

  // The control view's values (0, 1 and 0 without one).
  double minValue() const;
  double maxValue() const;
  double doubleValue() const;
  // Where `x` lies between the minimum and the maximum (0 for an empty range).
  double fraction(double x) const;

 private:
  friend class ResettableSliderWidget;
  ResettableSliderWidget* controlView_ = nullptr;
};

// A cell told the slider's default value (the drawing cells compare the value
// with it).
class ResettableSliderCell {
 public:
  virtual ~ResettableSliderCell();
  virtual double defaultValue() const = 0;
  virtual void setDefaultValue(double value) = 0;
};

// Posted when a slider's continuous tracking ends: at the release of every
// press the slider tracked, and after a double-click reset (after its
// action). Process-wide, without an object filter: an observer hears every
// slider.
inline constexpr std::string_view SliderDidEndContinuousTrackingNotification =
    "SliderDidEndContinuousTrackingNotification";
[[nodiscard]] ObservationToken observeDidEndContinuousTracking(std::function<void(ResettableSliderWidget&)> observer);
void postDidEndContinuousTracking(ResettableSliderWidget& slider);

class ResettableSliderWidget : public QWidget {
 public:
  // Progress of a double click on the knob.
  struct FirstClickOnKnob {
    double time;  // seconds on the slider's clock, at that press
    bool operator==(const FirstClickOnKnob&) const = default;
  };
  struct SecondClickOnKnob {
    bool operator==(const SecondClickOnKnob&) const = default;
  };
  struct DidPerformDoubleClick {
    bool operator==(const DidPerformDoubleClick&) const = default;
  };
  using ClickState = std::variant<FirstClickOnKnob, SecondClickOnKnob, DidPerformDoubleClick>;

  // Called on every change the user makes, and once after a reset.
  using Action = std::function<void(ResettableSliderWidget&)>;

  // Range 0 to 1, value 0, horizontal, with the standard cell. Presses are
  // timed on the `continuousClock` dependency in effect here.
  explicit ResettableSliderWidget(double defaultValue, QWidget* parent = nullptr);
  ~ResettableSliderWidget() override;

  double defaultValue() const { return defaultValue_; }
  // Also tells a cell that takes the default; does not repaint.
  void setDefaultValue(double value);

  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double doubleValue() const { return value_; }
  // The value is kept within the range; none of these calls the action.
  void setMinValue(double value);
  void setMaxValue(double value);
  void setDoubleValue(double value);

  bool isVertical() const { return isVertical_; }
  void setVertical(bool isVertical);

  SliderCell& cell() const { return *cell_; }
  // Installs `cell` (none: the standard cell). A new cell keeps its own
  // default value until the slider's default is next written.
  void setCell(std::unique_ptr<SliderCell> cell);

  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }

  const std::optional<ClickState>& clickState() const { return clickState_; }
  void setClickState(std::optional<ClickState> state) { clickState_ = std::move(state); }

  // The opacity the slider paints with: 0.8 while a second press on the knob
  // is held, else 1.
  qreal alphaValue() const { return alphaValue_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // The press handling of a plain slider: a press on the knob drags it from
  // where it was grabbed, a press elsewhere puts the knob's centre under the
  // pointer (an action) and drags; every change while dragging is an action.
  void trackMouseDown(const QPointF& position);
  // Ends tracking; a tracked press posts the end of continuous tracking.
  void trackMouseUp();

  virtual void mouseDown(QMouseEvent* event);
  virtual void mouseUp(QMouseEvent* event);

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool isOnKnob(const QPointF& position) const;
  double nowSeconds() const;
  void setAlphaValue(qreal alpha);
  // The value whose knob has its origin (left or top edge) at `origin`.
  double valueForKnobOrigin(const QPointF& origin) const;
  void moveKnob(const QPointF& pointer);
  // Ends a press whose release will not reach the slider.
  void abandonPress();

  double defaultValue_;
  double minValue_ = 0;
  double maxValue_ = 1;
  double value_ = 0;
  bool isVertical_ = false;
  std::unique_ptr<SliderCell> cell_;
  Action action_;
  std::optional<ClickState> clickState_;
  qreal alphaValue_ = 1;
  std::shared_ptr<Clock> clock_;
  bool isTracking_ = false;
  QPointF grabOffset_;
};

}  // namespace pelora
