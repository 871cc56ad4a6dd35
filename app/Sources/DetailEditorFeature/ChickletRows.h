// Chicklets: the rounded, tinted strips the side panel's rows are drawn as,
// a label on one side and optional actions on the other. A row does not
// choose its look: whoever embeds it sets the chicklet values of the style
// environment (style, shape, direction, font size) on any container, and
// every chicklet below reads the nearest one set.
//
//   primary(tinted: false)  gray100 / gray55 / gray55 on gray13
//   primary(tinted: true)   accentGreen / gray55 / gray55 on gray13
//   secondary               gray100 / gray55 / gray55 on gray23
//   button                  gray100 / gray100 / gray85 on a dark wash, 1-pt gray100 inner border
//   header                  gray08 / gray08 / gray32 on a light wash
//   selected                gray13 / gray13 / gray23 on accentGreen
// (primary / secondary / tertiary foreground, then background); the tint is
// accentGreen for every style.
#pragma once

#include <QAbstractButton>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>
#include <vector>

#include "PeloraStyles/StyleEnvironment.h"

class QHBoxLayout;
class QPainter;

namespace pelora {

struct ChickletStyle {
  enum class Kind { button, header, primary, secondary, selected };
  Kind kind = Kind::primary;
  bool tinted = false;  // primary only

  static ChickletStyle button() { return {Kind::button, false}; }
  static ChickletStyle header() { return {Kind::header, false}; }
  static ChickletStyle primary(bool tinted) { return {Kind::primary, tinted}; }
  static ChickletStyle secondary() { return {Kind::secondary, false}; }
  static ChickletStyle selected() { return {Kind::selected, false}; }
  bool operator==(const ChickletStyle&) const = default;
};

// Which corners of the chicklet are rounded.
enum class ChickletShapeType { roundedRect, topRoundedRect, bottomRoundedRect };
// `labelTrailing` mirrors a row: actions first, and the parts of label and
// actions in reverse order.
enum class ChickletDirection { labelLeading, labelTrailing };

// The environment keys; defaults primary(tinted: false), roundedRect,
// labelLeading, 12.
struct ChickletStyleKey {
  using Value = ChickletStyle;
  static Value defaultValue() { return ChickletStyle::primary(false); }
};
struct ChickletShapeKey {
  using Value = ChickletShapeType;
  static Value defaultValue() { return ChickletShapeType::roundedRect; }
};
struct ChickletDirectionKey {
  using Value = ChickletDirection;
  static Value defaultValue() { return ChickletDirection::labelLeading; }
};
struct ChickletFontSizeKey {
  using Value = double;
  static Value defaultValue() { return 12; }
};

// Readers and writers of the four values; each write repaints the subtree.
ChickletStyle chickletStyle(const QWidget* widget);
ChickletShapeType chickletShape(const QWidget* widget);
ChickletDirection chickletDirection(const QWidget* widget);
double chickletFontSize(const QWidget* widget);
void setChickletStyle(QWidget* widget, ChickletStyle style);
void setChickletShape(QWidget* widget, ChickletShapeType shape);
void setChickletDirection(QWidget* widget, ChickletDirection direction);
void setChickletFontSize(QWidget* widget, double size);

// A style's colour for a foreground level, and its background.
QColor chickletForeground(ChickletStyle style, HierarchicalLevel level);
// Fills `shape` as the style's background (with the inner border of `button`).
void paintChickletBackground(QPainter& painter, const QPainterPath& shape, ChickletStyle style);

// A rectangle with its own radius at each corner, drawn `insetAmount` inside
// its bounds with every radius reduced by that amount (radii below zero
// draw square corners). Corners are circular arcs.
struct ChickletShape {
  double topLeading = 0, bottomLeading = 0, bottomTrailing = 0, topTrailing = 0;
  double insetAmount = 0;

  // The shape of a chicklet of `type`: radius 6 on the rounded corners.
  static ChickletShape of(ChickletShapeType type);
  // All four corners `radius`.
  static ChickletShape uniform(double radius) { return {radius, radius, radius, radius, 0}; }
  ChickletShape inset(double amount) const {
    ChickletShape copy = *this;
    copy.insetAmount += amount;
    return copy;
  }
  QPainterPath path(const QRectF& rect) const;
  bool operator==(const ChickletShape&) const = default;
};

// One row: the label part (primary level, its parts 10 apart) and, only
// when there are actions, a spacer of at least 5 and the actions part
// (secondary level, 7 apart); mirrored for `labelTrailing`. Padded 4 on the
// label side for `uniform` (8 otherwise), 8 on the other side, 4 above and
// below; full width, at least 30 high, 12-point text, painted in the
// chicklet shape and style of its environment.
class ChickletRow : public QWidget {
 public:
  enum class InsetType { comfortable, uniform };

  ChickletRow(InsetType inset, std::vector<QWidget*> content, std::vector<QWidget*> actions = {},
              QWidget* parent = nullptr);

  InsetType inset() const { return inset_; }
  QWidget* labelPart() const { return labelPart_; }
  // None when the row has no actions.
  QWidget* actionsPart() const { return actionsPart_; }
  bool hasSpacer() const { return actionsPart_ != nullptr; }
  // The direction the row is arranged for now.
  ChickletDirection arrangedDirection() const { return arranged_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void arrange(ChickletDirection direction);
  void restyle();

  InsetType inset_;
  QWidget* labelPart_;
  QWidget* actionsPart_ = nullptr;
  std::vector<QWidget*> content_, actions_;
  QHBoxLayout* row_;
  QHBoxLayout* labelLayout_;
  QHBoxLayout* actionsLayout_ = nullptr;
  ChickletDirection arranged_ = ChickletDirection::labelLeading;
  bool isArranged_ = false;
};

// Rows stacked 3 apart.
class ChickletStack : public QWidget {
 public:
  explicit ChickletStack(QWidget* parent = nullptr);
  void addRow(QWidget* row);
  void insertRow(int index, QWidget* row);
};

// Where a dragged row will land: a 1-point accent line in a 3-point frame,
// 1 in from the sides, invisible (but as high) while inactive.
class DropDivider : public QWidget {
 public:
  explicit DropDivider(bool isActive = false, QWidget* parent = nullptr);
  void setActive(bool isActive);
  bool isActive() const { return isActive_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isActive_;
};

// A row's primary action: its text in the current foreground, under the
// pointer a highlight 3 beyond it (radius 1, a 1-point border at 0.2 of the
// primary level over a white 0.1 fill); pressed, text and highlight at half
// opacity.
class ChickletPrimaryActionButton : public QAbstractButton {
 public:
  explicit ChickletPrimaryActionButton(const QString& text, QWidget* parent = nullptr);
  bool isHover() const { return isHover_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool isHover_ = false;
};

}  // namespace pelora
