/*
 * Shows a picture above a loading view and asks for another when the needed one changes. Showing,
 * resizing, a screen change and a new image all lead to followKey(), which compares the binding
 * (whether there is area, and the cache key) with the last one started and starts a task only when
 * they differ. The outcome arrives in finishGeneration(), which sets the picture and hides the
 * loading view. Hiding the widget cancels the task and forgets the binding, so the next show
 * starts again.
 */
#include "StaticImageView/StaticImageView.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include "StaticImageView/Internal/PassiveGeneration.h"

namespace pelora {

namespace {

// The spinner: 16 points across (the small control size), one turn a second.
constexpr int spinnerSide = 16;
constexpr int spinnerTurnMilliseconds = 1000;
constexpr int spinnerArcDegrees = 270;
// The picture is drawn a hair larger than its frame, so that rounding never
// leaves a seam of background at its right or bottom edge.
constexpr double pictureEnlargement = 1.0001;

}  // namespace

PassiveDisplayImageDefaultLoadingView::PassiveDisplayImageDefaultLoadingView(QWidget* parent)
    : QWidget(parent), turn_(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(spinnerSide, spinnerSide);
  turn_->setStartValue(0.0);
  turn_->setEndValue(360.0);
  turn_->setDuration(spinnerTurnMilliseconds);
  // Minus one repeats the turn until stop() is called.
  turn_->setLoopCount(-1);
  QObject::connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // The arc starts at this angle negated, so a growing phase turns the spinner clockwise: 90
    // starts it at −1440 sixteenths, which is six o'clock.
    phase_ = value.toDouble();
    update();
  });
}

QSize PassiveDisplayImageDefaultLoadingView::sizeHint() const { return {spinnerSide, spinnerSide}; }

void PassiveDisplayImageDefaultLoadingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor ink = palette().color(QPalette::WindowText);
  ink.setAlphaF(0.6);
  painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
  // The inset of 2 turns 16 points into a circle 12 across and leaves room for the pen, which
  // reaches 1 beyond the path.
  const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
  // Qt counts arcs in sixteenths of a degree, anticlockwise.
  painter.drawArc(circle, static_cast<int>(-phase_ * 16), spinnerArcDegrees * 16);
}

// The spinner turns only while it can be seen.
void PassiveDisplayImageDefaultLoadingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  turn_->start();
}

void PassiveDisplayImageDefaultLoadingView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  turn_->stop();
}

// Draws the picture above the loading view; clicks go through it.
class StaticImageViewBase::PictureLayer final : public QWidget {
 public:
  explicit PictureLayer(StaticImageViewBase* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!owner_->cgImage_) return;
    QPainter painter(this);
    painter.setOpacity(owner_->imageOpacity_);
    drawPicture(painter, *owner_->cgImage_, QRectF(rect()), owner_->contentMode_, pictureEnlargement);
  }

 private:
  // Also the Qt parent, which deletes this layer. Its picture, opacity and mode are read at each
  // paint, so changing one of them needs an update() of the layer to be seen.
  StaticImageViewBase* owner_;
};

// The image must not be null, as its key is asked for without a test. An empty `loading` gives the
// spinner; otherwise the function must return a widget, which becomes a child and is deleted with
// this view.
StaticImageViewBase::StaticImageViewBase(std::shared_ptr<const AnyPassiveDisplayImage> image,
                                         std::optional<StaticImageLoadAnimation> initialLoadAnimation,
                                         const std::function<QWidget*()>& loading, QWidget* parent)
    : QWidget(parent),
      image_(std::move(image)),
      initialLoadAnimation_(initialLoadAnimation),
      loading_(loading ? loading() : new PassiveDisplayImageDefaultLoadingView),
      fadeIn_(new QVariantAnimation(this)) {
  loading_->setParent(this);
  // Hidden explicitly, or Qt would show it together with its parent before anything is loading.
  loading_->hide();
  pictureLayer_ = new PictureLayer(this);
  pictureLayer_->raise();
  fadeIn_->setStartValue(0.0);
  fadeIn_->setEndValue(1.0);
  QObject::connect(fadeIn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    imageOpacity_ = value.toDouble();
    pictureLayer_->update();
  });
  placeChildren();
}

// A callback still queued finds the stop requested or its QPointer null, so it does not reach the
// destroyed view.
StaticImageViewBase::~StaticImageViewBase() { cancelTask(); }

void StaticImageViewBase::setContentMode(ImageContentMode mode) {
  contentMode_ = mode;
  pictureLayer_->update();
}

Size StaticImageViewBase::targetPixelSize() const {
  // Widget sizes are in points: 200 × 100 at a ratio of 1.5 asks for 300 × 150 pixels.
  const double scale = devicePixelRatioF();
  return {width() * scale, height() * scale};
}

