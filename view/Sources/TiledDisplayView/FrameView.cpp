#include "TiledDisplayView/FrameView.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include <QEvent>
#include <QImage>
#include <QPainter>

#include "DisplayColorMatching/MonitorProfiles.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "IssueReporting/IssueReporting.h"
#include "SharedState/Shared.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

QImage::Format qtFormat(PixelFormat format) {
  return format == PixelFormat::rgbah ? QImage::Format_RGBA16FPx4_Premultiplied
                                      : QImage::Format_RGBA8888_Premultiplied;
}

}  // namespace

void FrameDrawable::present(Bitmap pixels, std::optional<Rect> picture) const {
  if (auto view = view_.lock()) (*view)->presentFrame(std::move(pixels), picture);
}

FrameView::FrameView(std::shared_ptr<FrameViewDrawing> drawer, QWidget* parent)
    : QWidget(parent), drawer_(std::move(drawer)), self_(std::make_shared<FrameView*>(this)) {
  // Frames cover the whole widget; Qt needs to paint nothing beneath them.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  drawableRect_ = {0, 0, static_cast<double>(width()), static_cast<double>(height())};
  drawer_->configure(layer_);
  // A change of the setting, or of the monitor's own profile, matches the
  // next frames anew (on the main thread, and only while the view exists).
  struct Following {
    SharedSubscription setting;
    std::shared_ptr<void> monitor;
  };
  auto following = std::make_shared<Following>(Following{
      Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), kDisplayColorProfileMonitor)
          .observe([this](const std::string&) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                  if (isVisible()) updateDisplayColorMatch();
                },
                Qt::QueuedConnection);
          }),
      followMonitorProfiles([this] {
        if (isVisible()) updateDisplayColorMatch();
      })});
  profileSubscription_ = std::move(following);
}

FrameView::~FrameView() = default;

void FrameView::setSafeAreaInsets(QMargins insets) {
  if (insets == safeAreaInsets_) return;
  safeAreaInsets_ = insets;
  updateDrawableSize();
}

void FrameView::updateDrawableSize() {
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

void FrameView::updateDisplayColorMatch() {
  auto match = pelora::displayColorMatch(screen());
  if (match == match_) return;
  match_ = std::move(match);
  drawer_->displayColorMatchDidChange(match_);
  setNeedsDisplay();
}

void FrameView::setNeedsDisplay() {
  if (displayPending_) return;
  displayPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A frame drawn at once since this request was queued already drew it.
        if (!displayPending_) return;
        displayPending_ = false;
        displayNow();
      },
      Qt::QueuedConnection);
}

void FrameView::displayPromptly() {
  displayPending_ = false;
  displayNow();
}

void FrameView::displayNow() {
  // A hidden view shows nothing: its frame would only take the renderer from
  // a view on screen. Showing it draws anew (see showEvent).
  if (!isVisible()) return;
  // Nor does one under a layer at opacity 0 (the display of a mode not
  // chosen): it would render every picture a second time beside the display
  // on screen. It keeps its last frame and draws when it next paints, which
  // is when the layer comes back.
  if (!isSeen()) {
    displayDeferred_ = true;
    return;
  }
  displayDeferred_ = false;
  const auto start = std::chrono::steady_clock::now();
  const Size size = layer_.drawableSize;
  ++framesDrawn_;
  drawer_->draw([view = std::weak_ptr<FrameView*>(self_)] { return std::make_shared<FrameDrawable>(view); }, size,
                drawableRect_);
  // Only the main thread's share of a frame: rendering happens elsewhere.
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (elapsed > 0.02) {
    static const Logger log("FrameView");
    log.debug("FrameView CPU %.4fs %ldx%ld", elapsed, static_cast<long>(size.width), static_cast<long>(size.height));
  }
}

bool FrameView::isSeen() const {
  if (!isVisible()) return false;
  for (const QWidget* widget = this; widget; widget = widget->parentWidget()) {
    if (isViewTransparent(widget)) return false;
    if (widget->isWindow()) break;
  }
  return true;
}

