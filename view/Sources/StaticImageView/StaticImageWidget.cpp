/*
 * Keeps a drawn picture in step with its image and pixel size. Both layout() and a new image lead
 * to scheduleGeneration(), which compares cache keys before it starts a task. Pictures from the
 * cache and from the task all pass through changeContents(), which stores them and notifies the
 * owner. The key outlives a finished task, so repeated layouts at an unchanged size start nothing.
 */
#include "StaticImageView/StaticImageWidget.h"

#include <QPainter>
#include <QRectF>

#include "StaticImageView/Internal/PassiveGeneration.h"

namespace pelora {

StaticImageWidgetBase::~StaticImageWidgetBase() = default;

void StaticImageWidgetBase::setContentMode(ImageContentMode mode) {
  if (mode == contentMode_) return;
  contentMode_ = mode;
  if (needsDisplay) needsDisplay();
}

void StaticImageWidgetBase::setWindowScale(std::optional<double> scale) {
  windowScale_ = scale;
  if (!scale) cancelGeneration();
}

Size StaticImageWidgetBase::targetPixelSize() const {
  // Bounds of 100 by 80 without a window scale give 200 by 160.
  const double scale = windowScale_.value_or(2.0);
  return {bounds_.width * scale, bounds_.height * scale};
}

void StaticImageWidgetBase::layout() { scheduleGeneration(); }

void StaticImageWidgetBase::generateAgain() { retryGeneration(); }

void StaticImageWidgetBase::setErasedImage(std::shared_ptr<const AnyPassiveDisplayImage> image) {
  image_ = std::move(image);
  updateDisplay();
}

void StaticImageWidgetBase::clearImage() {
  // Dropping the image leaves the old picture in place, so the contents are emptied separately.
  setErasedImage(nullptr);
  changeContents(std::nullopt);
}

void StaticImageWidgetBase::updateDisplay() {
  if (!image_) {
    // The contents stay: only the wait for a picture ends.
    cancelGeneration();
    return;
  }
  if (hasArea()) {
    // A cache miss leaves the previous picture showing.
    if (auto held = image_->cachedImage(targetPixelSize())) changeContents(std::move(held));
  }
  scheduleGeneration();
}

void StaticImageWidgetBase::scheduleGeneration() {
  if (!image_ || !hasArea()) return;
  const Size pixelSize = targetPixelSize();
  std::optional<PassiveDisplayImageCacheKey> key = image_->cacheKey(pixelSize);
  // An absent key never counts as equal, so without one each call cancels the task and starts
  // another.
  if (key && currentTaskKey_ && *key == *currentTaskKey_) return;
  if (generationTask_) generationTask_->cancel();
  currentTaskKey_ = std::move(key);
  // A failed key is not tried again until the key changes or the view's
  // generation is cancelled: neither outcome forgets it. One the system
  // refused is asked again after a pause.
  const std::weak_ptr<StaticImageWidgetBase> weak = weak_from_this();
  generationTask_ = startPassiveGeneration(
      image_, pixelSize,
      [weak](std::optional<Bitmap> picture) {
        if (!picture) return;
        if (auto view = weak.lock()) view->changeContents(std::move(picture));
      },
      [weak] {
        if (auto view = weak.lock()) view->retryGeneration();
      });
}

void StaticImageWidgetBase::retryGeneration() {
  generationTask_.reset();
  // With the key kept, scheduleGeneration() would see an equal one and return without starting.
  currentTaskKey_.reset();
  scheduleGeneration();
}

void StaticImageWidgetBase::cancelGeneration() {
  if (generationTask_) generationTask_->cancel();
  generationTask_.reset();
  currentTaskKey_.reset();
}

void StaticImageWidgetBase::changeContents(std::optional<Bitmap> contents) {
  contents_ = std::move(contents);
  if (needsDisplay) needsDisplay();
  if (onImageDisplayChanged) onImageDisplayChanged();
}

void StaticImageWidgetBase::paint(QPainter& painter, const QRectF& target) const {
  if (contents_) drawPicture(painter, *contents_, target, contentMode_);
}

}  // namespace pelora
