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

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint) {
  const QTransform toDevice = painter.deviceTransform();
  const QRectF device = toDevice.mapRect(area);
  if (toDevice.isRotating() || area.isEmpty() || device.height() <= paintingBandRows) {
    paint();
    return;
  }
  // Bands cut rows only: whole device rows, a column wider than the area on
  // either side, so that no band clips what one paint would not.
  const QTransform fromDevice = toDevice.inverted();
  const double left = std::floor(device.left()) - 1, right = std::ceil(device.right()) + 1;
  const int last = static_cast<int>(std::ceil(device.bottom()));
  for (int top = static_cast<int>(std::floor(device.top())); top < last; top += paintingBandRows) {
    const QRectF band(left, top, right - left, std::min(paintingBandRows, last - top));
    painter.save();
    painter.setClipRect(fromDevice.mapRect(band), Qt::IntersectClip);
    paint();
    painter.restore();
  }
}


namespace {

// Scroll bars span a whole view's height, and the style's drawing of them
// sets clips of its own: each band is drawn into an image of the band's
// size, whose bounds no clip undoes, and laid in place pixel for pixel.
class BandedStyle final : public QProxyStyle {
 public:
  explicit BandedStyle(QStyle* base) : QProxyStyle(base) {}

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const QTransform toDevice = painter ? painter->deviceTransform() : QTransform();
    const double ratio = painter && painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const int bandRows = static_cast<int>(paintingBandRows / ratio);
    // Bands are laid pixel for pixel only where logical rows are whole
    // device rows: at a fractional ratio the bar is drawn in one piece.
    const bool wholeRatio = ratio == std::floor(ratio);
    if (control != CC_ScrollBar || !option || !painter || !painter->isActive() || !wholeRatio ||
        toDevice.type() > QTransform::TxScale || bandRows < 1 || option->rect.height() <= bandRows) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const QRect& r = option->rect;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int top = r.top(); top <= r.bottom(); top += bandRows) {
      const int rows = std::min(bandRows, r.bottom() + 1 - top);
      QImage band(static_cast<int>(std::ceil(r.width() * ratio)), static_cast<int>(std::ceil(rows * ratio)),
                  QImage::Format_ARGB32_Premultiplied);
      band.setDevicePixelRatio(ratio);
      band.fill(Qt::transparent);
      {
        QPainter bandPainter(&band);
        bandPainter.setRenderHints(painter->renderHints());
        bandPainter.setFont(painter->font());
        bandPainter.translate(-r.left(), -top);
        QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
      }
      painter->drawImage(QPointF(r.left(), top), band);
    }
    painter->restore();
  }
};

}  // namespace

QStyle* bandedStyle(QStyle* base) { return new BandedStyle(base); }

}  // namespace pelora
