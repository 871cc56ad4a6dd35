// The whole state of one interactive image view as a plain value: the
// measured canvas, the content, where the content is anchored, the last
// point the user touched and the image scale. Gestures change it through
// `touch` and `move`; nothing clamps the anchor, so the content may be moved
// entirely out of view.
#pragma once

#include <optional>

#include "InteractiveImageView/ImageLayout.h"

namespace pelora {

class ImageInteraction {
 public:
  std::optional<ImageCanvas> canvas;  // absent until the view has been measured
  std::optional<ImageContent> content;
  ImagePosition imagePosition;        // the anchor used for layout
  ImagePosition lastTouchedPosition;  // a change to a magnification zooms about it

  ImageInteraction() = default;
  ImageInteraction(std::optional<ImageCanvas> canvas, std::optional<ImageContent> content,
                   ImagePosition imagePosition, ImageScale imageScale)
      : canvas(canvas), content(content), imagePosition(imagePosition), lastTouchedPosition(imagePosition),
        imageScale_(imageScale) {}

  const ImageScale& imageScale() const { return imageScale_; }
  // An equal scale keeps the positions; a magnification anchors at the last
  // touched position; an inset scale centres. The scale is stored either way.
  void setImageScale(const ImageScale& scale);

  // The canvas the layout uses: for the fill-window scale the whole drawing
  // area (insets 0), else the canvas as measured.
  std::optional<ImageCanvas> effectiveCanvas() const;
  // Absent without canvas or content.
  std::optional<ImageLayout> layout() const;

  // Anchors the content at `point` (points in the drawing area) without
  // moving it: the point under it becomes both positions. Reported and
  // ignored without canvas, content or layout.
  void touch(Point point);
  // Puts the anchored content point at `point`. Reported and ignored
  // without canvas.
  void move(Point point);

  bool operator==(const ImageInteraction&) const = default;

 private:
  ImageScale imageScale_ = ImageScale::InsetOfCanvas::small();
};

}  // namespace pelora
