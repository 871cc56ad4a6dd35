// The primary buttons of the kit: the bright green call-to-action buttons
// (bordered or solid, with an optional trailing icon or shortcut caption),
// the full-width solid bright button, and the primary action button of
// panels and dialogs (filled or bordered, chosen by the environment).
//
// Shortcut captions name modifiers with the words menus print on Linux: Ctrl
// plays Command, Alt Option, Meta Control.
#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

// A caption of a shortcut: modifier words in one font, then the key (a text
// or a symbol) in another, `spacing` apart.
struct ShortcutCaption {
  QString modifiers;  // "Ctrl+Shift+", or empty
  QString key;
  std::optional<Symbol> keySymbol;
  QFont modifierFont, keyFont;
  qreal spacing = 0;
  bool baselineAligned = true;  // else centred

  QSizeF size() const;
  void paint(QPainter& painter, const QRectF& box, const QColor& color) const;
};

enum class PrimaryBrightStyle { bordered, solid };

// The caption of a bright button: "Ctrl" for command, then "Shift", in 11 px;
// the key text verbatim in 12-px medium, 3 apart on one baseline. Other
// modifiers are not shown.
ShortcutCaption primaryBrightShortcutCaption(const QString& shortcut, Qt::KeyboardModifiers modifiers);

class PrimaryBrightShortcut : public QWidget {
 public:
  PrimaryBrightShortcut(QString shortcut, Qt::KeyboardModifiers modifiers, QWidget* parent = nullptr);
  const ShortcutCaption& caption() const { return caption_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ShortcutCaption caption_;
};

struct PrimaryBrightButtonStyle {
  struct ShortcutIcon {
    QString shortcut;
    Qt::KeyboardModifiers modifiers;
  };
  using Icon = std::variant<std::monostate, QString /* system symbol name */, ShortcutIcon>;

  PrimaryBrightStyle style = PrimaryBrightStyle::bordered;
  double minWidth = 100;
  std::optional<double> maxWidth;  // absent: the button hugs its content
  Icon icon;

  static PrimaryBrightButtonStyle bordered() { return {PrimaryBrightStyle::bordered, 100, std::nullopt, {}}; }
  static PrimaryBrightButtonStyle solid() { return {PrimaryBrightStyle::solid, 100, std::nullopt, {}}; }
  bool hasIcon() const { return icon.index() != 0; }
};

// A bright button: the label (centred without an icon, leading with one) in
// 12 px, medium for solid; padding 10 by 7; at least minWidth wide and at
// most maxWidth; green outline 2/3 px on scale > 1 and 1 px otherwise, or a
// green fill (0.55 disabled, 0.7 more while pressed). A bordered button draws
// at 0.7 while pressed and 0.55 when disabled, as a whole.
class PrimaryBrightButton : public HoverButton {
 public:
  PrimaryBrightButton(const QString& title, PrimaryBrightButtonStyle style, std::function<void()> action,
                      QWidget* parent = nullptr);
  const PrimaryBrightButtonStyle& buttonStyle() const { return style_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Where the label is drawn.
  QRectF labelRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont labelFont() const;
  QSizeF iconSize() const;
  void paintIcon(QPainter& painter, const QRectF& box, const QColor& color) const;

  PrimaryBrightButtonStyle style_;
  std::optional<ShortcutCaption> caption_;
};

// The full-width solid bright button: 12-px semibold gray08 on green,
// padding 10 by 9; the fill at 0.4 when disabled and 0.7 more while pressed.
class PrimaryBrightSolidButton : public HoverButton {
 public:
  PrimaryBrightSolidButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The caption of a primary action button: "Shift" when shift is held, then
// "Ctrl" for command, in 11 px; the key in 12-px medium upper case, or the
// return symbol in 11-px medium; 2 apart, centred. Alt and Meta never show.
ShortcutCaption primaryActionShortcutCaption(const QKeySequence& shortcut);

class PrimaryActionButtonShortcut : public QWidget {
 public:
  explicit PrimaryActionButtonShortcut(const QKeySequence& shortcut, QWidget* parent = nullptr);
  const ShortcutCaption& caption() const { return caption_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ShortcutCaption caption_;
};

// The main action of a panel: the title at the leading end in 12 px, the
// shortcut hint at the trailing end (0.5 when disabled); at least 30 high and
// as wide as offered. Filled: gray08 on gray85 (gray90 hovered, gray32
// disabled; 0.8 while pressed). Bordered: the primary level (secondary when
// disabled) in a one-device-pixel outline of that gray over a faint white
// wash. The shortcut is only shown: binding it is the caller's matter.
class PrimaryActionButton : public HoverButton {
 public:
  PrimaryActionButton(const QString& title, std::optional<QKeySequence> shortcut, std::function<void()> action,
                      QWidget* parent = nullptr);
  const std::optional<ShortcutCaption>& hint() const { return hint_; }
  qreal hintOpacity() const { return isEnabled() ? 1.0 : 0.5; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<ShortcutCaption> hint_;
};

}  // namespace pelora
