// A passive display image as a widget (the passive photo display): the
// picture scaled to fill the widget (clipped), a loading view behind it
// while a picture is generated, and the first picture faded in when an
// initial animation is given. It shows at once what the passive cache holds
// and generates the rest in a task bound to the cache key: a change of size,
// device pixel ratio or image restarts it only when the key changes, and a
// generation the system refused a thread or a process is asked again after
// a pause. The previous picture stays while the next one is generated.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QEasingCurve>
#include <QWidget>

#include "Concurrency/Task.h"
#include "StaticImageView/Internal/AnyPassiveDisplayImage.h"
#include "StaticImageView/Internal/PictureDrawing.h"

class QVariantAnimation;

namespace pelora {

// How the first picture appears: faded in over the duration.
struct StaticImageLoadAnimation {
  int durationMilliseconds = 250;
  QEasingCurve::Type easing = QEasingCurve::InOutQuad;
};

// A small indeterminate spinner of our own.
class PassiveDisplayImageDefaultLoadingView final : public QWidget {
 public:
  explicit PassiveDisplayImageDefaultLoadingView(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* turn_;
  double phase_ = 0;
};

class StaticImageViewBase : public QWidget {
 public:
  ~StaticImageViewBase() override;

  // The picture shown, and whether the loading view shows.
  const std::optional<Bitmap>& cgImage() const { return cgImage_; }
  bool isLoading() const { return isLoading_; }
  QWidget* loadingView() const { return loading_; }
  // The opacity the picture is drawn with (below 1 while it fades in).
  double imageOpacity() const { return imageOpacity_; }

  // Fill unless set; nothing in the application changes it.
  ImageContentMode contentMode() const { return contentMode_; }
  void setContentMode(ImageContentMode mode);
  // With reduced motion the first picture appears at once.
  void setReducedMotion(bool reduced) { reducedMotion_ = reduced; }

  // The size in device pixels for which pictures are requested.
  Size targetPixelSize() const;
  // The task generating for the current key, while there is one.
  const std::optional<Task<void>>& generationTask() const { return task_; }

 protected:
  StaticImageViewBase(std::shared_ptr<const AnyPassiveDisplayImage> image,
                      std::optional<StaticImageLoadAnimation> initialLoadAnimation,
                      const std::function<QWidget*()>& loading, QWidget* parent);
  const std::shared_ptr<const AnyPassiveDisplayImage>& erasedImage() const { return image_; }
  void setErasedImage(std::shared_ptr<const AnyPassiveDisplayImage> image);

  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class PictureLayer;
  // What the generation task is bound to: the key (absent keys are equal),
  // or nothing at all while the widget has no area.
  struct TaskBinding {
    bool hasArea = false;
    std::optional<PassiveDisplayImageCacheKey> key;
    bool operator==(const TaskBinding&) const = default;
  };
  TaskBinding currentBinding() const;
  void followKey();
  void startTask(const TaskBinding& binding);
  void cancelTask();
  void finishGeneration(std::optional<Bitmap> picture);
  void setLoading(bool loading);
  void setPicture(std::optional<Bitmap> picture, bool animated);
  void placeChildren();

  std::shared_ptr<const AnyPassiveDisplayImage> image_;
  std::optional<StaticImageLoadAnimation> initialLoadAnimation_;
  QWidget* loading_;
  PictureLayer* pictureLayer_;
  QVariantAnimation* fadeIn_;
  std::optional<Bitmap> cgImage_;
  bool isLoading_ = false;
  double imageOpacity_ = 1;
  ImageContentMode contentMode_ = ImageContentMode::fill;
  bool reducedMotion_ = false;
  bool appeared_ = false;
  std::optional<TaskBinding> binding_;
  std::optional<Task<void>> task_;
};

template <PassiveDisplayImageGenerating Generator>
class StaticImageView final : public StaticImageViewBase {
 public:
  // `loading` builds the loading view; without one, a small spinner.
  explicit StaticImageView(PassiveDisplayImage<Generator> displayImage,
                           std::optional<StaticImageLoadAnimation> initialLoadAnimation = std::nullopt,
                           const std::function<QWidget*()>& loading = {}, QWidget* parent = nullptr)
      : StaticImageViewBase(erasePassiveDisplayImage(std::move(displayImage)), initialLoadAnimation, loading,
                            parent) {}

  const PassiveDisplayImage<Generator>& displayImage() const {
    return unboxPassiveDisplayImage<Generator>(*erasedImage());
  }
  void setDisplayImage(PassiveDisplayImage<Generator> displayImage) {
    setErasedImage(erasePassiveDisplayImage(std::move(displayImage)));
  }
};

}  // namespace pelora
