/*
 * Paints the photo under the crop window and turns mouse, focus and Alt events into calls on the
 * crop rectangle. The crop itself is not stored here: layout reads it through readEffectiveCrop,
 * and the rectangle's edits come back through writeCalculation(). Three frames are in play: the
 * photo frame (0…size), the inner frame it is centred in, and the canvas. Pointer positions pass
 * through toInner() before the rectangle sees them. Nothing is painted until setConfiguration()
 * has given a size above zero.
 */
#include "CropEditorFeature/CropEditingView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "CropEditorFeature/CropViewModifiers.h"

namespace pelora {

namespace {

constexpr double kMinimumSide = 20;

}  // namespace

CropEditingView::CropEditingView(QWidget* parent) : QWidget(parent) {
  // Without tracking, moves arrive only while a button is down, and the hover cursor would not
  // follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  // The rectangle must exist before the filter is installed below, because eventFilter() uses it
  // unchecked.
  cropRect_ = std::make_unique<CropRectView>(
      this, [this] { return calculation(); }, [this](const CropCalculation& c) { writeCalculation(c); });
  // Alt is watched wherever it is pressed or released while the canvas lives.
  qApp->installEventFilter(this);
}

CropEditingView::~CropEditingView() {
  // The filter goes first: after the reset cropRect_ is null, and a key event reaching
  // eventFilter() would dereference it.
  qApp->removeEventFilter(this);
  cropRect_.reset();
}

void CropEditingView::setConfiguration(Configuration configuration) {
  // Stored before the rest, since innerFrameSize() below takes the orientation from it.
  configuration_ = std::move(configuration);
  const EffectiveCrop crop = readEffectiveCrop ? readEffectiveCrop() : EffectiveCrop{};
  CropRectView::Configuration rect;
  rect.orientation = configuration_.orientation;
  rect.perspectiveCorners = configuration_.perspectiveCorners;
  rect.size = configuration_.size;
  rect.isRatioConstrained = crop.crop.isRatioConstrained;
  // A limit handed to the rectangle, separate from the kMinimumSide that calculation() lays the
  // crop out with.
  rect.minCropSize = 50;
  rect.overlayType = configuration_.overlayType;
  cropRect_->setConfiguration(std::move(rect));
  const QSizeF inner = innerFrameSize();
  cropRect_->setArea({inner.width(), inner.height()});
  if (!configuration_.isCropRectVisible) cropRect_->release();
  update();
}

void CropEditingView::setContent(std::shared_ptr<const QImage> image) {
  content_ = std::move(image);
  update();
}

CropCalculation CropEditingView::calculation() const {
  const EffectiveCrop crop = readEffectiveCrop ? readEffectiveCrop() : EffectiveCrop{};
  return crop.calculation(configuration_.size, kMinimumSide);
}

void CropEditingView::writeCalculation(const CropCalculation& calculation) {
  if (!readEffectiveCrop || !writeEffectiveCrop) return;
  // The crop is read afresh and changed in place, so whatever setCalculation() leaves alone is
  // written back as it was. The size must be the one calculation() used, or the points would be
  // scaled wrongly. With either binding unset the edit is dropped.
  EffectiveCrop crop = readEffectiveCrop();
  crop.setCalculation(calculation, configuration_.size);
  writeEffectiveCrop(crop);
  update();
}

QSizeF CropEditingView::innerFrameSize() const {
  const QSizeF available = size();
  return configuration_.orientation.isQuarterTurn() ? available.transposed() : available;
}

QTransform CropEditingView::innerToCanvas() const {
  // On an 800 × 600 canvas a quarter turn has a 600 × 800 inner frame and a shift of (100, −100),
  // which takes its centre (300, 400) to the canvas centre (400, 300).
  const QSizeF inner = innerFrameSize();
  return orientationTransform(configuration_.orientation, inner) *
         QTransform::fromTranslate((width() - inner.width()) / 2, (height() - inner.height()) / 2);
}

QTransform CropEditingView::photoTransform() const {
  const QSizeF inner = innerFrameSize();
  const Size s = configuration_.size;
  const CropCenter c = readEffectiveCrop ? readEffectiveCrop().crop.center : CropCenter{};
  // Brings the crop centre to the middle of the photo frame: with a width of 600 and c.x = 0.25
  // the shift is 150, so x = 150 lands on 300. Qt applies the left factor of a product first, so
  // the turn that follows pivots on the crop centre.
  const QTransform moved = QTransform::fromTranslate(s.width * (0.5 - c.x), s.height * (0.5 - c.y));
  const QTransform turned = rotationTransform(calculation().rotationRadians, QPointF(s.width / 2, s.height / 2));
  const QTransform frame = QTransform::fromTranslate((inner.width() - s.width) / 2, (inner.height() - s.height) / 2);
  return moved * turned * frame * innerToCanvas();
}

QRectF CropEditingView::cropWindowRect() const {
  const Rect scaled = calculation().scaledCropRect();
  const Size s = configuration_.size;
  return {(s.width - scaled.width) / 2, (s.height - scaled.height) / 2, scaled.width, scaled.height};
}

void CropEditingView::paintEvent(QPaintEvent*) {
  if (configuration_.size.width <= 0 || configuration_.size.height <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF photo(0, 0, configuration_.size.width, configuration_.size.height);
  const QSizeF inner = innerFrameSize();
  const QTransform frame = QTransform::fromTranslate((inner.width() - photo.width()) / 2,
                                                     (inner.height() - photo.height()) / 2) * innerToCanvas();
  if (content_ && !content_->isNull()) {
    // The dimmed photo, then the crop window at full strength.
    painter.setTransform(photoTransform());
    painter.setOpacity(0.2);
    painter.drawImage(photo, *content_);
    painter.setOpacity(1);
    // The clip is set under the frame's transform, not the photo's, so the window stays upright
    // while the photo turns. QPainter keeps the clip where it was set when the transform changes
    // next.
    painter.setTransform(frame);
    painter.setClipRect(cropWindowRect());
    painter.setTransform(photoTransform());
    painter.drawImage(photo, *content_);
    // Left on, the clip would cut off what the crop rectangle paints outside the window.
    painter.setClipping(false);
  }
  if (configuration_.isCropRectVisible) {
    painter.setTransform(innerToCanvas());
    cropRect_->paint(painter, cropToolColor(this), cropToolHaloColor(this));
  }
}

Point CropEditingView::toInner(QPointF canvas) const {
  const QPointF p = innerToCanvas().inverted().map(canvas);
  return {p.x(), p.y()};
}

void CropEditingView::updateCursor(QPointF canvas) {
  if (!configuration_.isCropRectVisible) {
    unsetCursor();
    return;
  }
  // No choice leaves the present cursor in place, as during a move or a resize.
  if (const auto choice = cropRect_->hover(toInner(canvas))) setCursor(cropCursor(*choice));
}

void CropEditingView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !configuration_.isCropRectVisible) return QWidget::mousePressEvent(event);
  cropRect_->press(toInner(event->position()));
}

