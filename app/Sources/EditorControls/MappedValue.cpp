/*
 * Converts between a stored value and a −1…1 scale for a content widget, and offers a slider as
 * ready-made content. The content reads and writes through configuration_ from construction on,
 * while this code writes the caller's mirror only from the first show onwards. The slider works in
 * whole positions: a move goes from position to view value to real value, and a change of the real
 * value comes back with the slider's signals blocked.
 */
#include "EditorControls/MappedValue.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace pelora {

namespace {

QBoxLayout* bareLayout(QBoxLayout::Direction direction, QWidget* widget) {
  auto* layout = new QBoxLayout(direction, widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

MappedValue::MappedValue(ControlBinding<double> realValue, ControlBinding<double> viewValue,
                         ValueMapping realToView, ValueMapping viewToReal, const Content& content, QWidget* parent)
    : QWidget(parent),
      realValue_(std::move(realValue)),
      viewValue_(std::move(viewValue)),
      realToView_(std::move(realToView)) {
  // The parameter realValue has been moved from by now, so the copy comes from the member. The
  // lambdas hold this copy and not the widget, so a copied configuration works on its own.
  const ControlBinding<double> real = realValue_;
  configuration_.value = {
      [real, toView = realToView_] { return toView(real.get()); },
      [real, toReal = std::move(viewToReal)](double position) { real.set(toReal(position)); },
      real.observe,
  };
  configuration_.range = viewRange;
  content_ = content(configuration_);
  bareLayout(QBoxLayout::TopToBottom, this)->addWidget(content_);
}

bool MappedValue::event(QEvent* event) {
  if (event->type() == QEvent::Show && !hasBeenShown_) {
    // The mirror is set when first shown, even if the real value never
    // changes, then after every observed change.
    hasBeenShown_ = true;
    observation_ = realValue_.observeChanges([this] { updateViewValue(); });
    updateViewValue();
  }
  return QWidget::event(event);
}

void MappedValue::updateViewValue() { viewValue_.set(realToView_(realValue_.get())); }

// Values outside the scale stop at its ends: 1.3 becomes 10000, while 0.25 becomes 2500. Rounding
// makes position(viewValue(p)) give p back for positions on the scale.
int MappedValueSlider::position(double viewValue) {
  const double clamped = std::clamp(viewValue, MappedValue::viewRange.lowerBound, MappedValue::viewRange.upperBound);
  return int(std::lround(clamped * (steps / 2)));
}

double MappedValueSlider::viewValue(int position) { return double(position) / (steps / 2); }

MappedValueSlider::MappedValueSlider(ControlBinding<double> realValue, ControlBinding<double> viewValue,
                                     ValueMapping realToView, ValueMapping viewToReal,
                                     const std::function<QWidget*()>& label, std::function<void(bool)> onEditingChanged,
                                     QWidget* parent)
    : QWidget(parent) {
  auto* layout = bareLayout(QBoxLayout::LeftToRight, this);
  if (label) {
    label_ = label();
    if (label_) {
      layout->addWidget(label_);
      layout->setSpacing(6);
    }
  }
  // The factory runs inside this constructor call, before mapped_ is assigned, so it may use
  // label_, set above, but not mapped_.
  mapped_ = new MappedValue(
      std::move(realValue), std::move(viewValue), std::move(realToView), std::move(viewToReal),
      [this, onEditingChanged = std::move(onEditingChanged)](const MappedValue::Configuration& configuration) {
        slider_ = new QSlider(Qt::Horizontal);
        // The range comes before the value: a new QSlider spans 0 to 99 and would cut a negative
        // position to 0.
        slider_->setRange(position(configuration.range.lowerBound), position(configuration.range.upperBound));
        slider_->setValue(position(configuration.get()));
        if (auto* text = qobject_cast<QLabel*>(label_)) slider_->setAccessibleName(text->text());
        const ControlBinding<double> value = configuration.value;
        // Positions are compared, not values: a stored 0.12344 sits at position 1234 and is not
        // rounded to 0.1234 when the slider reports that same position.
        QObject::connect(slider_, &QSlider::valueChanged, slider_, [this, value](int newPosition) {
          // Only the user's moves write; positions set from the value do not.
          if (position(value.get()) != newPosition) value.set(MappedValueSlider::viewValue(newPosition));
        });
        if (onEditingChanged) {
          QObject::connect(slider_, &QSlider::sliderPressed, slider_, [onEditingChanged] { onEditingChanged(true); });
          QObject::connect(slider_, &QSlider::sliderReleased, slider_,
                           [onEditingChanged] { onEditingChanged(false); });
        }
        observation_ = value.observeChanges([this, value] {
          const QSignalBlocker blocker(slider_);
          slider_->setValue(position(value.get()));
        });
        return slider_;
      });
  layout->addWidget(mapped_, 1);
}

}  // namespace pelora
