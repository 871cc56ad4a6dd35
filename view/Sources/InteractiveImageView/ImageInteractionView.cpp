/*
 * Turns mouse and wheel events into new interaction and preference values, written through two
 * bindings that hold the real state. Each change reads the value, edits a copy and sets it back,
 * so the widget itself keeps only the gesture in progress, the hover point and the last layout it
 * was given. A press ends either as a click, which toggles the zoom preference, or as a drag,
 * which pans. The content's place comes from the stored layout and the hit test from that place,
 * so both are worked out again whenever the layout or the interaction changes.
 */
#include "InteractiveImageView/ImageInteractionView.h"

#include <cmath>

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWheelEvent>

namespace pelora {

namespace {

// A press becomes a drag once it has travelled this far, in points.
constexpr double dragMinimumDistance = 2;
// Scrolling moves the canvas point by the delta in points / 1000, whatever
// the size of the view.
constexpr double scrollStep = 1000;
// A wheel notch (120 in angle units) pans by 10 points.
constexpr double angleUnitsPerPoint = 12;

Point pointOf(const QPointF& p) { return {p.x(), p.y()}; }

}  // namespace

ImageInteractionPointer imageInteractionPointer(const ImageScale& scale, bool isMouseDown, bool isPanning,
                                                bool isOverContent) {
  using P = ImageInteractionPointer;
  // Inset scales are settled first, so pressing does not change the pointer in fit and fill views.
  if (!scale.isScaleOfContent()) return isOverContent ? P::zoomIn : P::arrow;
  if (isMouseDown) return isPanning ? P::closedHand : P::zoomOut;
  return isOverContent ? P::openHand : P::zoomOut;
}

std::optional<Rect> imageContentRect(const ImageInteraction& interaction, const ImageLayout::Calculation& layout,
                                     double displayScale) {
  if (!interaction.content) return std::nullopt;
  const Size& pixels = interaction.content->sizeInPixels;
  // For example, 4000 pixels at display scale 2 and layout scale 0.25 are drawn 500 points wide.
  return Rect{layout.offset.width, layout.offset.height, pixels.width / displayScale * layout.scale,
              pixels.height / displayScale * layout.scale};
}

// The numbers of the layout, the canvas point (green) and the anchored
// content point (red), drawn over everything without taking input.
class ImageInteractionView::DebugOverlay final : public QWidget {
 public:
  explicit DebugOverlay(ImageInteractionView* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Reads the binding anew on each paint, so the overlay keeps no state and needs only an
    // update() to be current.
    const ImageInteraction interaction = owner_->interaction_.get();
    const std::optional<ImageLayout> layout = interaction.layout();
    QString text = QStringLiteral("No Layout");
    if (layout) {
      // These numbers are the layout last given to the view, which is what the content is drawn
      // with, and not one computed here from the interaction.
      const ImageLayout::Calculation& c = owner_->layout_;
      const ImagePosition& p = interaction.imagePosition;
      const ImagePosition& t = interaction.lastTouchedPosition;
      text = QStringLiteral("offset %1, %2\nscale %3\ncanvas point %4, %5\ncontent point %6, %7\n"
                            "touched %8, %9 / %10, %11")
                 .arg(c.offset.width)
                 .arg(c.offset.height)
                 .arg(c.scale)
                 .arg(p.canvasPoint.x)
                 .arg(p.canvasPoint.y)
                 .arg(p.contentPoint.x)
                 .arg(p.contentPoint.y)
                 .arg(t.canvasPoint.x)
                 .arg(t.canvasPoint.y)
                 .arg(t.contentPoint.x)
                 .arg(t.contentPoint.y);
    }
    // Measures the text first, then grows the box by 10 on each side. Drawing the text takes the
    // same 10 off again, so the two paddings must stay equal.
    const QRectF textRect = painter.fontMetrics().boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, text);
    QRectF box = textRect.adjusted(-10, -10, 10, 10);
    box.moveCenter(QRectF(rect()).center());
    QPainterPath rounded;
    rounded.addRoundedRect(box, 10, 10);
    painter.fillPath(rounded, QColor(0, 0, 0, 128));
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(10, 10, -10, -10), Qt::AlignLeft, text);
    if (!layout) return;
    const ImageCanvas& canvas = layout->canvas;
    const Rect area = canvas.contentAreaRect();
    // Turns the fraction back into points, the reverse of what a touch does.
    const QPointF canvasPoint(area.x + interaction.imagePosition.canvasPoint.x * area.width,
                              area.y + interaction.imagePosition.canvasPoint.y * area.height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 255, 0, 128));
    painter.drawEllipse(canvasPoint, 3, 3);
    // Placed through the view's stored layout, while the green dot comes from the interaction. The
    // two dots coincide, up to rounding, when that layout matches the interaction.
    if (const std::optional<Rect> content = owner_->contentRect()) {
      const QPointF contentPoint(content->x + interaction.imagePosition.contentPoint.x * content->width,
                                 content->y + interaction.imagePosition.contentPoint.y * content->height);
      painter.setBrush(Qt::red);
      painter.drawEllipse(contentPoint, 5, 5);
    }
  }

 private:
  ImageInteractionView* owner_;
};