void CropEditingView::mouseMoveEvent(QMouseEvent* event) {
  // The button can still be down after a lost focus has ended the drag; isDragging() keeps those
  // moves from reaching the rectangle.
  if (configuration_.isCropRectVisible && (event->buttons() & Qt::LeftButton) && cropRect_->isDragging())
    cropRect_->move(toInner(event->position()));
  updateCursor(event->position());
  update();
}

void CropEditingView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  cropRect_->release();
  updateCursor(event->position());
  update();
}

void CropEditingView::leaveEvent(QEvent*) {
  cropRect_->leave();
  unsetCursor();
}

void CropEditingView::focusOutEvent(QFocusEvent* event) {
  // A drag that loses the focus ends where it is.
  if (event->reason() != Qt::PopupFocusReason) cropRect_->release();
  QWidget::focusOutEvent(event);
}

// A canvas hidden in mid-drag may not get the button's release, so the drag is ended here.
void CropEditingView::hideEvent(QHideEvent* event) {
  cropRect_->release();
  QWidget::hideEvent(event);
}

void CropEditingView::resizeEvent(QResizeEvent*) {
  // The area is in inner-frame terms, so a quarter turn swaps the sides here too.
  const QSizeF inner = innerFrameSize();
  cropRect_->setArea({inner.width(), inner.height()});
}

bool CropEditingView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Each event reaches the filter once per receiver up the chain; only
      // Alt itself changes the flag.
      if (key->key() == Qt::Key_Alt) cropRect_->setOptionDown(event->type() == QEvent::KeyPress);
      break;
    }
    case QEvent::FocusIn:
      // Alt may have changed while another application had the keyboard, so its state is asked for
      // instead of waiting for a key event.
      if (watched == this) cropRect_->setOptionDown(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
