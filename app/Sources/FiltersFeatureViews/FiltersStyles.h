// The filter bar's look. Its colours follow the canvas colour found in the
// environment when they are drawn, so switching the canvas recolours the
// container, the dividers and the chips at once.
#pragma once

#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "CanvasColor/CanvasColor.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

class QHBoxLayout;
class QPainter;

namespace pelora {

enum class FiltersStyle { primary, secondary, tertiary, background, stroke };
inline constexpr std::array<FiltersStyle, 5> kAllFiltersStyles = {FiltersStyle::primary, FiltersStyle::secondary,
                                                                  FiltersStyle::tertiary, FiltersStyle::background,
                                                                  FiltersStyle::stroke};

// The colour of a role over a canvas colour.
SRGBColor filtersColor(FiltersStyle style, CanvasColor canvas);

// The five roles as shape styles, resolved against the environment's canvas.
QColor FiltersPrimary(const StyleEnvironment& env);
QColor FiltersSecondary(const StyleEnvironment& env);
QColor FiltersTertiary(const StyleEnvironment& env);
QColor FiltersBackground(const StyleEnvironment& env);
QColor FiltersStroke(const StyleEnvironment& env);

// An idle chip's fill: the canvas colour at 80 % while hovered, 40 % otherwise.
QColor ChipFillStyle(const StyleEnvironment& env, bool isHover);
// A chip's outline: grey 0.74 on middle grey, 0.55 elsewhere; 80 % hovered, 50 % otherwise.
QColor ChipStrokeStyle(const StyleEnvironment& env, bool isHover);

// The frame of the filter bar: its content in one row (spacing 5) padded 10
// left and right and 5 above and below, at least 40 high, on a rounded
// rectangle (radius 6) in the background role, outlined inside in the stroke
// role, with a soft shadow below. Inside, the foreground levels are the three
// text roles, the appearance is dark and the editor scheme is dark.
class FiltersContainer : public QWidget {
 public:
  explicit FiltersContainer(QWidget* parent = nullptr);
  QHBoxLayout* row() const { return row_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QHBoxLayout* row_;
};

// A line 1 wide and 15 high, centred, in the primary level at 20 %.
class VerticalDivider : public QWidget {
 public:
  explicit VerticalDivider(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {1, 15}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The state a chip is drawn in.
struct ChipLook {
  bool isActive = false;  // the chip has a selection
  bool isFixed = false;   // the sidebar selection fixes the facet
  bool isHover = false;   // under the pointer, or its popover is open
  bool operator==(const ChipLook&) const = default;
};

// What a chip's capsule is made of: an optional fill and an optional
// outline, dashed or solid.
struct ChipBackground {
  std::optional<QColor> fill;
  std::optional<QColor> outline;
  std::vector<qreal> dashes;  // drawn, left out (in points); empty: solid
};
ChipBackground chipBackground(const ChipLook& look, const StyleEnvironment& env);
// The default text level of a chip's content.
HierarchicalLevel chipForegroundLevel(const ChipLook& look);
// Paints the capsule of a chip filling `rect`.
void paintChip(QPainter& painter, const QRectF& rect, const ChipLook& look, const StyleEnvironment& env);

}  // namespace pelora
