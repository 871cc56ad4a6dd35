/*
 * Draws a slider through a replaceable cell and turns left-button presses into value changes. The
 * cell's rectangles serve both painting and hit testing, so what is drawn is also what can be
 * grabbed. A press or drag runs through moveKnob, which sets the value and then calls the action,
 * and the end of a tracked press is posted to a list of observers shared by the sliders. A small
 * click state beside the tracking flag recognises a double click on the knob, which resets the
 * value to the default.
 */
#include "EditorControls/ResettableSliderWidget.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

namespace {

constexpr qreal kStandardGroove = 4;
constexpr qreal kStandardInset = 2;
constexpr qreal kStandardKnob = 14;
// Opacity of the whole slider while the second press of a double click is held.
constexpr qreal kSecondPressAlpha = 0.8;

// The observers of the end of continuous tracking. Main thread only, like
// the sliders that post it.
struct TrackingObservers {
  struct Entry {
    std::uint64_t id;
    // Shared, so a snapshot keeps the function alive even when its entry is erased during the
    // call.
    std::shared_ptr<std::function<void(ResettableSliderWidget&)>> observer;
  };
  std::uint64_t nextId = 0;
  std::vector<Entry> entries;
};

TrackingObservers& trackingObservers() {
  static TrackingObservers observers;
  return observers;
}

}  // namespace

ObservationToken observeDidEndContinuousTracking(std::function<void(ResettableSliderWidget&)> observer) {
  auto& observers = trackingObservers();
  // Ids are not reused, so cancelling late or twice cannot remove another observer's entry.
  const std::uint64_t id = ++observers.nextId;
  observers.entries.push_back({id, std::make_shared<std::function<void(ResettableSliderWidget&)>>(std::move(observer))});
  return ObservationToken([id] {
    std::erase_if(trackingObservers().entries, [id](const TrackingObservers::Entry& e) { return e.id == id; });
  });
}

void postDidEndContinuousTracking(ResettableSliderWidget& slider) {
  // Observers may end their own or others' observation while being told.
  const std::vector<TrackingObservers::Entry> snapshot = trackingObservers().entries;
  for (const auto& entry : snapshot) {
    // Looked up afresh for each entry: an observer cancelled by an earlier one is skipped, and one
    // added meanwhile waits for the next post.
    const auto& live = trackingObservers().entries;
    if (std::any_of(live.begin(), live.end(), [&](const auto& e) { return e.id == entry.id; })) (*entry.observer)(slider);
  }
}

// MARK: - Standard cell

SliderCell::~SliderCell() = default;
ResettableSliderCell::~ResettableSliderCell() = default;

// Without a slider attached, a cell answers as one at 0 over the range 0…1.
double SliderCell::minValue() const { return controlView_ ? controlView_->minValue() : 0; }
double SliderCell::maxValue() const { return controlView_ ? controlView_->maxValue() : 1; }
double SliderCell::doubleValue() const { return controlView_ ? controlView_->doubleValue() : 0; }

// Position of x within the range, for example 0.75 for 0.5 in −1…1. It is not clamped here; the
// slider clamps its value beforehand.
double SliderCell::fraction(double x) const {
  const double span = maxValue() - minValue();
  // An empty range draws the knob at its minimum end.
  return span > 0 ? (x - minValue()) / span : 0;
}

// The groove, centred across the slider and inset at both ends: a 96 by 20 slider gives x 2, y 8,
// width 92, height 4.
QRectF SliderCell::barRect(bool) const {
  if (!controlView_) return {};
  const QRectF bounds = controlView_->rect();
  if (controlView_->isVertical())
    return {bounds.center().x() - kStandardGroove / 2, bounds.top() + kStandardInset, kStandardGroove,
            std::max<qreal>(0, bounds.height() - 2 * kStandardInset)};
  return {bounds.left() + kStandardInset, bounds.center().y() - kStandardGroove / 2,
          std::max<qreal>(0, bounds.width() - 2 * kStandardInset), kStandardGroove};
}

