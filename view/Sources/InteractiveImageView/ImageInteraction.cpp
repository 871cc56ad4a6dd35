/*
 * Keeps the anchor that ties a point of the content to a point of the canvas, both as fractions of
 * their size. A touch reads the current layout backwards to find the content point under the
 * pointer, and later moves shift only the canvas point, so that content point follows.
 */
#include "InteractiveImageView/ImageInteraction.h"

#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

// With a leading inset of 100 and a content area 400 wide, x = 300 gives 0.5. Points outside the
// area give values below 0 or above 1.
Point canvasPointAt(const ImageCanvas& canvas, Point point) {
  return {(point.x - canvas.contentAreaInsets.leading) / canvas.contentAreaSize.width,
          (point.y - canvas.contentAreaInsets.top) / canvas.contentAreaSize.height};
}

}  // namespace

void ImageInteraction::setImageScale(const ImageScale& scale) {
  if (!(scale == imageScale_)) {
    imagePosition = scale.isScaleOfContent() ? lastTouchedPosition : ImagePosition::center();
  }
  imageScale_ = scale;
}

std::optional<ImageCanvas> ImageInteraction::effectiveCanvas() const {
  if (!canvas) return std::nullopt;
  if (!imageScale_.isFillWindow()) return canvas;
  return ImageCanvas{canvas->canvasSize(), {}, canvas->displayScale};
}

std::optional<ImageLayout> ImageInteraction::layout() const {
  if (!canvas || !content) return std::nullopt;
  return ImageLayout{*effectiveCanvas(), *content, imagePosition, imageScale_};
}

void ImageInteraction::touch(Point point) {
  const std::optional<ImageLayout> current = layout();
  if (!current) {
    reportIssue("touch without content, canvas, or layout");
    return;
  }
  // Undoes the layout: with offset 50, scale 2 and content 200 points wide, x = 250 gives (250 -
  // 50) / 400 = 0.5.
  const ImageLayout::Calculation regular = current->regularCalculation();
  const double d = current->canvas.displayScale;
  const double contentWidth = current->content.sizeInPixels.width / d;
  const double contentHeight = current->content.sizeInPixels.height / d;
  const Point contentPoint{(point.x - regular.offset.width) / (contentWidth * regular.scale),
                           (point.y - regular.offset.height) / (contentHeight * regular.scale)};
  imagePosition = lastTouchedPosition = ImagePosition{canvasPointAt(current->canvas, point), contentPoint};
}

void ImageInteraction::move(Point point) {
  if (!canvas) {
    reportIssue("move without canvas");
    return;
  }
  // The content point and lastTouchedPosition stay as the last touch left them.
  imagePosition.canvasPoint = canvasPointAt(*effectiveCanvas(), point);
}

}  // namespace pelora