ImageInteractionView::ImageInteractionView(ValueBinding<ImageInteraction> interaction,
                                           ValueBinding<ImageScalePreference> preference, QWidget* parent)
    : QWidget(parent),
      interaction_(std::move(interaction)),
      preference_(std::move(preference)),
      // Drawn at twice the size, so they stay sharp on high-density screens.
      zoomInCursor_(zoomCursor(true, 2)),
      zoomOutCursor_(zoomCursor(false, 2)) {
  // Without tracking, Qt sends move events only while a button is held, and the hover pointer
  // would not follow the mouse.
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  // Reads the interaction binding, so its getter must already work when the view is constructed.
  updatePointer();
}

ImageInteractionView::~ImageInteractionView() = default;

void ImageInteractionView::setLayout(const ImageLayout::Calculation& layout) {
  // Stored before anything else, because the content geometry and the hover test below both read
  // it.
  layout_ = layout;
  updateContentGeometry();
  // The content may have moved under a resting pointer.
  hoverAt(hoverPoint_);
  if (debugOverlay_) debugOverlay_->update();
}

// The layout stays the one last set, so a changed anchor moves the content only once setLayout is
// called. What can change here is whether content exists and which pointer fits the scale.
void ImageInteractionView::interactionDidChange() {
  updateContentGeometry();
  hoverAt(hoverPoint_);
  if (debugOverlay_) debugOverlay_->update();
}

void ImageInteractionView::setContentWidget(QWidget* content) {
  // The old widget is deleted later, from the event loop, so it may still be finishing an event of
  // its own.
  if (content_) content_->deleteLater();
  content_ = content;
  if (!content) return;
  // Reparenting hides a widget, which is why show() has to follow.
  content->setParent(this);
  content->setAttribute(Qt::WA_TransparentForMouseEvents);
  content->show();
  // Puts the content beneath its siblings, so a debug overlay that is already open stays on top.
  content->lower();
  updateContentGeometry();
}

void ImageInteractionView::setShowDebugInfo(bool show) {
  // Nothing happens when the overlay is already in the wanted state, so repeated calls do not
  // stack up overlays.
  if (show == (debugOverlay_ != nullptr)) return;
  if (show) {
    debugOverlay_ = new DebugOverlay(this);
    debugOverlay_->setGeometry(rect());
    debugOverlay_->show();
    debugOverlay_->raise();
  } else {
    delete debugOverlay_;
    debugOverlay_ = nullptr;
  }
}

std::optional<Rect> ImageInteractionView::contentRect() const {
  return imageContentRect(interaction_.get(), layout_, devicePixelRatioF());
}

void ImageInteractionView::updateContentGeometry() {
  if (!content_) return;
  const std::optional<Rect> r = contentRect();
  content_->setVisible(r.has_value());
  // Rounds outwards to whole points: x = 10.4 with width 100 covers 10 to 111.
  if (r) content_->setGeometry(QRectF(r->x, r->y, r->width, r->height).toAlignedRect());
}

