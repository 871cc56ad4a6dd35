/*
 * Runs a widget whose content a drawer renders and hands back as bitmaps. A change of size, scale
 * or insets updates the layer and the drawable rectangle, tells the drawer, and queues one display
 * pass. That pass gives the drawer a source of drawables; presenting one stores its bitmap as the
 * current frame and schedules a Qt repaint, which paints it. The simple drawer at the end is a
 * small implementation that renders and presents within its draw call.
 */
#include "MetalDisplayView/MetalView.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include <QEvent>
#include <QImage>
#include <QPainter>

#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

QImage::Format qtFormat(PixelFormat format) {
  return format == PixelFormat::rgbah ? QImage::Format_RGBA16FPx4_Premultiplied
                                      : QImage::Format_RGBA8888_Premultiplied;
}

}  // namespace

// The weak pointer expires with the view, so a frame finished after the view is gone is dropped.
void MetalDrawable::present(Bitmap pixels) const {
  if (auto view = view_.lock()) (*view)->presentFrame(std::move(pixels));
}

MetalView::MetalView(std::shared_ptr<MetalViewDrawing> drawer, QWidget* parent)
    : QWidget(parent), drawer_(std::move(drawer)), self_(std::make_shared<MetalView*>(this)) {
  // Frames cover the whole widget; Qt needs to paint nothing beneath them.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  drawableRect_ = {0, 0, static_cast<double>(width()), static_cast<double>(height())};
  drawer_->configure(layer_);
}

MetalView::~MetalView() = default;

void MetalView::setSafeAreaInsets(QMargins insets) {
  if (insets == safeAreaInsets_) return;
  safeAreaInsets_ = insets;
  updateDrawableSize();
}

// Works in device pixels. An 801 by 600 widget at scale 1.5 gets a drawable of 1202 by 900; insets
// of 10 left and 20 right put the rectangle at x = 15 with width 1157. A hidden view skips this,
// and showEvent catches up.
void MetalView::updateDrawableSize() {
  if (!isVisible()) return;
  const double f = backingScaleFactor();
  appliedScale_ = f;
  const Size size{std::round(width() * f), std::round(height() * f)};
  layer_.drawableSize = size;
  layer_.contentsScale = f;
  const QMargins& m = safeAreaInsets_;
  drawableRect_ = {f * m.left(), f * m.top(), size.width - f * (m.left() + m.right()),
                   size.height - f * (m.top() + m.bottom())};
  drawer_->drawableSizeDidChange(size);
  setNeedsDisplay();
}

// Merges requests: however many arrive before the event loop runs the queued call, one display
// pass follows.
void MetalView::setNeedsDisplay() {
  if (displayPending_) return;
  displayPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before drawing, so that a request made during the draw queues another pass.
        displayPending_ = false;
        displayNow();
      },
      Qt::QueuedConnection);
}

void MetalView::displayNow() {
  const auto start = std::chrono::steady_clock::now();
  const Size size = layer_.drawableSize;
  ++framesDrawn_;
  // The drawer receives a function, not a drawable, and may call it when it is ready to render. It
  // captures a weak pointer, so a drawer holding it does not keep the view's handle alive.
  drawer_->draw([view = std::weak_ptr<MetalView*>(self_)] { return std::make_shared<MetalDrawable>(view); }, size,
                drawableRect_);
  // Only the main thread's share of a frame: rendering happens elsewhere.
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (elapsed > 0.02) {
    static const Logger log("MetalLayerView");
    log.debug("MetalView CPU %.4fs %ldx%ld", elapsed, static_cast<long>(size.width), static_cast<long>(size.height));
  }
}

// The view owns the shown bitmap until the next one replaces it; the old one then goes back to the
// drawer. The first frame replaces an empty bitmap, so nothing is recycled.
void MetalView::presentFrame(Bitmap pixels) {
  Bitmap previous = std::exchange(frame_, std::move(pixels));
  ++framesFinished_;
  update();
  if (!previous.isEmpty()) drawer_->recycleFrame(std::move(previous));
}

void MetalView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateDrawableSize();
}

void MetalView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateDrawableSize();
}

bool MetalView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ScreenChangeInternal) updateDrawableSize();
  return handled;
}

void MetalView::paintEvent(QPaintEvent*) {
  // A ratio change without a screen change still reaches us as a repaint.
  if (isVisible() && backingScaleFactor() != appliedScale_) {
    updateDrawableSize();
  }
  QPainter painter(this);
  const PixelF& bg = layer_.backgroundColor;
  if (bg.a > 0) painter.fillRect(rect(), QColor::fromRgbF(bg.r, bg.g, bg.b, bg.a));
  if (frame_.isEmpty()) return;
  // Over the frame's own pixels, no copy.
  QImage image(reinterpret_cast<const uchar*>(frame_.data()), frame_.width(), frame_.height(),
               static_cast<qsizetype>(frame_.rowBytes()), qtFormat(frame_.format()));
  // Maps one frame pixel to one device pixel: 1202 pixels at ratio 1.5 cover about 801 logical
  // units.
  image.setDevicePixelRatio(layer_.contentsScale > 0 ? layer_.contentsScale : 1);
  painter.drawImage(QPointF(0, 0), image);
  // Can lag behind framesFinished_, since Qt may merge several update() calls into one paint.
  ++framesPainted_;
}

// ---------------------------------------------------------------- SimpleDrawer

SimpleDrawer::SimpleDrawer() {
  ImageContext::Options options;
  options.name = "SimpleDrawer";
  context_ = std::make_shared<const ImageContext>(options);
}

void SimpleDrawer::configure(MetalLayer& layer) {
  layer.pixelFormat = PixelFormat::rgba8;
  layer.backgroundColor = {1, 1, 1, 1};
  layer.name = "Metal Viewer Layer";
}

// Answers false when there is no drawable or the bitmap cannot be made; nothing is presented then.
bool SimpleDrawer::draw(const MetalNextDrawable& nextDrawable, Size size, Rect rect) {
  const std::shared_ptr<MetalDrawable> drawable = nextDrawable();
  if (!drawable) return false;
  Bitmap pixels;
  try {
    pixels = Bitmap(PixelFormat::rgba8, static_cast<int>(size.width), static_cast<int>(size.height));
  } catch (const std::exception&) {
    reportIssue("Failed to create command buffer");
    return false;
  }
  // Zeroed pixels are transparent, so the layer's white background shows around the blue.
  std::memset(pixels.mutableData(), 0, pixels.byteCount());
  // A rect of 200 by 100 gives a blue area of 180 by 80 starting at (10, 10).
  const ImagePtr blue =
      Image::constant({0, 0, 1, 1})->croppedTo(Rect{0, 0, rect.width, rect.height}.insetBy(10, 10));
  try {
    if (!blue->extent().isEmpty()) {
      context_->render(blue, {0, 0, size.width, size.height}, pixels.mutableView(),
                       ColorProfile::named(NamedColorSpace::sRGB));
    }
  } catch (const std::exception&) {
    // A failed render still presents the cleared frame.
  }
  drawable->present(std::move(pixels));
  return true;
}

}  // namespace pelora