void StaticImageViewBase::setErasedImage(std::shared_ptr<const AnyPassiveDisplayImage> image) {
  image_ = std::move(image);
  followKey();
}

void StaticImageViewBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
  followKey();
}

void StaticImageViewBase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Set ahead of followKey(), which does nothing while this is false.
  appeared_ = true;
  const TaskBinding binding = currentBinding();
  if (binding.hasArea) {
    // A held picture is set in this same call and without a fade. The one generated afterwards is
    // then no longer the first, so it does not fade in either.
    if (auto held = image_->cachedImage(targetPixelSize())) setPicture(std::move(held), false);
  }
  followKey();
}

void StaticImageViewBase::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  appeared_ = false;
  cancelTask();
  // With the binding kept, the next show would find it equal and start no task, although this one
  // was cancelled.
  binding_.reset();
}

bool StaticImageViewBase::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Another screen can have another pixel ratio, and with it another target size and key. If the
  // key comes out equal, nothing restarts.
  if (event->type() == QEvent::ScreenChangeInternal) followKey();
  return handled;
}

StaticImageViewBase::TaskBinding StaticImageViewBase::currentBinding() const {
  // Qt lays widgets out at zero size before showing them: a target without
  // area asks for nothing, rather than failing to render an empty picture.
  const Size pixelSize = targetPixelSize();
  if (pixelSize.width <= 0 || pixelSize.height <= 0) return {};
  // Area without a key differs from no area at all, so gaining a size counts as a change even when
  // there is no key.
  return {true, image_->cacheKey(pixelSize)};
}

void StaticImageViewBase::followKey() {
  if (!appeared_) return;
  const TaskBinding binding = currentBinding();
  if (binding_ && *binding_ == binding) return;
  startTask(binding);
}

void StaticImageViewBase::startTask(const TaskBinding& binding) {
  cancelTask();
  binding_ = binding;
  // Without area the picture and the loading view stay as they are; the binding is stored, so
  // gaining area is seen as a change.
  if (!binding.hasArea) return;
  if (!image_->hasGenerator()) {
    // With nothing to generate, the former picture goes and the loading view stays until an image
    // with a generator is set.
    setPicture(std::nullopt, false);
    setLoading(true);
    return;
  }
  setLoading(true);
  // One the system refused is asked again after a pause, the loading view
  // showing meanwhile.
  const QPointer<StaticImageViewBase> view(this);
  task_ = startPassiveGeneration(
      image_, targetPixelSize(),
      [view](std::optional<Bitmap> picture) {
        if (view) view->finishGeneration(std::move(picture));
      },
      [view] {
        if (!view || !view->binding_) return;
        // Copied, since startTask() overwrites the member while it still reads its argument. It is
        // called directly because followKey() would find the binding unchanged and return.
        const TaskBinding binding = *view->binding_;
        view->startTask(binding);
      });
}

void StaticImageViewBase::cancelTask() {
  if (task_) task_->cancel();
  task_.reset();
}

void StaticImageViewBase::finishGeneration(std::optional<Bitmap> picture) {
  // Read before setPicture() replaces the picture. Only a picture arriving where none was shown
  // fades in, and only with an animation given and reduced motion off.
  const bool first = !cgImage_.has_value();
  const bool animated = picture && first && initialLoadAnimation_ && !reducedMotion_;
  setPicture(std::move(picture), animated);
  setLoading(false);
}

void StaticImageViewBase::setLoading(bool loading) {
  isLoading_ = loading;
  loading_->setVisible(loading);
}

void StaticImageViewBase::setPicture(std::optional<Bitmap> picture, bool animated) {
  cgImage_ = std::move(picture);
  // A fade still running would go on overwriting the opacity set below.
  fadeIn_->stop();
  if (animated) {
    imageOpacity_ = 0;
    // `animated` requires initialLoadAnimation_ to be present; finishGeneration() checks that, and
    // the other callers pass false.
    fadeIn_->setDuration(initialLoadAnimation_->durationMilliseconds);
    fadeIn_->setEasingCurve(initialLoadAnimation_->easing);
    fadeIn_->start();
  } else {
    imageOpacity_ = 1;
  }
  pictureLayer_->update();
}

void StaticImageViewBase::placeChildren() {
  pictureLayer_->setGeometry(rect());
  QSize size = loading_->sizeHint();
  // A widget without a layout or a hint of its own reports an invalid size, so its current size is
  // taken. In a view of 100 × 60 the spinner lands at (42, 22).
  if (!size.isValid()) size = loading_->size();
  size = size.boundedTo(this->size());
  loading_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

}  // namespace pelora
