/*
 * Keeps the contents of a view in step with its image, size and window scale. A new image first
 * shows what the cache holds and then schedules a generation, while a layout only schedules. The
 * key of the last scheduled generation is remembered, so repeated layouts with an equal key leave
 * its task alone.
 */
#include "StaticImageView/StaticImageNSView.h"

#include <QPainter>
#include <QRectF>

#include "StaticImageView/Internal/PassiveGeneration.h"

namespace pelora {

StaticImageNSViewBase::~StaticImageNSViewBase() = default;

void StaticImageNSViewBase::setContentMode(ImageContentMode mode) {
  if (mode == contentMode_) return;
  contentMode_ = mode;
  if (needsDisplay) needsDisplay();
}

void StaticImageNSViewBase::setWindowScale(std::optional<double> scale) {
  // A new scale is only stored; the next layout or image uses it. Losing the scale also forgets
  // the key, so a later layout starts afresh even for the same picture.
  windowScale_ = scale;
  if (!scale) cancelGeneration();
}

Size StaticImageNSViewBase::targetPixelSize() const {
  // Without a window scale, 2 pixels per point are assumed: bounds of 100 × 50 ask for 200 × 100.
  const double scale = windowScale_.value_or(2.0);
  return {bounds_.width * scale, bounds_.height * scale};
}

void StaticImageNSViewBase::layout() { scheduleGeneration(); }

void StaticImageNSViewBase::setErasedImage(std::shared_ptr<const AnyPassiveDisplayImage> image) {
  image_ = std::move(image);
  updateDisplay();
}

void StaticImageNSViewBase::clearImage() {
  setErasedImage(nullptr);
  // Setting no image ends the generation but keeps the contents, so they are emptied separately,
  // after the cancel.
  changeContents(std::nullopt);
}

void StaticImageNSViewBase::updateDisplay() {
  if (!image_) {
    // The contents stay: only the wait for a picture ends.
    cancelGeneration();
    return;
  }
  if (hasArea()) {
    if (auto held = image_->cachedImage(targetPixelSize())) changeContents(std::move(held));
  }
  scheduleGeneration();
}

void StaticImageNSViewBase::scheduleGeneration() {
  if (!image_ || !hasArea()) return;
  const Size pixelSize = targetPixelSize();
  std::optional<PassiveDisplayImageCacheKey> key = image_->cacheKey(pixelSize);
  // An absent key never counts as equal, so it does not hold back a new task.
  if (key && currentTaskKey_ && *key == *currentTaskKey_) return;
  if (generationTask_) generationTask_->cancel();
  currentTaskKey_ = std::move(key);
  // A failed key is not tried again until the key changes or the view's
  // generation is cancelled: neither outcome forgets it.
  generationTask_ = startPassiveGeneration(
      image_, pixelSize, [weak = std::weak_ptr<StaticImageNSViewBase>(weak_from_this())](std::optional<Bitmap> picture) {
        // No picture leaves the former contents showing.
        if (!picture) return;
        if (auto view = weak.lock()) view->changeContents(std::move(picture));
      });
}

void StaticImageNSViewBase::cancelGeneration() {
  if (generationTask_) generationTask_->cancel();
  generationTask_.reset();
  currentTaskKey_.reset();
}

void StaticImageNSViewBase::changeContents(std::optional<Bitmap> contents) {
  contents_ = std::move(contents);
  if (needsDisplay) needsDisplay();
  if (onImageDisplayChanged) onImageDisplayChanged();
}

void StaticImageNSViewBase::paint(QPainter& painter, const QRectF& target) const {
  if (contents_) drawPicture(painter, *contents_, target, contentMode_);
}

}  // namespace pelora
