/*
 * Paints the editor panel's keys and the header texts beside them. A key works out its colours
 * while painting, from its active, hover and enabled flags, so a change of the active flag just
 * stores it and asks for a repaint. A header label instead keeps the colour drawn now and writes
 * it into its palette, at once or step by step from an animation. That animation takes its easing
 * and its length from the two read-out spring functions, which must use the same constants.
 */
#include "PhotoEditorFeatureViews/Chiclets.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "PeloraStyles/Palette.h"

namespace pelora {

namespace {

// The faces of enabled keys, made once.
const QColor& inactiveFace() {
  static const QColor color = Color::white(0.60);
  return color;
}
const QColor& inactiveHoverFace() {
  static const QColor color = Color::white(0.65);
  return color;
}
const QColor& activeFace() {
  static const QColor color = SRGBColor{0.82, 0.81, 0.74, 1}.qColor();
  return color;
}
const QColor& activeHoverFace() {
  static const QColor color = SRGBColor{0.87, 0.86, 0.81, 1}.qColor();
  return color;
}

constexpr qreal kCornerRadius = 3;

}  // namespace

QColor chicletHeaderForeground(bool isActive, bool isEnabled) {
  return isActive && isEnabled ? Color::gray90() : Color::gray55();
}

QColor chicletMaterialForeground(bool isActive, bool isEnabled) {
  if (!isEnabled) return Color::gray18();
  return isActive ? Color::gray08() : Color::gray23();
}

QColor chicletMaterialBackground(bool isActive, bool isHover, bool isEnabled) {
  if (!isEnabled) return Color::gray32();
  if (isActive) return isHover ? activeHoverFace() : activeFace();
  return isHover ? inactiveHoverFace() : inactiveFace();
}

QFont chicletFont(qreal pixelSize, QFont::Weight weight) { return systemFont(pixelSize, weight); }

// Turns progress into seconds on the spring: 0.5 is evaluated at half the settling time. At 1 the
// result is pinned to exactly 1, so an animation ends on its end value and not merely near it.
qreal readoutSpring(qreal progress) {
  static const SpringEasing spring{0.5, 0.85};
  if (progress >= 1) return 1;
  return spring.value(progress * spring.settlingSeconds());
}

// The settling time of the same spring as in `readoutSpring`, cut to whole milliseconds. With
// other constants here the curve would play too fast or too slow.
int readoutSpringMilliseconds() {
  static const int ms = int(SpringEasing{0.5, 0.85}.settlingSeconds() * 1000);
  return ms;
}

// --- Keys

ChicletButton::ChicletButton(QSize size, qreal nudge, CornerRadii corners, QWidget* parent)
    : HoverButton(parent), size_(size), nudge_(nudge), corners_(corners), spring_(this) {
  setFixedSize(size_);
  setFont(chicletFont(13, QFont::Medium));
  setFocusPolicy(Qt::NoFocus);
}

void ChicletButton::setActive(bool isActive) {
  if (isActive_ == isActive) return;
  isActive_ = isActive;
  update();
}

void ChicletButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The face keeps its size and moves; the widget clips the point it leaves.
  painter.translate(0, pressOffset());
  // The painter has already moved, so the rectangle stays at the origin. A fully pressed top
  // balance key has offset -1, so its 22-high face covers -1 to 21.
  const QRectF face(QPointF(0, 0), QSizeF(size_));
  painter.fillPath(continuousRoundedRect(face, corners_), faceColor());
  painter.setFont(font());
  painter.setPen(labelColor());
  painter.drawText(face, Qt::AlignCenter, text());
}

LookChicletButton::LookChicletButton(const QString& text, QWidget* parent)
    : ChicletButton(QSize(22, 22), 1, CornerRadii{kCornerRadius, kCornerRadius, kCornerRadius, kCornerRadius},
                    parent) {
  setText(text);
}

BalanceChicletButton::BalanceChicletButton(Position position, const QString& text, QWidget* parent)
    : ChicletButton(position == Position::top ? QSize(30, 22) : QSize(30, 23), position == Position::top ? -1 : 1,
                    position == Position::top ? CornerRadii{kCornerRadius, kCornerRadius, 0, 0}
                                              : CornerRadii{0, 0, kCornerRadius, kCornerRadius},
                    parent),
      position_(position) {
  setText(text);
}

// --- Texts

ChicletHeaderLabel::ChicletHeaderLabel(const QString& text, qreal pixelSize, bool animated, QWidget* parent)
    : QLabel(text, parent), animated_(animated) {
  setFont(chicletFont(pixelSize));
  setTextFormat(Qt::PlainText);
  if (animated_) {
    animation_ = new QVariantAnimation(this);
    QEasingCurve curve;
    curve.setCustomType(readoutSpring);
    animation_->setEasingCurve(curve);
    animation_->setDuration(readoutSpringMilliseconds());
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { paintWith(value.value<QColor>()); });
  }
  // Gives `shown_` its first colour, from which `follow()` later starts its animation.
  paintWith(chicletHeaderForeground(false, isEnabled()));
}

void ChicletHeaderLabel::setActive(bool isActive) {
  if (isActive_ == isActive) return;
  isActive_ = isActive;
  follow();
}

void ChicletHeaderLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Disabling a parent arrives here too. `paintWith` sets the palette, which comes back as another
  // event type and must not lead to `follow()` again.
  if (event->type() == QEvent::EnabledChange) follow();
}

void ChicletHeaderLabel::follow() {
  const QColor target = chicletHeaderForeground(isActive_, isEnabled());
  if (!animation_ || !animationsEnabled()) {
    // A further tick of a running animation would overwrite the colour set next.
    if (animation_) animation_->stop();
    paintWith(target);
    return;
  }
  // Equal colours alone don't mean rest: just after a start towards gray90, `shown_` can still be
  // gray55, and a switch back to gray55 must end that run.
  if (target == shown_ && animation_->state() != QAbstractAnimation::Running) return;
  // `start()` does nothing on a running animation, hence the stop. Starting from `shown_` avoids a
  // jump when a change comes midway.
  animation_->stop();
  animation_->setStartValue(shown_);
  animation_->setEndValue(target);
  animation_->start();
}

void ChicletHeaderLabel::paintWith(const QColor& color) {
  shown_ = color;
  QPalette palette = this->palette();
  // The disabled group gets the colour too, as the enabled state is already counted in it.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::WindowText, color);
  setPalette(palette);
}

}  // namespace pelora
