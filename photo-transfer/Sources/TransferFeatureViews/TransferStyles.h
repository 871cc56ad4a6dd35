// The colours every transfer view draws with, in a dark and a light variant,
// carried down a widget subtree as a style-environment value (light where
// nobody set one), and the dimming rule of transfer controls: opacity 0.5
// when the subtree is disabled or its window inactive, 0.7 while a menu
// button is pressed.
#pragma once

#include <QColor>
#include <optional>

#include "CanvasColor/CanvasColor.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "PeloraStyles/SymbolDrawing.h"

class QWidget;

namespace pelora {

struct TransferStyles {
  // Forced on every widget under the styles' foreground.
  ColorScheme colorScheme = ColorScheme::light;
  QColor foregroundPrimary;
  QColor foregroundSecondary;
  // None: the system's own background.
  std::optional<QColor> background;
  // Menu buttons and text fields.
  QColor surface1;
  // Grouped boxes.
  QColor surface2;
  QColor tint;
  // The warning icon.
  QColor warning;

  static const TransferStyles& dark();
  static const TransferStyles& light();

  bool operator==(const TransferStyles&) const = default;
};

// The environment key of the transfer styles; default light.
struct TransferStylesKey {
  using Value = TransferStyles;
  static Value defaultValue() { return TransferStyles::light(); }
};

// The styles `widget` draws with.
TransferStyles transferStyles(const QWidget* widget);
// Writes `styles` for `widget` and its subtree, with their foreground
// levels, tint and colour scheme.
void setTransferStyles(QWidget* widget, const TransferStyles& styles);
// The styles' background where present, else the palette's own window
// colour, resolved in the environment it is drawn in.
QColor transferBackground(const StyleEnvironment& environment);

// 1 when the subtree is enabled and its window active, else 0.5.
qreal dimmedOpacity(bool isEnabled, bool appearsActive);
// A target menu's label row and its grouped box: the row is dimmed by its
// own step (and drawn at 0.7 while pressed) and again with its box, so a
// disabled menu shows its row at 0.25 on a box at 0.5.
struct TargetMenuOpacities {
  qreal row = 1;
  qreal box = 1;
};
TargetMenuOpacities targetMenuOpacities(bool isEnabled, bool appearsActive, bool isPressed);

// The warning triangle, filled, with its exclamation mark cut out.
void drawWarningSymbol(QPainter& painter);
// A memory card with a question mark badge, for a card that is not known
// yet.
void drawUnknownCardSymbol(QPainter& painter);

}  // namespace pelora
