/*
 * Runs one picture generation as a task and brings its outcome back through main queue jobs. Each
 * exception of the generation ends inside the task: a cancellation silently, a system refusal with
 * a notice and a later retry, an unreadable source with a notice, the rest as a reported issue.
 * The jobs that call back test the stop token just before doing so, which lets a caller silence a
 * result already queued.
 */
#include "StaticImageView/Internal/PassiveGeneration.h"

#include <chrono>
#include <string>

#include "Clocks/Scheduler.h"
#include "Concurrency/SystemRefusal.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DisplayImage/DisplayImage.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

std::string generationErrorText(const std::exception_ptr& error) {
  return "Passive display image generation failed: " + describeError(error);
}

const Logger& generationLogger() {
  static const Logger log("PassiveDisplayImage");
  return log;
}

}  // namespace

Task<void> startPassiveGeneration(std::shared_ptr<const AnyPassiveDisplayImage> image, Size pixelSize,
                                  std::function<void(std::optional<Bitmap>)> deliver, std::function<void()> retry) {
  // The main queue is looked up while the task is being built, so the dependencies in effect at
  // the call decide it.
  return Task<void>([image = std::move(image), pixelSize, deliver = std::move(deliver), retry = std::move(retry),
                     mainQueue = dependency<MainQueueKey>()](std::stop_token stop) {
    std::optional<Bitmap> picture;
    try {
      picture = image->generateImage(pixelSize);
    } catch (const CancellationError&) {
      // Has to be caught ahead of the catch-all, which would report an ordinary cancellation as an
      // issue.
      return;
    } catch (const SystemRefusalError& refusal) {
      const auto pause = std::chrono::duration_cast<std::chrono::seconds>(passiveGenerationRetryPause);
      generationLogger().notice("A picture is asked again in %lld s: %s", static_cast<long long>(pause.count()),
                                refusal.what());
      mainQueue->scheduleAfter(passiveGenerationRetryPause, [retry, stop] {
        if (!stop.stop_requested()) retry();
      });
      return;
    } catch (const DisplayImageSourceUnreadableError& unreadable) {
      // The photo's own failure, which its owner shows: no fault to report.
      generationLogger().notice("No picture of an unreadable source: %s", unreadable.what());
      return;
    } catch (...) {
      // The text is made here and not in the job, since the current exception is gone once the
      // handler is left.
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
