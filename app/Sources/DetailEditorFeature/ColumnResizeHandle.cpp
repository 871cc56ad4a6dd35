/*
 * Turns left-button drags on a narrow strip into writes of a shared width. A press records the
 * start point, moves beyond the threshold capture the starting width and then store clamped
 * widths, and the release clears the drag state through endDrag. After a move is applied, the
 * pointer shape is chosen from the width now stored, so it shows which directions are still open.
 */
#include "DetailEditorFeature/ColumnResizeHandle.h"

#include <algorithm>
#include <cmath>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pelora {

namespace {

// A small outlined arrow pointing one way with a bar behind it, the form of
// the one-way resize pointers photographers know from other systems.
QCursor oneWayCursor(bool pointsRight) {
  static constexpr int size = 24;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  {
    // The painter has its own block so that it has finished with the pixmap before the cursor is
    // made from it.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = size / 2.0;
    QPainterPath arrow;
    // Drawn pointing right, mirrored for left.
    arrow.moveTo(middle + 8, middle);
    arrow.lineTo(middle + 1, middle - 6);
    arrow.lineTo(middle + 1, middle - 2);
    arrow.lineTo(middle - 4, middle - 2);
    arrow.lineTo(middle - 4, middle + 2);
    arrow.lineTo(middle + 1, middle + 2);
    arrow.lineTo(middle + 1, middle + 6);
    arrow.closeSubpath();
    QPainterPath bar;
    bar.addRect(middle - 8, middle - 7, 2.5, 14);
    QTransform mirror;
    // This maps x to 24 - x and leaves y alone: the arrow's tip moves from 20 to 4, and the bar's
    // outer edge from 4 to 20.
    if (!pointsRight) mirror = QTransform(-1, 0, 0, 1, size, 0);
    const QPainterPath shape = mirror.map(arrow.united(bar));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::black);
    painter.drawPath(shape);
  }
  return QCursor(pixmap, size / 2, size / 2);
}

}  // namespace

ColumnResizeHandle::ColumnResizeHandle(Shared<double> width, Range range, bool increasesOnDragRight, QWidget* parent)
    : QWidget(parent), width_(std::move(width)), range_(range), increasesOnDragRight_(increasesOnDragRight) {
  setFixedWidth(handleWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  // The whole strip takes the pointer, though nothing is drawn on it.
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  showCursor(ResizeCursor::leftRight);
}

ColumnResizeHandle::ResizeCursor ColumnResizeHandle::directionCursor(double width) const {
  // The bounds count as ends because the clamp in mouseMoveEvent stores them exactly. With a range
  // of 200 to 350 and a handle that widens to the right, 200 gives rightOnly and 350 gives
  // leftOnly.
  if (width <= range_.lower) return increasesOnDragRight_ ? ResizeCursor::rightOnly : ResizeCursor::leftOnly;
  if (width >= range_.upper) return increasesOnDragRight_ ? ResizeCursor::leftOnly : ResizeCursor::rightOnly;
  return ResizeCursor::leftRight;
}

// resizeCursor_ already starts as leftRight, so without the attribute test the constructor's call
// would return early and set no cursor.
void ColumnResizeHandle::showCursor(ResizeCursor cursor) {
  // A widget's own cursor: shown while the pointer is over it (or while it
  // holds the pointer during a drag), so nothing has to be pushed or popped.
  if (cursor == resizeCursor_ && testAttribute(Qt::WA_SetCursor)) return;
  resizeCursor_ = cursor;
  switch (cursor) {
    case ResizeCursor::leftRight: setCursor(Qt::SizeHorCursor); break;
    case ResizeCursor::leftOnly: {
      // Drawn at first use and then shared by the handles; a pixmap needs the running GUI
      // application, so this can't be a namespace-level constant.
      static const QCursor left = oneWayCursor(false);
      setCursor(left);
      break;
    }
    case ResizeCursor::rightOnly: {
      static const QCursor right = oneWayCursor(true);
      setCursor(right);
      break;
    }
  }
}

void ColumnResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Global coordinates, because the handle itself moves as the column changes width and a local
  // position would shift with it.
  pressPosition_ = event->globalPosition();
  event->accept();
}

void ColumnResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking delivers moves without a button too; those must not touch the width.
  if (!pressPosition_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  const QPointF translation = event->globalPosition() - *pressPosition_;
  if (!isDragging_) {
    // The distance counts in any direction, the width change only horizontally: 6 right and 8 down
    // make 10, so the drag starts and the width changes by 6 at once.
    if (std::hypot(translation.x(), translation.y()) < dragThreshold) return;
    isDragging_ = true;
    // Later moves add the whole distance from the press to this width, so clamping doesn't build
    // up. From 340 with an upper bound of 350, a drag of 30 gives 350, and coming back to 5 gives
    // 345.
    initialWidth_ = width_.get();
  }
  const double moved = increasesOnDragRight_ ? translation.x() : -translation.x();
  const double proposed = *initialWidth_ + moved;
  const double clamped = std::min(std::max(proposed, range_.lower), range_.upper);
  // A NaN passes through the min and max above unchanged, so it is stopped here before it reaches
  // the shared width.
  if (std::isfinite(clamped)) {
    width_.set(clamped);
    if (onWidthChanged_) onWidthChanged_(clamped);
  }
  showCursor(directionCursor(width_.get()));
  event->accept();
}

void ColumnResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  endDrag();
  event->accept();
}

void ColumnResizeHandle::endDrag() {
  pressPosition_.reset();
  initialWidth_.reset();
  isDragging_ = false;
  showCursor(ResizeCursor::leftRight);
}

}  // namespace pelora
