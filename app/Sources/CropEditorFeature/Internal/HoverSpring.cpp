/*
 * Drives one number between rest and hover with a Qt animation whose easing curve is the spring's
 * step response. setHovered restarts the animation from the current value towards the new end, and
 * each value change asks the owner widget to repaint.
 */
#include "CropEditorFeature/Internal/HoverSpring.h"

#include <cmath>
#include <numbers>

#include <QWidget>

namespace pelora {

namespace {

constexpr double kResponse = 0.25;
constexpr double kDamping = 0.85;

// The easing of one change: the step response over the change's duration,
// ending exactly at 1.
qreal springEasing(qreal progress) {
  // The response at 0.4 s is only close to 1, so the last step is pinned to land on the end value.
  // Earlier, progress 0.5 reads the spring at 0.2 s.
  if (progress >= 1) return 1;
  return hoverSpringStep(progress * kHoverSpringMilliseconds / 1000.0);
}

}  // namespace

double hoverSpringStep(double seconds) {
  if (seconds <= 0) return 0;
  const double omega = 2 * std::numbers::pi / kResponse;
  const double root = std::sqrt(1 - kDamping * kDamping);
  const double damped = omega * root;
  return 1 - std::exp(-kDamping * omega * seconds) *
                 (std::cos(damped * seconds) + kDamping / root * std::sin(damped * seconds));
}

HoverSpring::HoverSpring(QWidget* owner) {
  animation_.setDuration(kHoverSpringMilliseconds);
  QEasingCurve curve;
  curve.setCustomType(&springEasing);
  animation_.setEasingCurve(curve);
  animation_.setStartValue(0.0);
  animation_.setEndValue(0.0);
  QObject::connect(&animation_, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
}

double HoverSpring::value() const {
  // Covers a spring that has not run yet, which rests at its end value.
  if (animation_.state() == QAbstractAnimation::Stopped && animation_.currentTime() == 0)
    return animation_.endValue().toDouble();
  return animation_.currentValue().toDouble();
}

void HoverSpring::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  // Must be read before the start value is replaced: a pointer leaving at 0.6 shrinks from 0.6,
  // without a jump to 1.
  const double from = value();
  animation_.stop();
  animation_.setStartValue(from);
  animation_.setEndValue(hovered ? 1.0 : 0.0);
  animation_.setCurrentTime(0);
  animation_.start();
}

}  // namespace pelora