// The knob stays inside the bar's ends, so its travel is the bar's length less the knob: 92 − 14 =
// 78 in a 96 wide slider, which puts the middle value at x = 2 + 39 = 41. A vertical slider has
// its minimum at the bottom.
QRectF SliderCell::knobRect(bool flipped) const {
  const QRectF bar = barRect(flipped);
  const double t = fraction(doubleValue());
  const qreal k = kStandardKnob;
  if (controlView_ && controlView_->isVertical())
    return {bar.center().x() - k / 2, bar.bottom() - t * (bar.height() - k) - k, k, k};
  return {bar.left() + t * (bar.width() - k), bar.center().y() - k / 2, k, k};
}

void SliderCell::drawBar(QPainter& painter, const QRectF& rect, bool) const {
  const QPalette palette = controlView_ ? controlView_->palette() : QPalette();
  const qreal radius = std::min(rect.width(), rect.height()) / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette.color(QPalette::Mid));
  painter.drawRoundedRect(rect, radius, radius);
}

void SliderCell::drawKnob(QPainter& painter, const QRectF& knob) const {
  const QPalette palette = controlView_ ? controlView_->palette() : QPalette();
  painter.setPen(QPen(palette.color(QPalette::Dark), 1));
  painter.setBrush(palette.color(QPalette::Button));
  // The half-pixel inset keeps the 1 wide outline within the knob's rectangle.
  painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
}

// MARK: - Slider

