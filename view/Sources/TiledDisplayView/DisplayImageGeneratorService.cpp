#include "TiledDisplayView/DisplayImageGeneratorService.h"

#include <chrono>
#include <exception>
#include <string>

#include "Concurrency/Cancellation.h"
#include "Concurrency/TaskPool.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger log("TiledDisplayView");
  return log;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(nanoseconds) / 1e9;
}

}  // namespace

std::shared_ptr<DisplayImageGeneratorService> DisplayImageGeneratorService::make(DisplayImageGeneratorPtr generator,
                                                                                  bool mayRenderToView, Size offset,
                                                                                  double scale) {
  return std::shared_ptr<DisplayImageGeneratorService>(
      new DisplayImageGeneratorService(std::move(generator), mayRenderToView, offset, scale));
}

DisplayImageGeneratorService::DisplayImageGeneratorService(DisplayImageGeneratorPtr generator_, bool mayRenderToView_,
                                                           Size offset_, double scale_)
    : mainQueue_(dependency<MainQueueKey>()) {
  // Observed first, so that every other observer of a write sees it counted.
  // A new write is asked for anew, even of a picture whose source could
  // not be read: the file may read now.
  countsGenerators_ = generator.observe([this] {
    ++generatorGeneration_;
    unreadableKey_.reset();
  });
  generator.set(std::move(generator_));
  mayRenderToView.set(mayRenderToView_);
  offset.set(offset_);
  scale.set(scale_);
}

// A running generation keeps the service alive on its own; one still queued
// finds the service gone and does nothing.
DisplayImageGeneratorService::~DisplayImageGeneratorService() = default;

void DisplayImageGeneratorService::setDidRenderToView(bool value) {
  if (!value) ++didRenderToViewResets_;
  didRenderToView_.set(value);
}

void DisplayImageGeneratorService::frameDidRender(std::uint64_t resetsWhenDrawn) {
  if (resetsWhenDrawn == didRenderToViewResets_ && !didRenderToView_.get()) didRenderToView_.set(true);
}

std::optional<DisplayImageConfig> DisplayImageGeneratorService::configuration() const {
  if (!outputSize.get()) return std::nullopt;
  return DisplayImageConfig{offset.get(), scale.get(), *outputSize.get()};
}

std::uint64_t DisplayImageGeneratorService::shownGeneration() const {
  if (currentDisplayImage_) return displayImageGeneration_;
  if (placeholderDisplayImage_) return placeholderGeneration_;
  return generatorGeneration_;
}

void DisplayImageGeneratorService::setCurrentDisplayImage(std::optional<DisplayImage> image, std::uint64_t generation) {
  const bool isImage = image.has_value();
  currentDisplayImage_ = std::move(image);
  displayImageGeneration_ = generation;
  if (isImage) {
    if (!didRenderToView_.get()) didRenderToView_.set(true);
    placeholderDisplayImage_.reset();
  }
}

void DisplayImageGeneratorService::setPlaceholder(std::optional<DisplayImage> image) {
  if (image && didRenderToView_.get()) return;
  placeholderDisplayImage_ = std::move(image);
  placeholderGeneration_ = generatorGeneration_;
  placeholderDidChange.set(placeholderDidChange.get() + 1);
}

void DisplayImageGeneratorService::cancel() {
  if (task_) task_->cancel();
  task_.reset();
}

void DisplayImageGeneratorService::generateOutputImage() {
  const DisplayImageGeneratorPtr current = generator.get();
  const std::optional<DisplayImageConfig> config = configuration();
  if (!mayRenderToView.get() || !current || !config) {
    setCurrentDisplayImage(std::nullopt);
    return;
  }
  const CacheKey key{current->identity(), current->imageScaleForOutputScale(scale.get())};
  // A picture whose source could not be read is not asked again at every
  // frame: only a new generator or another scale asks again.
  if (key == unreadableKey_) return;
  if (key == currentCacheKey_ && (task_ || currentDisplayImage_)) {
    // A generator of the same picture: what is shown, or being generated,
    // is the newest generation's too.
    (task_ ? asyncGeneration_ : displayImageGeneration_) = generatorGeneration_;
    return;
  }
  const bool keyChanged = key != currentCacheKey_;
  currentCacheKey_ = key;
  cancel();
  if (keyChanged && !didRenderToView_.get()) setCurrentDisplayImage(std::nullopt);

  const auto start = std::chrono::steady_clock::now();
  std::optional<DisplayImage> image;
  try {
    image = current->generate(*config);
  } catch (const DisplayImageSourceUnreadableError& unreadable) {
    logger().notice("No picture of an unreadable source: %s", unreadable.what());
    unreadableKey_ = key;
    if (isWaitingForOutputImage.get()) isWaitingForOutputImage.set(false);
    setCurrentDisplayImage(std::nullopt);
    return;
  } catch (...) {
    reportIssue("generateOutputImage: " + describeError(std::current_exception()));
    if (isWaitingForOutputImage.get()) isWaitingForOutputImage.set(false);
    setCurrentDisplayImage(std::nullopt);
    return;
  }
  if (image) {
    const double elapsed = secondsSince(start);
    if (elapsed > 0.01) logger().debug("DisplayImageGeneratorService sync %fs", elapsed);
    if (isWaitingForOutputImage.get()) isWaitingForOutputImage.set(false);
    setCurrentDisplayImage(std::move(image), generatorGeneration_);
  } else if (current->asAsync()) {
    isWaitingForOutputImage.set(true);
    startAsyncGeneration(current, *config, key);
  } else if (isWaitingForOutputImage.get()) {
    isWaitingForOutputImage.set(false);
  }
}

