// Keeps a generator's display image current for a changing placement:
// generates at once, or in one cancellable background task (interactive
// work of the task pool: the picture comes first, whatever else the pool
// runs or whether a thread may start), and on every
// frame places the image (or a placeholder until the first image has been
// shown) into the output surface. Main thread only; its observable fields let
// the display view redraw exactly when the picture may have changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Clocks/Scheduler.h"
#include "Concurrency/Task.h"
#include "DisplayImage/DisplayImage.h"
#include "ObservableValue/ObservableValue.h"

namespace pelora {

class DisplayImageGeneratorService : public std::enable_shared_from_this<DisplayImageGeneratorService> {
 public:
  // What a display image was generated for. Offset and output size are left
  // out: panning and resizing only re-place the current image.
  struct CacheKey {
    DisplayImageGeneratorIdentity generator;
    double imageScale = 1;
    bool operator==(const CacheKey&) const = default;
  };

  // Results of background generations return through the main queue of the
  // dependencies in effect here.
  static std::shared_ptr<DisplayImageGeneratorService> make(DisplayImageGeneratorPtr generator, bool mayRenderToView,
                                                            Size offset, double scale);
  ~DisplayImageGeneratorService();
  DisplayImageGeneratorService(const DisplayImageGeneratorService&) = delete;
  DisplayImageGeneratorService& operator=(const DisplayImageGeneratorService&) = delete;

  // Observable fields. Writes of equal values do not notify, except for
  // `generator`, whose every write does; `currentOutputImage` compares by identity.
  ObservableValue<std::int64_t> asyncDidComplete{0};
  ObservableValue<std::int64_t> placeholderDidChange{0};
  ObservableValue<bool> isWaitingForOutputImage{false};
  ObservableValue<DisplayImageGeneratorPtr> generator{nullptr, ObservableNotification::onEveryWrite};
  ObservableValue<Size> offset;
  ObservableValue<double> scale{1};
  ObservableValue<std::optional<Size>> outputSize;
  ObservableValue<bool> mayRenderToView{false};
  ObservableValue<ImagePtr> currentOutputImage;

  // Whether something, placeholder or real image, has been shown.
  const ObservableValue<bool>& didRenderToView() const { return didRenderToView_; }
  void setDidRenderToView(bool value);
  // A frame notes this before it is drawn and hands it to
  // `frameDidRender` when it has finished: a frame drawn before the owner set
  // `didRenderToView` back to false (a reset, new content) does not count for
  // the new content.
  std::uint64_t didRenderToViewResets() const { return didRenderToViewResets_; }
  void frameDidRender(std::uint64_t resetsWhenDrawn);
  // How many times `generator` has been written: each write is a new
  // picture (an edit, another photo).
  std::uint64_t generatorGeneration() const { return generatorGeneration_; }
  // The generation of what a frame drawn now shows: the one the current
  // display image was generated at, else the one the placeholder was offered
  // at, else (nothing to show) the current one. While a newer picture is
  // generated in the background the older image stays, with its generation.
  std::uint64_t shownGeneration() const;

  // Brings the display image up to date for the current configuration; the
  // drawer calls it at the start of every frame. A failure is a runtime
  // issue, except a source that cannot be read as an image: that one is
  // logged, and its picture is not asked again until `generator` is
  // written again or the scale asks for another.
  void generateOutputImage();
  // The image of this frame: the current display image, else the
  // placeholder, placed for the current configuration.
  ImagePtr displayOutputImage() const;
  // What `displayOutputImage` places: the display image of this frame and
  // its configuration; absent when that image is nothing.
  struct ShownImage {
    DisplayImage image;
    DisplayImageConfig config;
  };
  std::optional<ShownImage> shownImage() const;
  // Offers a placeholder (refused once something has been shown) or, with
  // nothing, removes it.
  void setPlaceholder(std::optional<DisplayImage> image);
  // Cancels the running background generation and forgets it.
  void cancel();

  // For inspection.
  const std::optional<DisplayImage>& currentDisplayImage() const { return currentDisplayImage_; }
  const std::optional<DisplayImage>& placeholderDisplayImage() const { return placeholderDisplayImage_; }
  const std::optional<CacheKey>& currentCacheKey() const { return currentCacheKey_; }
  bool isGenerating() const { return task_.has_value(); }

  // The configuration exists only while `outputSize` is set.
  std::optional<DisplayImageConfig> configuration() const;

 private:
  DisplayImageGeneratorService(DisplayImageGeneratorPtr generator, bool mayRenderToView, Size offset, double scale);
  void setCurrentDisplayImage(std::optional<DisplayImage> image, std::uint64_t generation = 0);
  void startAsyncGeneration(std::shared_ptr<const DisplayImageGenerating> generator, DisplayImageConfig config,
                            CacheKey key);

  std::optional<DisplayImage> currentDisplayImage_;
  std::optional<DisplayImage> placeholderDisplayImage_;
  std::optional<CacheKey> currentCacheKey_;
  // The picture whose source could not be read (DisplayImageSourceUnreadableError),
  // until the generator is written again.
  std::optional<CacheKey> unreadableKey_;
  std::optional<Task<void>> task_;
  ObservableValue<bool> didRenderToView_{false};
  std::uint64_t didRenderToViewResets_ = 0;
  std::uint64_t generatorGeneration_ = 0;
  std::uint64_t displayImageGeneration_ = 0;
  std::uint64_t placeholderGeneration_ = 0;
  std::uint64_t asyncGeneration_ = 0;  // of the running background generation
  ObservationToken countsGenerators_;
  std::shared_ptr<Scheduler> mainQueue_;
};

}  // namespace pelora
