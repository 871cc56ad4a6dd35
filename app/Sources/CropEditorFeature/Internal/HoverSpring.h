// The grow and shrink of a handle under the pointer: a spring (response 0.25 s, damping fraction 0.85) that moves a
// value from 0 (at rest) to 1 (hovered) and back, starting from wherever it is when
// the pointer comes or goes, and repaints its widget on every frame.
#pragma once

#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace pelora {

// The spring's step response after `seconds`: 0 at 0, about 1 once settled,
// overshooting by well under 1 %:
//   x(t) = 1 − e^(−ζ ω t) (cos(ω_d t) + ζ / √(1 − ζ²) · sin(ω_d t)),
//   ω = 2π / 0.25 s, ζ = 0.85, ω_d = ω √(1 − ζ²).
double hoverSpringStep(double seconds);
// How long one change runs; the spring is within 0.1 % of rest by then.
constexpr int kHoverSpringMilliseconds = 400;

class HoverSpring {
 public:
  explicit HoverSpring(QWidget* owner);

  // Springs towards 1 (hovered) or 0; nothing when already heading there.
  void setHovered(bool hovered);
  bool isHovered() const { return hovered_; }
  // Between 0 and 1 (a little past it while overshooting).
  double value() const;
  // `from + (to − from) · value()`.
  double interpolate(double from, double to) const { return from + (to - from) * value(); }

  // The running change, for tests that step it.
  QVariantAnimation& animation() { return animation_; }

 private:
  QVariantAnimation animation_;
  bool hovered_ = false;
};

}  // namespace pelora
