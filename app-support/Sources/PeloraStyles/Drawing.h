// The drawing primitives of the style kit: the one continuous-corner rounded
// rectangle every control uses, strokes inside or on an edge, hairlines,
// system fonts at the kit's pixel sizes, the kit's symbols painted in any
// colour, and the press spring.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPainterPath>
#include <QRectF>
#include <functional>
#include <optional>
#include <string_view>

class QPainter;
class QVariantAnimation;

namespace pelora {

// A rounded rectangle with continuous corners: each corner starts its curve
// 1.53 radii from the corner, so the straight edge flows into the bend
// without the kink of a circular arc. The corner is one cubic per side whose
// midpoint lies where a circular arc of the same radius would put it.
// Corners shrink together when the rectangle is too small for them.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);
// The radius of each corner of a rounded rectangle; 0 is a square corner.
struct CornerRadii {
  qreal topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  bool operator==(const CornerRadii&) const = default;
};
// The same with a radius of its own for each corner. Each corner's reach is
// held to half of either side, so opposite corners never cross; with four
// equal radii it is the path above.
QPainterPath continuousRoundedRect(const QRectF& rect, const CornerRadii& radii);

// Strokes the rounded rectangle inside `rect`: the path is inset by half the
// line width, so the line lies entirely within the rectangle.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, qreal lineWidth, const QColor& color);
// Strokes the rounded rectangle along its edge (half the line outside).
void strokeOnEdge(QPainter& painter, const QRectF& rect, qreal radius, qreal lineWidth, const QColor& color);

// One device pixel, in device-independent pixels, for the device painted on.
qreal hairline(const QPainter& painter);
// The display scale of the device painted on.
qreal displayScale(const QPainter& painter);

// The application's font at a pixel size and weight.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// Symbols the kit paints itself, so they take any foreground colour.
enum class Symbol {
  arrowCounterclockwise,
  xmark,
  checkmark,
  magnifyingglassCircleFill,
  returnKey,
  circleFill,
  chevronUpChevronDown,
  chevronDown,
  chevronRight,
  squareGrid3x3Fill,
  sliderHorizontal3,
  crop,
  square,
  externaldriveBadgeXmark,
  folderBadgeQuestionmark,
  arrowTriangle2Circlepath,
  exclamationmarkTriangleFill,
  squareAndArrowUp,
  docOnDoc,
};
// The symbol of a system symbol name ("arrow.counterclockwise", "xmark",
// "checkmark", "magnifyingglass.circle.fill", "return", "circle.fill",
// "chevron.up.chevron.down", "chevron.down", "chevron.right",
// "square.grid.3x3.fill",
// "slider.horizontal.3", "crop", "square", "externaldrive.badge.xmark",
// "folder.badge.questionmark", "arrow.triangle.2.circlepath",
// "exclamationmark.triangle.fill", "square.and.arrow.up", "doc.on.doc"), if
// the kit
// has it.
std::optional<Symbol> symbolNamed(std::string_view name);
// The box a symbol takes in a font: a square a little larger than the font's
// pixel size.
QSizeF symbolSize(const QFont& font);
// Paints the symbol centred in `box`, its strokes as heavy as the weight.
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color,
                 QFont::Weight weight = QFont::Normal);
// The symbol as an icon of `side` device-independent pixels (drawn for
// displays of scale 1 and 2): in `palette`'s window text colour, greyed as
// the palette greys disabled text.
QIcon symbolIcon(Symbol symbol, const QPalette& palette, int side = 16);

// Whether the application's UI effects (animations) are on.
bool animationsEnabled();

// A damped spring let go at 0 and settling at 1: where it is `seconds` later,
//   x(t) = 1 - e^(-ζωt) (cos(ω_d t) + ζω/ω_d sin(ω_d t)),
//   ω = 2π / response, ζ = damping (below 1), ω_d = ω √(1 - ζ²);
// 1 from `settlingSeconds` on, when what is left of the motion is below 0.3 %.
struct SpringEasing {
  qreal response = 0.15;
  qreal damping = 0.85;
  qreal value(qreal seconds) const;
  qreal settlingSeconds() const;
};

// The press spring (response 0.15 s, damping 0.85): animates a value from 0
// (released) to 1 (pressed) and back, repainting the owner as it moves. It
// follows only the pressed flag; without UI effects the value jumps.
//   x(t) = 1 - e^(-ζωt) (cos(ω_d t) + ζω/ω_d sin(ω_d t)),
//   ω = 2π / 0.15, ζ = 0.85, ω_d = ω √(1 - ζ²),
// run for 220 ms, after which the remaining motion is below 0.3 %.
class PressSpring {
 public:
  // Follows the owner's pressed and released signals.
  explicit PressSpring(QAbstractButton* owner);
  void setPressed(bool pressed);
  qreal value() const { return value_; }
  QVariantAnimation* animation() const { return animation_; }

 private:
  QAbstractButton* owner_;
  QVariantAnimation* animation_;
  qreal value_ = 0;
  bool pressed_ = false;
};

// A button that tracks the pointer: hover is set on entering and cleared on
// leaving, at once; pressing and releasing repaint it. Disabled means the
// widget is disabled.
class HoverButton : public QAbstractButton {
 public:
  explicit HoverButton(QWidget* parent = nullptr);
  bool isHover() const { return isHover_; }

 protected:
  // Runs `action` on every completed click.
  void setAction(std::function<void()> action);
  bool event(QEvent* event) override;
  void setHover(bool hover);

 private:
  bool isHover_ = false;
};

}  // namespace pelora
