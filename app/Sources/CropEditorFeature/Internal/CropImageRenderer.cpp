/*
 * Produces the picture shown under the crop window and keeps it in step with the latest request.
 * `update` derives a request from the photo and the drawable size, `setRequest` stores it, and
 * `startRender` launches a task that calls the render service, applies the warp and converts the
 * result to pixels. The task hands its image to `finish` on the main queue, which publishes it and
 * starts again if the request has changed meanwhile. `task_` doubles as the busy flag, so its
 * reset in `finish` is what lets the next render begin.
 */
#include "CropEditorFeature/Internal/CropImageRenderer.h"

#include <exception>
#include <string>
#include <utility>

#include "Clocks/Scheduler.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Threads.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClient/UnreadableImageFile.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

namespace {

// One context for every crop preview of the process: no cached
// intermediates, half-float working format, high-quality downsampling.
const ImageContext& cropRenderContext() {
  // A function-local static is built once, on first use, even when several threads arrive
  // together.
  static const ImageContext context([] {
    ImageContext::Options options;
    options.name = "CropImageRenderer";
    options.cacheIntermediates = false;
    options.highQualityDownsample = true;
    options.workingFormat = PixelFormat::rgbah;
    return options;
  }());
  return context;
}

const Logger& log() {
  static const Logger logger("CropImageRenderer", "PhotoEditor");
  return logger;
}

// The rendered image in the display's colour space, or none. Rendered on a
// thread of its own: a pool thread that ran oneTBB work would stay attached
// to oneTBB for the life of the pool.
std::shared_ptr<const QImage> toDisplayImage(const ImagePtr& image, std::stop_token stop) {
  const Rect extent = image->extent();
  // An empty or unbounded extent has no pixel size to allocate, so it counts as no image.
  if (extent.isEmpty() || extent.isInfinite()) return nullptr;
  const Rect pixels = extent.integral();
  // Rendered straight into the image's own rows.
  auto out = std::make_shared<QImage>(static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                                      QImage::Format_RGBA8888_Premultiplied);
  if (out->isNull()) return nullptr;
  // The view writes into the memory of `out`, and the stride is handed over because QImage may pad
  // its rows.
  const MutableBitmapView rows{reinterpret_cast<std::byte*>(out->bits()), out->width(), out->height(),
                               static_cast<std::size_t>(out->bytesPerLine()), PixelFormat::rgba8};
  // An exception that left the thread's function would end the process, so it is carried across
  // and thrown again on the calling thread.
  std::exception_ptr failure;
  runOnThreadOfItsOwn([&] {
    try {
      cropRenderContext().render(image, pixels, rows, ColorProfile::named(NamedColorSpace::sRGB), stop);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
  return out;
}

// The preview of one request, or none; throws what the render service throws.
std::shared_ptr<const QImage> renderPreview(const CropImageRenderer::Request& request, std::stop_token stop) {
  if (stop.stop_requested()) return nullptr;
  // Previews of the views run without a render service.
  if (currentDependencyContext() == DependencyContext::preview) return nullptr;
  const PhotoRenderingClient& client = dependency<PhotoRenderingClient>();
  // Resolving is the second choice, tried only when fulfilling gives no response.
  std::optional<DisplayRenderResponse> response = client.fulfillForDisplay(request.outputScale, request.config);
  if (!response) response = client.resolveForDisplay(request.outputScale, request.config);
  if (!response || !response->ciImage) return nullptr;
  // Checked again because the service call may have taken long; a cancelled render then skips the
  // warp and the pixel work.
  if (stop.stop_requested()) return nullptr;
  const ImagePtr warped = request.perspective.apply(response->ciImage);
  if (!warped) return nullptr;
  std::shared_ptr<const QImage> image = toDisplayImage(warped, stop);
  if (!image) return nullptr;
  log().debug("render %ld×%ld", static_cast<long>(image->width()), static_cast<long>(image->height()));
  return image;
}

}  // namespace

std::shared_ptr<CropImageRenderer> CropImageRenderer::make() {
  return std::shared_ptr<CropImageRenderer>(new CropImageRenderer());
}

CropImageRenderer::~CropImageRenderer() {
  if (task_) task_->cancel();
}

void CropImageRenderer::update(const ResolvedPhoto& photo, bool isGlobalAudition) {
  std::optional<Request> request;
  if (drawableSize && drawableSize->width > 0 && drawableSize->height > 0 &&
      photo.importItemStatus == ImportItemStatus::processed) {
    if (auto config = makeRenderConfig(RenderConfig::CachingMode::minimum, photo, false, isGlobalAudition)) {
      if (const auto native = config->orientedNativeSize()) {
        // The larger ratio makes the render cover the drawable area on both axes. A drawable size
        // of 1200×800 over a native 6000×3200 gives 0.2 and 0.25, so 0.25 is used and the render
        // is 1500×800.
        const double scale =
            std::max(drawableSize->width / native->width, drawableSize->height / native->height);
        request = Request{std::move(*config), scale, photo.geometryComponent.perspective.settings.value};
      }
    }
  }
  // An empty request is passed on too, since that is what clears the old preview.
  setRequest(std::move(request));
}

void CropImageRenderer::setRequest(std::optional<Request> request) {
  if (request == request_) return;
  request_ = std::move(request);
  startRender();
}

void CropImageRenderer::startRender() {
  if (task_) return;  // the running render looks at the request when it ends
  // Reached only while idle. If the request is cleared during a render, `finish` first publishes
  // that render's image and then comes here to remove it.
  if (!request_) {
    currentImage.set(nullptr);
    return;
  }
  isRendering.set(true);
  std::weak_ptr<CropImageRenderer> weak = weak_from_this();
  // The request is copied into the task because `request_` can change on the main thread while the
  // render runs.
  task_.emplace([request = *request_, dependencies = dependencies_, weak](std::stop_token stop) {
    withDependencies(dependencies, [&] {
      std::shared_ptr<const QImage> image;
      try {
        image = renderPreview(request, stop);
      } catch (const CancellationError&) {
      } catch (const RenderError& error) {
        if (error.code != RenderError::Code::cancelled)
          reportIssue(std::string("CropImageRenderer resolve: ") + error.what());
      } catch (const std::exception& error) {
        // A photo whose file cannot be read shows no preview; the stage
        // says why.
        if (const auto sentence = unreadableImageFileSentence(std::current_exception()))
          log().notice("No crop preview of a photo whose file cannot be read: %s", sentence->c_str());
        else
          reportIssue(std::string("CropImageRenderer resolve: ") + error.what());
      }
      // After a stop nothing is queued, so `finish` does not run. Without a stop it is queued even
      // for a null image, because otherwise `task_` would stay set and block later renders.
      if (stop.stop_requested()) return;
      dependency<MainQueueKey>()->enqueue([weak, request, image = std::move(image)]() mutable {
        if (auto self = weak.lock()) self->finish(request, std::move(image));
      });
    });
  });
}

// The request that was rendered comes back along with the image, so it can be compared with
// whatever `request_` holds by now.
void CropImageRenderer::finish(const std::optional<Request>& rendered, std::shared_ptr<const QImage> image) {
  currentImage.set(std::move(image));
  // This has to come before `startRender`, which returns at once while `task_` is set.
  task_.reset();
  isRendering.set(false);
  if (!(rendered == request_)) startRender();
}

}  // namespace pelora
