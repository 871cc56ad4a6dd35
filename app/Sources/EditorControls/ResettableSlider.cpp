/*
 * Wraps the throttled slider in a margin-free row and dims it while it is disabled. The
 * constructor hands the binding down to the inner slider, and after that only the enabled state is
 * handled here, with changeEvent leading to applyOpacity.
 */
#include "EditorControls/ResettableSlider.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace pelora {

ResettableSlider::ResettableSlider(ControlBinding<double> value, double defaultValue, ClosedRange range,
                                   QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Read the value in its own statement: the binding is moved away in the next one.
  auto model = ResettableSliderThrottledModel::make(value.get());
  // The slider stays as the bridge makes it.
  throttled_ = new ResettableSliderRepresentableThrottled<ResettableSliderWidget>(std::move(value), std::move(model),
                                                                             defaultValue, range);
  layout->addWidget(throttled_);
  applyOpacity();
}

qreal ResettableSlider::opacity() const { return effect_ ? effect_->opacity() : 1.0; }

void ResettableSlider::changeEvent(QEvent* event) {
  // Qt also sends this when an ancestor is enabled or disabled.
  if (event->type() == QEvent::EnabledChange) applyOpacity();
  QWidget::changeEvent(event);
}

void ResettableSlider::applyOpacity() {
  if (isEnabled()) {
    // No effect at all when enabled: an opacity effect renders offscreen.
    setGraphicsEffect(nullptr);
    // The widget owns its effect and has just deleted it, so the pointer must not survive.
    effect_ = nullptr;
    return;
  }
  if (!effect_) {
    effect_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect_);
  }
  effect_->setOpacity(disabledOpacity);
}

}  // namespace pelora
