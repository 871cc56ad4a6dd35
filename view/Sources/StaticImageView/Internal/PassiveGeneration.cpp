#include "StaticImageView/Internal/PassiveGeneration.h"

#include <string>

#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

std::string generationErrorText(const std::exception_ptr& error) {
  return "Passive display image generation failed: " + describeError(error);
}

}  // namespace

Task<void> startPassiveGeneration(std::shared_ptr<const AnyPassiveDisplayImage> image, Size pixelSize,
                                  std::function<void(std::optional<Bitmap>)> deliver) {
  return Task<void>([image = std::move(image), pixelSize, deliver = std::move(deliver),
                     mainQueue = dependency<MainQueueKey>()](std::stop_token stop) {
    std::optional<Bitmap> picture;
    try {
      picture = image->generateImage(pixelSize);
    } catch (const CancellationError&) {
      return;
    } catch (...) {
      mainQueue->enqueue([message = generationErrorText(std::current_exception())] { reportIssue(message); });
      return;
    }
    mainQueue->enqueue([deliver, stop, picture = std::move(picture)]() mutable {
      // A generation cancelled while its picture was on the way never lands.
      if (!stop.stop_requested()) deliver(std::move(picture));
    });
  });
}

}  // namespace pelora
