#include "PaintingThreads/PaintingThreads.h"

#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Logging/Logger.h"

namespace pelora {

namespace {

using namespace std::chrono_literals;

// Holds each starting task until all have started, so that each takes a
// thread of its own and the pool makes them all now.
struct StartingGate {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  bool open = false;
};

}  // namespace

int keepPaintingThreads(int count) {
  QThreadPool* pool = QThreadPool::globalInstance();
  count = std::clamp(count, 1, std::max(1, QThread::idealThreadCount()));
  pool->setExpiryTimeout(-1);
  pool->setMaxThreadCount(count);
  auto gate = std::make_shared<StartingGate>();
  for (int i = 0; i < count; ++i) {
    pool->start([gate, count] {
      std::unique_lock lock(gate->mutex);
      ++gate->started;
      gate->changed.notify_all();
      // Bounded: a gate nobody opens lets its thread go to the pool anyway.
      gate->changed.wait_for(lock, 10s, [&] { return gate->open || gate->started == count; });
    });
  }
  int started = 0;
  {
    // A thread starts in microseconds; one that has not after seconds
    // could not.
    std::unique_lock lock(gate->mutex);
    gate->changed.wait_for(lock, 5s, [&] { return gate->started == count; });
    started = gate->started;
    gate->open = true;
  }
  gate->changed.notify_all();
  if (started < count) {
    static const Logger logger("PaintingThreads");
    logger.error("Only %d of %d painting threads could start; the others start when painting needs them", started,
                 count);
    // The pool counts each thread that never ran as busy: room for as many
    // again keeps its capacity.
    pool->setMaxThreadCount(count + (count - started));
  }
  return started;
}

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint, int bandRows) {
  bandRows = std::max(1, bandRows);
  const QTransform toDevice = painter.deviceTransform();
  const QRectF device = toDevice.mapRect(area);
  if (toDevice.isRotating() || area.isEmpty() || device.height() <= bandRows) {
    paint();
    return;
  }
  // Bands cut rows only: whole device rows, a column wider than the area on
  // either side, so that no band clips what one paint would not.
  const QTransform fromDevice = toDevice.inverted();
  const double left = std::floor(device.left()) - 1, right = std::ceil(device.right()) + 1;
  const int last = static_cast<int>(std::ceil(device.bottom()));
  for (int top = static_cast<int>(std::floor(device.top())); top < last; top += bandRows) {
    const QRectF band(left, top, right - left, std::min(bandRows, last - top));
    painter.save();
    painter.setClipRect(fromDevice.mapRect(band), Qt::IntersectClip);
    paint();
    painter.restore();
  }
}


namespace {

// Scroll bars span a whole view's height, and the style's drawing of them
// sets clips of its own: each band is drawn into an image of the band's
// size, whose bounds no clip undoes, and laid in place pixel for pixel. A
// progress bar is short, but its stripes cross each of its rows in many
// runs: it is drawn in tiles of columns as well.
class BandedStyle final : public QProxyStyle {
 public:
  explicit BandedStyle(QStyle* base) : QProxyStyle(base) {}

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto draw = [&](QPainter* target) { QProxyStyle::drawComplexControl(control, option, target, widget); };
    if (control != CC_ScrollBar || !option || !inTiles(painter, option->rect, false, draw)) draw(painter);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto draw = [&](QPainter* target) { QProxyStyle::drawControl(element, option, target, widget); };
    if (element != CE_ProgressBar || !option || !inTiles(painter, option->rect, true, draw)) draw(painter);
  }

 private:
  // Draws `draw` into images of at most paintingBandRows device rows (and
  // as many columns when `columns`) covering `r`, each laid in place; false
  // when it cannot be done pixel for pixel and nothing was drawn. Tiles are
  // laid pixel for pixel only where logical pixels are whole device
  // pixels: at a fractional ratio, or under more than a scaling, the
  // control is drawn in one piece.
  static bool inTiles(QPainter* painter, const QRect& r, bool columns, const std::function<void(QPainter*)>& draw) {
    if (!painter || !painter->isActive() || !painter->device()) return false;
    const QTransform toDevice = painter->deviceTransform();
    const double ratio = painter->device()->devicePixelRatioF();
    const int side = static_cast<int>(paintingBandRows / ratio);
    if (ratio != std::floor(ratio) || toDevice.type() > QTransform::TxScale || side < 1) return false;
    const int tileWidth = columns ? side : r.width();
    if (r.height() <= side && r.width() <= tileWidth) return false;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int top = r.top(); top <= r.bottom(); top += side) {
      const int rows = std::min(side, r.bottom() + 1 - top);
      for (int left = r.left(); left <= r.right(); left += tileWidth) {
        const int width = std::min(tileWidth, r.right() + 1 - left);
        QImage tile(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(rows * ratio)),
                    QImage::Format_ARGB32_Premultiplied);
        tile.setDevicePixelRatio(ratio);
        tile.fill(Qt::transparent);
        {
          QPainter tilePainter(&tile);
          tilePainter.setRenderHints(painter->renderHints());
          tilePainter.setFont(painter->font());
          tilePainter.translate(-left, -top);
          draw(&tilePainter);
        }
        painter->drawImage(QPointF(left, top), tile);
      }
    }
    painter->restore();
    return true;
  }
};

}  // namespace

QStyle* bandedStyle(QStyle* base) { return new BandedStyle(base); }

}  // namespace pelora
