// A passive display image drawn by something that paints many of them, such
// as the photo grid: a plain object a cell owns (no widget per photo). It
// shows at once what the passive cache holds for its pixel size and
// generates the rest in a task that ends when the picture is no longer
// wanted; a generation the system refused a thread or a process is asked
// again after a pause. Used on the main thread only; results come back on the main queue.
//
// The owner reports what a view system would: the bounds in points, the
// window's scale (none outside a window, where 2 is assumed), then calls
// layout() after a change of either. It paints with paint() when asked
// through needsDisplay.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Concurrency/Task.h"
#include "StaticImageView/Internal/AnyPassiveDisplayImage.h"
#include "StaticImageView/Internal/PictureDrawing.h"

class QPainter;
class QRectF;

namespace pelora {

class StaticImageWidgetBase : public std::enable_shared_from_this<StaticImageWidgetBase> {
 public:
  virtual ~StaticImageWidgetBase();
  StaticImageWidgetBase(const StaticImageWidgetBase&) = delete;
  StaticImageWidgetBase& operator=(const StaticImageWidgetBase&) = delete;

  // Fit at creation; a change shows at once, without a new generation.
  ImageContentMode contentMode() const { return contentMode_; }
  void setContentMode(ImageContentMode mode);

  Size bounds() const { return bounds_; }
  void setBounds(Size bounds) { bounds_ = bounds; }
  std::optional<double> windowScale() const { return windowScale_; }
  // None: the view left its window, which ends its generation and forgets
  // its key, so the next layout in a window starts again.
  void setWindowScale(std::optional<double> scale);
  // The bounds in device pixels: times the window's scale, or 2 outside a window.
  Size targetPixelSize() const;

  // Starts a generation when the key for the current pixel size differs from
  // the last one started.
  void layout();
  // Starts the generation anew, also for the key started last: a failed key
  // is otherwise not tried again (for the owner that learns that the
  // picture's source may read now).
  void generateAgain();

  // The picture shown, or none; it stays while a new one is generated.
  const std::optional<Bitmap>& contents() const { return contents_; }
  bool hasImage() const { return contents_.has_value(); }
  // Forgets the image (ending its generation) and empties the contents.
  void clearImage();

  // The key of the generation started last, and its task.
  const std::optional<PassiveDisplayImageCacheKey>& currentTaskKey() const { return currentTaskKey_; }
  const std::optional<Task<void>>& generationTask() const { return generationTask_; }

  // Called after the view changed its contents.
  std::function<void()> onImageDisplayChanged;
  // Called whenever what paint() draws changed.
  std::function<void()> needsDisplay;

  // Draws the contents into `target` by the content mode, clipped to it.
  void paint(QPainter& painter, const QRectF& target) const;

 protected:
  StaticImageWidgetBase() = default;
  const std::shared_ptr<const AnyPassiveDisplayImage>& erasedImage() const { return image_; }
  void setErasedImage(std::shared_ptr<const AnyPassiveDisplayImage> image);

 private:
  void updateDisplay();
  void scheduleGeneration();
  // The generation the system refused, started anew.
  void retryGeneration();
  void cancelGeneration();
  void changeContents(std::optional<Bitmap> contents);
  bool hasArea() const { return bounds_.width > 0 && bounds_.height > 0; }

  std::shared_ptr<const AnyPassiveDisplayImage> image_;
  ImageContentMode contentMode_ = ImageContentMode::fit;
  std::optional<PassiveDisplayImageCacheKey> currentTaskKey_;
  std::optional<Task<void>> generationTask_;
  std::optional<Bitmap> contents_;
  Size bounds_;
  std::optional<double> windowScale_;
};

template <PassiveDisplayImageGenerating Generator>
class StaticImageWidget final : public StaticImageWidgetBase {
 public:
  // Always owned by a shared pointer: its tasks hold it weakly, so a view
  // freed while its picture renders is not kept alive and draws nothing.
  static std::shared_ptr<StaticImageWidget> make() { return std::shared_ptr<StaticImageWidget>(new StaticImageWidget); }

  std::optional<PassiveDisplayImage<Generator>> displayImage() const {
    if (!erasedImage()) return std::nullopt;
    return unboxPassiveDisplayImage<Generator>(*erasedImage());
  }
  // Shows what the cache holds for the current pixel size, then generates.
  // None ends the generation and keeps the contents.
  void setDisplayImage(std::optional<PassiveDisplayImage<Generator>> image) {
    setErasedImage(image ? erasePassiveDisplayImage(std::move(*image)) : nullptr);
  }

 private:
  StaticImageWidget() = default;
};

}  // namespace pelora