void DisplayImageGeneratorService::startAsyncGeneration(std::shared_ptr<const DisplayImageGenerating> generator_,
                                                        DisplayImageConfig config, CacheKey key) {
  asyncGeneration_ = generatorGeneration_;
  // The picture the window shows next comes before every other work, also
  // when the process may start no thread and every worker of the pool is
  // busy (an import under a limit on processes): queued as interactive work,
  // the thread the pool keeps for it takes the generation then. What the
  // generation waits for that it started itself runs on its own thread.
  const TaskPool::PriorityScope shownNext(TaskPool::Priority::interactive);
  task_ = Task<void>::detached([weak = weak_from_this(), generator_, config, key = std::move(key),
                                mainQueue = mainQueue_](std::stop_token stop) {
    const std::shared_ptr<DisplayImageGeneratorService> service = weak.lock();
    if (!service) return;
    const auto start = std::chrono::steady_clock::now();
    std::optional<DisplayImage> image;
    try {
      image = generator_->asAsync()->generateAsync(config, stop);
    } catch (const CancellationError&) {
      return;
    } catch (const DisplayImageSourceUnreadableError& unreadable) {
      logger().notice("No picture of an unreadable source: %s", unreadable.what());
      mainQueue->enqueue([service, stop, key] {
        if (stop.stop_requested()) return;
        service->task_.reset();
        service->unreadableKey_ = key;
        service->isWaitingForOutputImage.set(false);
      });
      return;
    } catch (...) {
      mainQueue->enqueue([service, stop, error = std::current_exception()] {
        if (stop.stop_requested()) return;
        reportIssue("generateOutputImage:generateAsync: " + describeError(error));
        service->task_.reset();
        service->isWaitingForOutputImage.set(false);
      });
      return;
    }
    if (stop.stop_requested()) return;
    if (image) {
      const double elapsed = secondsSince(start);
      if (elapsed > 0.1) logger().debug("DisplayImageGeneratorService async %fs", elapsed);
    }
    mainQueue->enqueue([service, stop, image = std::move(image)]() mutable {
      // A generation superseded while its result was queued never lands.
      if (stop.stop_requested()) return;
      service->task_.reset();
      service->isWaitingForOutputImage.set(false);
      if (image) {
        service->setCurrentDisplayImage(std::move(image), service->asyncGeneration_);
        service->asyncDidComplete.set(service->asyncDidComplete.get() + 1);
      } else {
        logger().error("generate async returned nil");
      }
    });
  });
}

std::optional<DisplayImageGeneratorService::ShownImage> DisplayImageGeneratorService::shownImage() const {
  const std::optional<DisplayImageConfig> config = configuration();
  if (!mayRenderToView.get() || !config) return std::nullopt;
  const std::optional<DisplayImage>& shown = currentDisplayImage_ ? currentDisplayImage_ : placeholderDisplayImage_;
  if (!shown) return std::nullopt;
  return ShownImage{*shown, *config};
}

ImagePtr DisplayImageGeneratorService::displayOutputImage() const {
  const std::optional<DisplayImageConfig> config = configuration();
  if (!mayRenderToView.get() || !config) return nullptr;
  const std::optional<DisplayImage>& shown = currentDisplayImage_ ? currentDisplayImage_ : placeholderDisplayImage_;
  if (!shown) return nullptr;
  const auto start = std::chrono::steady_clock::now();
  ImagePtr output = shown->outputImage(*config);
  const double elapsed = secondsSince(start);
  if (elapsed > 0.01) logger().debug("DisplayImageGeneratorService display %fs", elapsed);
  return output;
}

}  // namespace pelora
