// The chiclet buttons floated over photos, each a button painting its
// style's layers: the 32×30 chiclet in its tinted, primary and secondary
// looks, the toolbar cell, the confirming and cancelling text buttons, the
// bare icon button and the mode button. Hover changes at once; presses of the
// chiclet, toolbar and text buttons move on the press spring.
#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <optional>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

enum class ChicletButtonStyle { tinted, primary, secondary };
inline constexpr std::array<ChicletButtonStyle, 3> kAllChicletButtonStyles = {
    ChicletButtonStyle::tinted, ChicletButtonStyle::primary, ChicletButtonStyle::secondary};

// The plate of a chiclet button: accentGreen (bright hovered), gray85 (gray90
// hovered) or gray74 (gray67 hovered).
QColor ChicletButtonBackgroundStyle(ChicletButtonStyle style, bool isHover);
// The label of every chiclet button: gray08.
QColor ChicletButtonForegroundStyle(ChicletButtonStyle style);

// What a chiclet button shows: a text, one of the kit's symbols, or an
// image (drawn in the label's colour, as a template).
struct ChicletLabel {
  QString text;
  std::optional<Symbol> symbol;
  QIcon icon;

  ChicletLabel() = default;
  ChicletLabel(QString t) : text(std::move(t)) {}  // NOLINT: implicit by design
  ChicletLabel(const char* t) : text(QString::fromUtf8(t)) {}  // NOLINT
  ChicletLabel(Symbol s) : symbol(s) {}  // NOLINT
  ChicletLabel(QIcon i) : icon(std::move(i)) {}  // NOLINT

  QSizeF size(const QFont& font) const;
  void paint(QPainter& painter, const QRectF& box, const QFont& font, const QColor& color) const;
};

// The look of a chiclet button, painted into a frame of `width` × 30: the
// plate (radius 6) inset by `pressInset`, the gray74 inner border for
// primary, the label in 14-px semibold gray08; dimmed to 0.4 as a whole when
// disabled.
struct ChicletToolsButtonStylePrimitive {
  ChicletButtonStyle style = ChicletButtonStyle::primary;
  qreal pressInset = 0;  // 0 at rest, 0.5 when pressed
  qreal width = 32;
  ChicletLabel label;
  bool isHover = false;
  bool isEnabled = true;

  void paint(QPainter& painter, const QPointF& origin) const;
};

// A 32×30 chiclet button; ChicletToolsButton is the primary one.
class ChicletToolsButton : public HoverButton {
 public:
  ChicletToolsButton(std::function<void()> action, ChicletLabel label, QWidget* parent = nullptr);
  ChicletButtonStyle style() const { return style_; }
  const ChicletLabel& label() const { return label_; }
  void setLabel(ChicletLabel label);
  // The plate's inset now (moves with the press spring).
  qreal pressInset() const { return 0.5 * spring_.value(); }
  QSize sizeHint() const override { return {32, 30}; }
  PressSpring& pressSpring() { return spring_; }

 protected:
  ChicletToolsButton(ChicletButtonStyle style, std::function<void()> action, ChicletLabel label, QWidget* parent);
  void paintEvent(QPaintEvent*) override;

 private:
  ChicletButtonStyle style_;
  ChicletLabel label_;
  PressSpring spring_;
};

class ChicletToolsResetButton : public ChicletToolsButton {
 public:
  explicit ChicletToolsResetButton(std::function<void()> action, QWidget* parent = nullptr);
};
class ChicletToolsCancelButton : public ChicletToolsButton {
 public:
  explicit ChicletToolsCancelButton(std::function<void()> action, QWidget* parent = nullptr);
};
class ChicletToolsConfirmButton : public ChicletToolsButton {
 public:
  explicit ChicletToolsConfirmButton(std::function<void()> action, QWidget* parent = nullptr);
};

// The confirming and cancelling text buttons: the text in 12-px medium, 10
// pixels of padding each side, 30 high, on a radius-6 plate; scaled to 0.98
// while pressed. Disabled: 0.4 (confirm) or 0.5 (cancel) as a whole.
class ChicletTextButton : public HoverButton {
 public:
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  qreal pressScale() const { return 1 - 0.02 * spring_.value(); }
  PressSpring& pressSpring() { return spring_; }

 protected:
  ChicletTextButton(std::function<void()> action, const QString& text, QWidget* parent);
  virtual QColor foreground(bool isHover) const = 0;
  virtual QColor background(bool isHover) const = 0;
  virtual qreal disabledOpacity() const = 0;
  void paintEvent(QPaintEvent*) override;

 private:
  PressSpring spring_;
};

class ChicletToolsTextConfirmationButton : public ChicletTextButton {
 public:
  ChicletToolsTextConfirmationButton(std::function<void()> action, const QString& text, QWidget* parent = nullptr);
  // White 0.95 (1.0 hovered) on gray32 (white 0.28 hovered).
  static QColor ForegroundStyle(bool isHover);
  static QColor BackgroundStyle(bool isHover);

 protected:
  QColor foreground(bool isHover) const override { return ForegroundStyle(isHover); }
  QColor background(bool isHover) const override { return BackgroundStyle(isHover); }
  qreal disabledOpacity() const override { return 0.4; }
};

class ChicletToolsTextCancellationButton : public ChicletTextButton {
 public:
  ChicletToolsTextCancellationButton(std::function<void()> action, const QString& text, QWidget* parent = nullptr);
  // Gray08 (black hovered) on gray74 (white 0.72 hovered).
  static QColor ForegroundStyle(bool isHover);
  static QColor BackgroundStyle(bool isHover);

 protected:
  QColor foreground(bool isHover) const override { return ForegroundStyle(isHover); }
  QColor background(bool isHover) const override { return BackgroundStyle(isHover); }
  qreal disabledOpacity() const override { return 0.5; }
};

// A borderless icon button 31 wide, the label in 14-px semibold in the
// surroundings' primary level; disabled it shows at 0.5, or 1 while hovered.
// Clicks and hover count over the whole frame; a press scales it to 0.95 at once.
class ChicletToolsBareButton : public HoverButton {
 public:
  ChicletToolsBareButton(std::function<void()> action, ChicletLabel label, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  qreal opacity() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ChicletLabel label_;
};

// One segment of a mode box, 34 wide, its monochrome label in the canvas
// foreground levels. Opacity 1 when enabled and active or hovered, 0.5
// otherwise, times 0.4 when disabled (0.2). A press scales it to 0.95 at once.
class ChicletToolsModeButton : public HoverButton {
 public:
  ChicletToolsModeButton(bool isActive, std::function<void()> action, ChicletLabel label, QWidget* parent = nullptr);
  bool isActive() const { return isActive_; }
  void setActive(bool isActive);
  QSize sizeHint() const override;
  qreal opacity() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool isActive_;
  ChicletLabel label_;
};

// Paints `draw` as one layer (a compositing group) at `opacity`, so parts
// that overlap do not show through one another.
void paintGroup(QPainter& painter, const QRectF& bounds, qreal opacity, const std::function<void(QPainter&)>& draw);

}  // namespace pelora