void FrameView::presentFrame(Bitmap pixels, std::optional<Rect> picture) {
  const bool sameGrid = !frame_.isEmpty() && frame_.width() == pixels.width() && frame_.height() == pixels.height() &&
                        frame_.format() == pixels.format();
  const std::optional<Rect> before = std::exchange(framePicture_, picture);
  Bitmap previous = std::exchange(frame_, std::move(pixels));
  ++framesFinished_;
  // Painted now, not at the next update request: that request is posted at
  // low priority and waits behind whatever the main thread has queued (a
  // key's updates of the panels), while this frame is what the key waits for.
  // A frame presented while this view paints (a drawer that presents as it
  // draws) waits for the next request instead of painting within the paint.
  const auto show = [this](const QRect& area) {
    if (painting_) {
      area.isNull() ? update() : update(area);
    } else {
      area.isNull() ? repaint() : repaint(area);
    }
  };
  if (sameGrid && before && picture) {
    // Pixels outside both pictures are clear in both frames.
    const Rect changed = before->unionWith(*picture);
    if (changed.isEmpty()) {
      show({});
    } else {
      const double f = layer_.contentsScale > 0 ? layer_.contentsScale : 1;
      const QRect area(QPoint(static_cast<int>(std::floor(changed.minX() / f)), static_cast<int>(std::floor(changed.minY() / f))),
                       QPoint(static_cast<int>(std::ceil(changed.maxX() / f)) - 1,
                              static_cast<int>(std::ceil(changed.maxY() / f)) - 1));
      show(area);
    }
  } else {
    show({});
  }
  if (!previous.isEmpty()) drawer_->recycleFrame(std::move(previous), before);
}

void FrameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateDrawableSize();
}

void FrameView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateDisplayColorMatch();
  updateDrawableSize();
}

bool FrameView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ScreenChangeInternal) {
    // Another screen may have another profile.
    updateDisplayColorMatch();
    updateDrawableSize();
  }
  return handled;
}

void FrameView::paintEvent(QPaintEvent*) {
  // A ratio change without a screen change still reaches us as a repaint.
  if (isVisible() && backingScaleFactor() != appliedScale_) {
    updateDrawableSize();
  }
  // Coming back from opacity 0: the picture asked for meanwhile starts now;
  // until it lands the last frame stands, never a blank one.
  painting_ = true;
  struct EndOfPaint {
    bool& painting;
    ~EndOfPaint() { painting = false; }
  } endOfPaint{painting_};
  if (displayDeferred_) displayNow();
  QPainter painter(this);
  const PixelF& bg = layer_.backgroundColor;
  if (bg.a > 0) painter.fillRect(rect(), QColor::fromRgbF(bg.r, bg.g, bg.b, bg.a));
  if (frame_.isEmpty()) return;
  // Over the frame's own pixels, no copy.
  QImage image(reinterpret_cast<const uchar*>(frame_.data()), frame_.width(), frame_.height(),
               static_cast<qsizetype>(frame_.rowBytes()), qtFormat(frame_.format()));
  const double f = layer_.contentsScale > 0 ? layer_.contentsScale : 1;
  image.setDevicePixelRatio(f);
  if (framePicture_) {
    // Only the picture: the clear pixels around it would leave what lies
    // beneath as it is, yet blending them costs as much as the picture's.
    const Rect& p = *framePicture_;
    const QRectF source(std::floor(p.minX()), std::floor(p.minY()), std::ceil(p.maxX()) - std::floor(p.minX()),
                        std::ceil(p.maxY()) - std::floor(p.minY()));
    if (!source.isEmpty()) {
      painter.drawImage(QRectF(source.x() / f, source.y() / f, source.width() / f, source.height() / f), image, source);
    }
  } else {
    painter.drawImage(QPointF(0, 0), image);
  }
  ++framesPainted_;
}

// ---------------------------------------------------------------- SimpleDrawer

SimpleDrawer::SimpleDrawer() {
  ImageContext::Options options;
  options.name = "SimpleDrawer";
  context_ = std::make_shared<const ImageContext>(options);
}

void SimpleDrawer::configure(FrameLayer& layer) {
  layer.pixelFormat = PixelFormat::rgba8;
  layer.backgroundColor = {1, 1, 1, 1};
  layer.name = "Frame View Layer";
}

bool SimpleDrawer::draw(const NextFrameDrawable& nextDrawable, Size size, Rect rect) {
  const std::shared_ptr<FrameDrawable> drawable = nextDrawable();
  if (!drawable) return false;
  Bitmap pixels;
  try {
    pixels = Bitmap(PixelFormat::rgba8, static_cast<int>(size.width), static_cast<int>(size.height));
  } catch (const std::exception&) {
    reportIssue("Failed to create command buffer");
    return false;
  }
  std::memset(pixels.mutableData(), 0, pixels.byteCount());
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
