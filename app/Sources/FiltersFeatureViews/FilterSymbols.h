// The symbols of the filter bar, painted so they take any foreground colour,
// and the button every filter control is: its label alone, shrunk to 0.9
// while pressed, at half opacity while disabled.
#pragma once

#include <QFont>
#include <QRectF>
#include <functional>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

class QPainter;

namespace pelora {

enum class FilterSymbol {
  star,                     // "star"
  starFill,                 // "star.fill"
  starSlash,                // "star.slash"
  starSlashFill,            // "star.slash.fill"
  arrowUpArrowDown,         // "arrow.up.arrow.down"
  line3HorizontalDecrease,  // "line.3.horizontal.decrease"
};
void paintFilterSymbol(QPainter& painter, FilterSymbol symbol, const QRectF& box, const QColor& color);

// The operator toggle's glyph box: the size of the larger of "=" and "≥" in
// `font`, so the button keeps its size whichever it shows.
QSizeF operatorSymbolSize(const QFont& font);
// "≥" for at least, else "=", centred in `box`.
void paintOperatorSymbol(QPainter& painter, const QRectF& box, bool isAtLeast, const QColor& color, const QFont& font);

// A borderless button drawn by `paintLabel` in its rectangle with the colour
// of its foreground level; pressed it shrinks to 0.9 about its centre.
class FilterButton : public HoverButton {
 public:
  using PaintLabel = std::function<void(QPainter&, const QRectF&, const QColor&)>;
  FilterButton(QSizeF labelSize, PaintLabel paintLabel, QWidget* parent = nullptr);

  void setLevel(HierarchicalLevel level);
  HierarchicalLevel level() const { return level_; }
  void setLabelOpacity(qreal opacity);
  // 1, or 0.5 while disabled (by itself or its surroundings).
  qreal drawnOpacity() const;
  QSize sizeHint() const override;

  using HoverButton::setAction;
  using HoverButton::setHover;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QSizeF labelSize_;
  PaintLabel paintLabel_;
  HierarchicalLevel level_ = HierarchicalLevel::primary;
  qreal labelOpacity_ = 1;
};

}  // namespace pelora
