// The keycap-like keys of the photo editor panel ("chiclets") on the dark
// editor surface: square look keys and the halves of the stacked balance
// pairs, with the colours of their faces, labels and the texts around them.
// A key shows whether it is active (the photo's look, or a value on that
// key's side of its default), hovered and enabled; a press nudges it by one
// point on the press spring, at once when UI effects are off.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>

#include "PeloraStyles/Drawing.h"

class QVariantAnimation;

namespace pelora {

// Headings, short names and read-outs beside the keys: gray90 only when
// active and enabled, else gray55.
QColor chicletHeaderForeground(bool isActive, bool isEnabled);
// A key's label: gray08 active, gray23 inactive, gray18 disabled.
QColor chicletMaterialForeground(bool isActive, bool isEnabled);
// A key's face: gray32 disabled whatever else; white 0.60 (0.65 hovered)
// inactive; (0.82, 0.81, 0.74) active, (0.87, 0.86, 0.81) hovered.
QColor chicletMaterialBackground(bool isActive, bool isHover, bool isEnabled);

// The text font of the panel's keys and texts at a pixel size. The
// application font's digits all have one width, so read-outs keep still as
// their digits change.
QFont chicletFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// A key: its text in 13-px medium on its face; never takes keyboard focus.
// The press offset follows the pressed flag on the press spring.
class ChicletButton : public HoverButton {
 public:
  bool isActive() const { return isActive_; }
  void setActive(bool isActive);
  // Where the face is drawn now, in points from its place at rest: 0 at rest,
  // the full nudge while pressed (negative is up).
  qreal pressOffset() const { return nudge_ * spring_.value(); }
  // Runs `action` on every click, repeats of a held key included.
  void onClick(std::function<void()> action) { setAction(std::move(action)); }
  QColor faceColor() const { return chicletMaterialBackground(isActive_, isHover(), isEnabled()); }
  QColor labelColor() const { return chicletMaterialForeground(isActive_, isEnabled()); }
  QSize sizeHint() const override { return size_; }
  QSize minimumSizeHint() const override { return size_; }

 protected:
  ChicletButton(QSize size, qreal nudge, CornerRadii corners, QWidget* parent);
  void paintEvent(QPaintEvent*) override;

 private:
  QSize size_;
  qreal nudge_;
  CornerRadii corners_;
  bool isActive_ = false;
  PressSpring spring_;
};

// A 22×22 key with all corners rounded (radius 3); a press moves it 1 down.
class LookChicletButton : public ChicletButton {
 public:
  explicit LookChicletButton(const QString& text, QWidget* parent = nullptr);
};

// One half of a stacked pair, 30 wide: the top key 22 high with its upper
// corners rounded, the bottom key 23 high with its lower corners rounded, so
// the two read as one split keycap 1 apart. A press moves each away from
// the gap: the top key up, the bottom key down.
class BalanceChicletButton : public ChicletButton {
 public:
  enum class Position { top, bottom };
  BalanceChicletButton(Position position, const QString& text, QWidget* parent = nullptr);
  Position position() const { return position_; }

 private:
  Position position_;
};

// A text in the header colour of the keys it belongs to, which follows its
// active flag and whether it is enabled. With `animated`, a change of colour
// moves on a spring of 0.5 s (damping 0.85), at once without UI effects.
class ChicletHeaderLabel : public QLabel {
 public:
  ChicletHeaderLabel(const QString& text, qreal pixelSize, bool animated, QWidget* parent = nullptr);
  bool isActive() const { return isActive_; }
  void setActive(bool isActive);
  // The colour drawn now.
  QColor color() const { return shown_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void follow();
  void paintWith(const QColor& color);

  bool isActive_ = false;
  bool animated_;
  QColor shown_;
  QVariantAnimation* animation_ = nullptr;
};

// The spring of the panel's texts: response 0.5 s, damping 0.85, as an
// easing of progress 0..1 over `readoutSpringMilliseconds`.
qreal readoutSpring(qreal progress);
int readoutSpringMilliseconds();

}  // namespace pelora
