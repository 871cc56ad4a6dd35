// The thin strip at a side-panel column's inner edge that changes the
// column's width by dragging. A drag starts only after the pointer has moved
// 10 points, so a click on the strip does nothing; the new width is the
// width at the start of the drag plus (or minus) the horizontal movement,
// held to the column's range and written into the shared width.
#pragma once

#include <functional>
#include <optional>

#include <QPointF>
#include <QWidget>

#include "SharedState/Shared.h"

namespace pelora {

class ColumnResizeHandle : public QWidget {
 public:
  static constexpr int handleWidth = 8;
  static constexpr double dragThreshold = 10;

  // The pointer shape the handle shows. At either end of the range only one
  // direction is possible; Qt has no one-way resize cursors, so those two
  // are drawn arrows.
  enum class ResizeCursor { leftRight, leftOnly, rightOnly };

  struct Range {
    double lower;
    double upper;
  };

  // `increasesOnDragRight`: the handle sits on the column's right edge, so
  // dragging right widens it (false: on its left edge, dragging left widens).
  ColumnResizeHandle(Shared<double> width, Range range, bool increasesOnDragRight, QWidget* parent = nullptr);

  // Called on the main thread after every width the handle writes.
  void setOnWidthChanged(std::function<void(double)> onWidthChanged) { onWidthChanged_ = std::move(onWidthChanged); }

  bool isDragging() const { return isDragging_; }
  ResizeCursor resizeCursor() const { return resizeCursor_; }
  // The cursor for `width`: one-way at the ends of the range.
  ResizeCursor directionCursor(double width) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void showCursor(ResizeCursor cursor);
  void endDrag();

  Shared<double> width_;
  Range range_;
  bool increasesOnDragRight_;
  std::function<void(double)> onWidthChanged_;
  std::optional<QPointF> pressPosition_;
  std::optional<double> initialWidth_;
  bool isDragging_ = false;
  ResizeCursor resizeCursor_ = ResizeCursor::leftRight;
};

}  // namespace pelora