ResettableSliderWidget::ResettableSliderWidget(double defaultValue, QWidget* parent)
    : QWidget(parent),
      defaultValue_(defaultValue),
      cell_(std::make_unique<SliderCell>()),
      clock_(dependency<ContinuousClockKey>()) {
  cell_->controlView_ = this;
  // Arrow keys would begin edits that never end, and the wheel belongs to
  // the panel that scrolls the sliders.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ResettableSliderWidget::~ResettableSliderWidget() = default;

// The default is kept as given, even outside the range, and the current value does not move. A
// reset goes through setDoubleValue, which clamps it.
void ResettableSliderWidget::setDefaultValue(double value) {
  defaultValue_ = value;
  if (auto* resettable = dynamic_cast<ResettableSliderCell*>(cell_.get())) resettable->setDefaultValue(value);
}

void ResettableSliderWidget::setMinValue(double value) {
  minValue_ = value;
  setDoubleValue(value_);
}

void ResettableSliderWidget::setMaxValue(double value) {
  maxValue_ = value;
  setDoubleValue(value_);
}

// Sets the value without calling the action, so a value coming from the binding is not reported
// back as a movement.
void ResettableSliderWidget::setDoubleValue(double value) {
  // The ends are set one at a time, so they may be crossed for a moment, and std::clamp requires
  // them in order. Going from 0…1 to 2…5, the new minimum 2 exceeds the old maximum 1 and a value
  // of 0.5 is left alone; setting the maximum 5 then clamps it to 2.
  if (minValue_ <= maxValue_) value = std::clamp(value, minValue_, maxValue_);
  if (value == value_) return;
  value_ = value;
  update();
}

void ResettableSliderWidget::setVertical(bool isVertical) {
  isVertical_ = isVertical;
  setSizePolicy(isVertical ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                isVertical ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  updateGeometry();
  update();
}

// A null cell brings back the standard one, so cell_ is never null and the other methods use it
// unchecked. The cell points back at the slider without owning it.
void ResettableSliderWidget::setCell(std::unique_ptr<SliderCell> cell) {
  if (!cell) cell = std::make_unique<SliderCell>();
  cell_->controlView_ = nullptr;
  cell_ = std::move(cell);
  cell_->controlView_ = this;
  updateGeometry();
  update();
}

QSize ResettableSliderWidget::sizeHint() const { return isVertical_ ? QSize(20, 96) : QSize(96, 20); }
QSize ResettableSliderWidget::minimumSizeHint() const { return isVertical_ ? QSize(20, 32) : QSize(32, 20); }

bool ResettableSliderWidget::isOnKnob(const QPointF& position) const { return cell_->knobRect(true).contains(position); }

// Comes from the clock dependency; only differences between two readings are used.
double ResettableSliderWidget::nowSeconds() const {
  return std::chrono::duration<double>(clock_->now().time_since_epoch()).count();
}

void ResettableSliderWidget::setAlphaValue(qreal alpha) {
  if (alphaValue_ == alpha) return;
  alphaValue_ = alpha;
  update();
}

// The inverse of the standard knobRect: in a 96 wide slider over −1…1, an origin at x = 41 gives
// (41 − 2) / 78 = 0.5 and so the value 0. Origins beyond the ends are clamped, and a bar with no
// room for travel gives the minimum.
double ResettableSliderWidget::valueForKnobOrigin(const QPointF& origin) const {
  const QRectF bar = cell_->barRect(true);
  const QRectF knob = cell_->knobRect(true);
  double t = 0;
  if (isVertical_) {
    const qreal span = bar.height() - knob.height();
    if (span > 0) t = (bar.bottom() - knob.height() - origin.y()) / span;
  } else {
    const qreal span = bar.width() - knob.width();
    if (span > 0) t = (origin.x() - bar.left()) / span;
  }
  return minValue_ + std::clamp(t, 0.0, 1.0) * (maxValue_ - minValue_);
}

void ResettableSliderWidget::moveKnob(const QPointF& pointer) {
  const double value = valueForKnobOrigin(pointer - grabOffset_);
  const double before = value_;
  setDoubleValue(value);
  // Compared after clamping, so dragging on past an end calls the action no further.
  if (value_ != before && action_) action_(*this);
}

// A press on the knob remembers where it was grabbed, so the press alone moves nothing. A press
// elsewhere centres the knob under the pointer at once; the offset must be set first, since
// moveKnob subtracts it.
void ResettableSliderWidget::trackMouseDown(const QPointF& position) {
  isTracking_ = true;
  const QRectF knob = cell_->knobRect(true);
  if (knob.contains(position)) {
    grabOffset_ = position - knob.topLeft();
  } else {
    grabOffset_ = QPointF(knob.width() / 2, knob.height() / 2);
    moveKnob(position);
  }
}

void ResettableSliderWidget::trackMouseUp() {
  // Clearing the flag while reading it posts the end once per tracked press. The second press of a
  // double click is not tracked and posts nothing here.
  if (!std::exchange(isTracking_, false)) return;
  postDidEndContinuousTracking(*this);
}

void ResettableSliderWidget::mouseDown(QMouseEvent* event) {
  const double now = nowSeconds();
  const QPointF position = event->position();
  // Off the knob, or with the value already at the default, there is nothing to reset, so the
  // press is a plain drag and forgets any earlier click.
  if (!isOnKnob(position) || value_ == defaultValue_) {
    trackMouseDown(position);
    clickState_.reset();
    return;
  }
  if (!clickState_) {
    trackMouseDown(position);
    clickState_ = FirstClickOnKnob{now};
    return;
  }
  if (const auto* first = std::get_if<FirstClickOnKnob>(&*clickState_)) {
    // Measured from press to press: with an interval of 0.4 s, presses at 10.0 and 10.3 make a
    // pair, while one at 10.5 counts as a new first click.
    const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    if (now - first->time <= interval) {
      // The second press of a double click: nothing is tracked, so the knob
      // stays where the first press left it.
      clickState_ = SecondClickOnKnob{};
      setAlphaValue(kSecondPressAlpha);
      return;
    }
    clickState_ = FirstClickOnKnob{now};
    trackMouseDown(position);
    return;
  }
  // A state past the first click begins a new sequence with this press.
  trackMouseDown(position);
  clickState_ = FirstClickOnKnob{now};
}

void ResettableSliderWidget::mouseUp(QMouseEvent* event) {
  // Tested before the end is posted, because observers may change the value and so move the knob
  // away from the pointer.
  const bool onKnob = isOnKnob(event->position());
  setAlphaValue(1);
  trackMouseUp();
  if (!onKnob) {
    clickState_.reset();
    return;
  }
  // After a first click the state is kept, since the next press needs its time.
  if (!clickState_ || !std::holds_alternative<SecondClickOnKnob>(*clickState_)) return;
  clickState_ = DidPerformDoubleClick{};
  setDoubleValue(defaultValue_);
  // Called without checking for a change, unlike in moveKnob, and before the end is posted, so the
  // action has delivered the default by the time observers hear of it.
  if (action_) action_(*this);
  postDidEndContinuousTracking(*this);
}

bool ResettableSliderWidget::event(QEvent* event) {
  // Hidden or disabled, or its window blocked by a modal one, while the
  // button is down, the slider hears no release: the press ends here.
  switch (event->type()) {
    case QEvent::Hide:
    case QEvent::WindowBlocked: abandonPress(); break;
    case QEvent::EnabledChange:
      if (!isEnabled()) abandonPress();
      break;
    default: break;
  }
  return QWidget::event(event);
}

void ResettableSliderWidget::abandonPress() {
  // A held second press is not tracked, so it is checked separately; otherwise the slider would
  // stay dimmed.
  const bool secondPressHeld = clickState_ && std::holds_alternative<SecondClickOnKnob>(*clickState_);
  if (!isTracking_ && !secondPressHeld) return;
  // As a release off the knob would: full opacity, no reset, no sequence.
  setAlphaValue(1);
  clickState_.reset();
  // Cleared now rather than in the delayed call, so a release that still arrives cannot post a
  // second end.
  if (!std::exchange(isTracking_, false)) return;
  // Told from the event loop: a hide also comes from a window being
  // destroyed around the slider, whose parts the observers may reach. A
  // slider destroyed meanwhile tells nothing.
  QTimer::singleShot(0, this, [this] { postDidEndContinuousTracking(*this); });
}

void ResettableSliderWidget::paintEvent(QPaintEvent*) {
  auto paintCell = [this](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    cell_->drawBar(painter, cell_->barRect(true), true);
    painter.save();
    cell_->drawKnob(painter, cell_->knobRect(true));
    painter.restore();
  };
  QPainter painter(this);
  if (alphaValue_ >= 1) {
    paintCell(painter);
    return;
  }
  // The alpha applies to the slider as a whole, as one layer: bar and knob
  // are composed first, so the bar does not show through the knob.
  const qreal scale = devicePixelRatioF();
  // Sized in device pixels, for example 144 by 30 for a 96 by 20 slider at scale 1.5. The ratio
  // set on the layer lets the cell draw in the same coordinates as on the widget.
  QImage layer((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(scale);
  layer.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the layer is drawn.
    QPainter layerPainter(&layer);
    paintCell(layerPainter);
  }
  painter.setOpacity(alphaValue_);
  painter.drawImage(QPointF(0, 0), layer);
}

void ResettableSliderWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  mouseDown(event);
}

// Qt reports the second press of a quick pair as a double click: to the
// slider it is a press like any other, and the click state decides.
void ResettableSliderWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ResettableSliderWidget::mouseMoveEvent(QMouseEvent* event) {
  // During the second press of a double click nothing is tracked, so moving the pointer leaves the
  // knob in place.
  if (!isTracking_) return QWidget::mouseMoveEvent(event);
  event->accept();
  moveKnob(event->position());
}

void ResettableSliderWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  event->accept();
  mouseUp(event);
}

// An ignored wheel event is passed on by Qt to the parent widget.
void ResettableSliderWidget::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace pelora