void ImageInteractionView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (debugOverlay_) debugOverlay_->setGeometry(rect());
}

void ImageInteractionView::hoverAt(std::optional<Point> point) {
  // Remembered so that the hit test can be repeated when the layout changes without any mouse
  // movement.
  hoverPoint_ = point;
  // A rectangle is looked up only when there is a point, so the point is present wherever it is
  // dereferenced below.
  const std::optional<Rect> r = point ? contentRect() : std::nullopt;
  isOverContent_ = r && r->contains(*point);
  updatePointer();
}

void ImageInteractionView::updatePointer() {
  // A pan is recognised by its stored starting offset. Code that changes the pressed, panning or
  // hover state must therefore do so before calling this.
  pointer_ = imageInteractionPointer(interaction_.get().imageScale(), isMouseDown_,
                                     draggingInitialOffset_.has_value(), isOverContent_);
  switch (pointer_) {
    case ImageInteractionPointer::arrow:
      setCursor(Qt::ArrowCursor);
      break;
    case ImageInteractionPointer::openHand:
      setCursor(Qt::OpenHandCursor);
      break;
    case ImageInteractionPointer::closedHand:
      setCursor(Qt::ClosedHandCursor);
      break;
    case ImageInteractionPointer::zoomIn:
    case ImageInteractionPointer::zoomOut:
      setCursor(pointer_ == ImageInteractionPointer::zoomIn ? zoomInCursor_ : zoomOutCursor_);
      break;
  }
}

QCursor ImageInteractionView::zoomCursor(bool zoomIn, double devicePixelRatio) {
  constexpr int side = 24;
  // At ratio 2 the pixmap has 48 pixels a side, yet the drawing below still uses coordinates from
  // 0 to 24, since the painter follows the pixmap's device pixel ratio.
  QPixmap pixmap(static_cast<int>(side * devicePixelRatio), static_cast<int>(side * devicePixelRatio));
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(9.5, 9.5);
  const double radius = 6.5;
  // A white rim under the black strokes keeps the magnifier visible on any photo.
  for (const auto& [color, extra] : {std::pair{QColor(Qt::white), 2.0}, std::pair{QColor(Qt::black), 0.0}}) {
    // White is drawn first and 2 units wider than black, so 1 unit of it shows on either side of
    // each stroke: 3.5 under 1.5, and 5 under 3 for the handle.
    QPen pen(color, 1.5 + extra, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    pen.setWidthF(3 + extra);
    painter.setPen(pen);
    painter.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    pen.setWidthF(1.5 + extra);
    painter.setPen(pen);
    painter.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
    if (zoomIn) painter.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
  }
  // Painting has to be finished before the pixmap is handed to the cursor.
  painter.end();
  // The hot spot takes whole numbers, so the lens centre at 9.5 becomes 10.
  return QCursor(pixmap, 10, 10);
}

bool ImageInteractionView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      hoverAt(pointOf(static_cast<QEnterEvent*>(event)->position()));
      break;
    case QEvent::Leave:
      hoverAt(std::nullopt);
      break;
    default:
      break;
  }
  // Enter and leave are only observed here. The base class must still get every event, since it is
  // what dispatches to the mouse, wheel and resize handlers.
  return QWidget::event(event);
}

void ImageInteractionView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  isMouseDown_ = true;
  dragRecognised_ = false;
  // The drag threshold is measured from this point for the whole press.
  pressPoint_ = pointOf(event->position());
  updatePointer();
}

void ImageInteractionView::mouseMoveEvent(QMouseEvent* event) {
  const Point p = pointOf(event->position());
  // While pressed the widget keeps the pointer even outside its area.
  hoverAt(rect().contains(event->position().toPoint()) ? std::optional<Point>(p) : std::nullopt);
  if (!isMouseDown_) return;
  // Straight-line distance: 1 right and 1 down is about 1.41 and still a click, while 2 right is a
  // drag. Once recognised it stays a drag, even if the pointer returns to where it was pressed.
  if (!dragRecognised_ && std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) >= dragMinimumDistance) {
    dragRecognised_ = true;
  }
  if (dragRecognised_) dragChanged(p);
}

