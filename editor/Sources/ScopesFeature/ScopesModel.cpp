/*
 * Turns render requests into published scopes, one task at a time. A request stores its
 * configuration and starts a task only when none is held. The task renders and measures on a pool
 * thread, then queues a block on the main queue that publishes the outcome and looks for a newer
 * request. The model's fields are touched on the main thread only, so they need no lock.
 */
#include "ScopesFeature/ScopesModel.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Threads.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClient/UnreadableImageFile.h"
#include "ScopesFeature/ScopesComputation.h"

namespace pelora {

namespace {

constexpr double kBoxSize = 256;

const Logger& logger() {
  static const Logger kLogger("Scopes");
  return kLogger;
}

std::uint64_t uptimeNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// The measurement, on a thread of its own: a pool thread that ran oneTBB
// work would stay attached to oneTBB for the life of the pool, keeping its
// workers from being joined at exit.
ScopesResult measure(const ImagePtr& image) {
  ScopesResult result;
  std::exception_ptr failure;
  // An exception that leaves a thread's function ends the process, so it is carried out as an
  // exception_ptr and rethrown on the calling thread, where computeOutcome sorts it.
  runOnThreadOfItsOwn([&] {
    try {
      result = computeScopes(image, scopesImageContext(), kBoxSize);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
  return result;
}

// Renders `config` at `scale` through the current render service and
// measures it; nothing when the service has no image or fails.
std::optional<ScopesResult> computeOutcome(const RenderConfig& config, double scale) {
  try {
    const std::optional<DisplayRenderResponse> response =
        dependency<PhotoRenderingClient>().resolveForDisplay(scale, config);
    if (!response || !response->ciImage) return std::nullopt;
    const std::uint64_t start = uptimeNanoseconds();
    ScopesResult result = measure(response->ciImage);
    const std::uint64_t end = uptimeNanoseconds();
    logger().debug("compute scopes in %fs", static_cast<double>(end - start) / 1e9);
    return result;
  } catch (const CancellationError&) {
    return std::nullopt;
  } catch (const std::exception& error) {
    // A photo whose file cannot be read has no scopes; its displays say why.
    if (const auto sentence = unreadableImageFileSentence(std::current_exception())) {
      logger().notice("No scopes of a photo whose file cannot be read: %s", sentence->c_str());
      return std::nullopt;
    }
    reportIssue(std::string("Scopes could not be computed: ") + error.what());
    return std::nullopt;
  } catch (...) {
    reportIssue("Scopes could not be computed.");
    return std::nullopt;
  }
}

}  // namespace

std::shared_ptr<ScopesModel> ScopesModel::make(DependencyValues dependencies) {
  // The private constructor rules out std::make_shared. Shared ownership is required, because
  // weak_from_this gives an empty pointer without it.
  return std::shared_ptr<ScopesModel>(new ScopesModel(std::move(dependencies)));
}

ScopesModel::ScopesModel(DependencyValues dependencies)
    : result_(std::nullopt), dependencies_(std::move(dependencies)), mainQueue_(dependencies_.get<MainQueueKey>()) {}

double ScopesModel::renderScale(Size outputSize) {
  // Both sides must be above zero. A 6000 × 4000 photo gives min(0.0427, 0.064) = 0.0427, about
  // 256 × 171; a 100 × 50 one gives 2.56, cut to 1 so that it is not enlarged.
  const double scale = std::min(kBoxSize / outputSize.width, kBoxSize / outputSize.height);
  return scale > 1 ? 1 : scale;
}

void ScopesModel::request(std::optional<RenderConfig> config) {
  if (config == requested_) return;
  requested_ = std::move(config);
  // If B and then C arrive while A runs, only requested_ changes, and C is picked up after A is
  // published; B is never rendered.
  if (!task_) renderRequestedIfNeeded();
}

void ScopesModel::renderRequestedIfNeeded() {
  // This also holds after a failed render, so the same configuration is not tried again until
  // another has been computed in between.
  if (requested_ == rendering_) {
    task_.reset();
    return;
  }
  rendering_ = requested_;
  const std::optional<Size> size = rendering_ ? rendering_->outputSize() : std::nullopt;
  // Written as !(x > 0) so that NaN is turned away too, along with the zero that renderScale would
  // divide by.
  if (!size || !(size->width > 0) || !(size->height > 0)) {
    // Cleared before publishing, so that a request made by an observer finds the model idle and
    // starts its own computation.
    task_.reset();
    result_.set(std::nullopt);
    return;
  }
  const double scale = renderScale(*size);
  task_ = Task<void>::detached([weak = weak_from_this(), config = *rendering_, scale, dependencies = dependencies_,
                                mainQueue = mainQueue_] {
    std::shared_ptr<ScopesModel> model = weak.lock();
    if (!model) return;
    std::optional<ScopesResult> outcome =
        withDependencies(dependencies, [&] { return computeOutcome(config, scale); });
    mainQueue->enqueue([model = std::move(model), outcome = std::move(outcome)]() mutable {
      // task_ is still held while observers run, so a request made by one only replaces
      // requested_, and the next line picks it up.
      model->result_.set(std::move(outcome));
      model->renderRequestedIfNeeded();
    });
  });
}

}  // namespace pelora