void ImageInteractionView::mouseReleaseEvent(QMouseEvent* event) {
  // A left release without a left press seen by this view is left to the base class, so it cannot
  // count as a click.
  if (event->button() != Qt::LeftButton || !isMouseDown_) return QWidget::mouseReleaseEvent(event);
  const Point p = pointOf(event->position());
  isMouseDown_ = false;
  if (dragRecognised_) {
    dragRecognised_ = false;
    dragEnded(p);
  } else {
    click(p);
  }
  // Comes last, because the pointer depends on the pan and the scale that the drag or click has
  // just changed.
  updatePointer();
}

void ImageInteractionView::dragChanged(Point location) {
  if (!draggingInitialOffset_) {
    // Returning here leaves the starting offset empty, so a drag in a fit or fill view pans
    // nothing, and its release is not a click either.
    ImageInteraction interaction = interaction_.get();
    // Fit and fill views do not pan.
    if (!interaction.imageScale().isScaleOfContent()) return;
    // Taken before the touch, which overwrites the canvas point. Being set also marks the pan as
    // begun, so this block runs once per pan.
    draggingInitialOffset_ = interaction.imagePosition.canvasPoint;
    // Anchors at the place where the pan begins, not at the press point, so the content does not
    // jump by the distance covered before the drag was recognised.
    interaction.touch(location);
    interaction_.set(interaction);
    updatePointer();
  }
  // The touched content point follows the pointer exactly.
  ImageInteraction interaction = interaction_.get();
  interaction.move(location);
  interaction_.set(interaction);
}

void ImageInteractionView::dragEnded(Point location) {
  // Empty when the drag never became a pan, in which case there is nothing to finish.
  if (!draggingInitialOffset_) return;
  ImageInteraction interaction = interaction_.get();
  interaction.move(location);
  interaction_.set(interaction);
  // A move does not update the last touched position. Touching at the drop point does, so a later
  // change of magnification zooms about the place where the drag ended.
  interaction = interaction_.get();
  interaction.touch(location);
  interaction_.set(interaction);
  draggingInitialOffset_.reset();
}

void ImageInteractionView::click(Point location) {
  const ImageInteraction interaction = interaction_.get();
  if (!interaction.imageScale().isScaleOfContent()) {
    // In fit and fill views only a click on the image counts.
    const std::optional<Rect> r = contentRect();
    if (!r || !r->contains(location)) return;
  }
  ImageScalePreference preference = preference_.get();
  // Looks ahead on the current preference to see whether the toggle will zoom in. Nothing is
  // written to the preference yet.
  if (preference.toggledImageScale().isScaleOfContent()) {
    // Zooming in keeps the clicked content point under the pointer.
    ImageInteraction touched = interaction;
    // The touch must come before the preference changes, because a new magnification is anchored
    // at the last touched position.
    touched.touch(location);
    interaction_.set(touched);
  }
  // Read again, since setting the interaction runs outside code that may have changed the
  // preference.
  preference = preference_.get();
  preference.toggle();
  preference_.set(preference);
}

void ImageInteractionView::wheelEvent(QWheelEvent* event) {
  if (hoverPoint_) {
    // Pixel deltas are preferred when the device reports them. Otherwise one notch of 120 becomes
    // 120 / 12 = 10 points.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                         : QPointF(event->angleDelta()) / angleUnitsPerPoint;
    scroll(delta.x(), delta.y());
  }
  // Passed on, so that the widgets behind see it too.
  event->ignore();
}

void ImageInteractionView::scroll(double dx, double dy) {
  ImageInteraction interaction = interaction_.get();
  if (!interaction.imageScale().isScaleOfContent()) return;
  // A delta of 10 points adds 0.01, which moves the content by 8 points on a content area 800
  // wide. The last touched position is left alone.
  interaction.imagePosition.canvasPoint.x += dx / scrollStep;
  interaction.imagePosition.canvasPoint.y += dy / scrollStep;
  interaction_.set(interaction);
}

}  // namespace pelora
