/*
 * Drives a CropImageRenderer against a render service that holds each render until the test lets
 * it through. An update() starts a render on another thread, the gate in GatedRenderService
 * decides when it ends, and its completion waits on the test's main queue until completeRender()
 * runs it. A test must therefore open the gate before it calls completeRender(). Between those
 * steps the tests look at the request, the published image and the isRendering flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "Clocks/Scheduler.h"
#include "CropEditorFeature/Internal/CropImageRenderer.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ImageEngine/Image.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// A processed RAW photo of a folder, decoded by LibRaw.
ResolvedPhoto rawPhoto(std::int64_t id = 3, PixelSize size = PixelSize(6000, 4000)) {
  ResolvedPhoto photo;
  // The id also goes into the file name below, so photos with different ids differ in their
  // location too.
  photo.projectItemId = id;
  photo.importItemStatus = ImportItemStatus::processed;
  photo.rootUrl = RootURL::fromFileSystemPath("/photos/trip");
  photo.location = ImportItemFile{1, *RelativeURL::fromRawValue("a" + std::to_string(id) + ".dng")};
  photo.contentType = ContentType("com.adobe.raw-image");
  photo.pipelineDocument = PipelineDocument(PipelineDescriptor::libRAW2499(), {{size, PipelineInputType::usingLibRAW()}});
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = size;
  libRAW.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  // Each row adds up to 1 (1.7 - 0.5 - 0.2, for instance), so equal native channels stay equal in
  // sRGB.
  libRAW.nativeToSRGBMatrix = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
  ImageRenderingMetadata metadata;
  metadata.libRAW = libRAW;
  photo.pipelineImageMetadata = metadata;
  photo.inputComponent = InputComponent{PipelineInputType::usingLibRAW()};
  return photo;
}

// A render service whose renders wait for the test to let them through: all of
// them (`open`) or the first `count` (`allow`). A render let through finishes
// on its own thread, so a test that checks what happens while a later render
// is still running lets through only the renders before it; otherwise that
// render could finish and post its completion while the test's queue is still
// running the one before.
struct GatedRenderService {
  // Guards `resolved` and `allowed`, which render threads and the test both use. `failingPhoto` is
  // read outside it, so a test sets that before its first update().
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<RenderConfig> resolved;
  std::size_t allowed = 0;
  std::optional<std::int64_t> failingPhoto;

  void open() { allow(std::numeric_limits<std::size_t>::max()); }
  // The count is a total since the start, not an addition: allow(2) after allow(1) lets one more
  // render through.
  void allow(std::size_t count) {
    {
      // Changing the count under the lock keeps a render from missing the wake-up between its
      // check and its wait.
      std::lock_guard lock(mutex);
      allowed = count;
    }
    changed.notify_all();
  }
  std::vector<RenderConfig> calls() {
    std::lock_guard lock(mutex);
    return resolved;
  }
  // The callback shares ownership of the service, so a render still waiting can use it after the
  // test has let go.
  static PhotoRenderingClient client(const std::shared_ptr<GatedRenderService>& service) {
    PhotoRenderingClient client;
    // Has no image at hand, which leaves the image to resolveForDisplay.
    client.fulfillForDisplay = [](double, const RenderConfig&) -> std::optional<DisplayRenderResponse> {
      return std::nullopt;
    };
    client.resolveForDisplay = [service](double scale, const RenderConfig& config) {
      {
        std::unique_lock lock(service->mutex);
        // The index is taken and the config stored under one lock, so indexes follow arrival
        // order, and calls() already lists a render that is still waiting at the gate.
        const std::size_t index = service->resolved.size();
        service->resolved.push_back(config);
        service->changed.wait(lock, [&] { return index < service->allowed; });
      }
      // The service is handed a config, not a photo, so the failing photo is recognised by
      // building its config with the arguments the renderer's requests are expected to have.
      if (service->failingPhoto && config == *makeRenderConfig(RenderConfig::CachingMode::minimum,
                                                                 rawPhoto(*service->failingPhoto), false, false))
        throw std::runtime_error("the render failed");
      // The image is 120 × 80 whatever scale was asked for; the size checks below rely on that.
      const ImagePtr solid = Image::constant(PixelF{0.5f, 0.4f, 0.3f, 1})->croppedTo(Rect{0, 0, 120, 80});
      return std::optional(DisplayRenderResponse{scale, solid});
    };
    return client;
  }
};

class CropImageRendererTest : public ::testing::Test {
 protected:
  std::shared_ptr<GatedRenderService> service = std::make_shared<GatedRenderService>();
  // Null if the main queue in force is not a TestScheduler.
  std::shared_ptr<TestScheduler> mainQueue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  // Made inside the scope that holds the gated client, so that the renderer picks it up. Members
  // are initialised in order of declaration, so `service` has to stand above this one.
  std::shared_ptr<CropImageRenderer> renderer = withDependencies(
      [&](DependencyValues& values) { values.set<PhotoRenderingClient>(GatedRenderService::client(service)); },
      [] { return CropImageRenderer::make(); });

  // Runs the completion of the render in flight.
  void completeRender() {
    // Waits in real time, since the render ends on its own thread; run() then executes the
    // completion on the test's thread.
    ASSERT_TRUE(mainQueue->waitForPending(10s));
    mainQueue->run();
  }
};

TEST_F(CropImageRendererTest, TheRequestCoversTheDrawableAtTheLargerRatio) {
  renderer->drawableSize = Size{1200, 800};
  service->open();
  renderer->update(rawPhoto(3, PixelSize(6000, 3000)), false);
  ASSERT_TRUE(renderer->request());
  // 1200 / 6000 is 0.2 and 800 / 3000 about 0.267. At 0.2 the image would be only 600 high and
  // leave part of the 800 uncovered.
  EXPECT_DOUBLE_EQ(renderer->request()->outputScale, 800.0 / 3000.0);
  EXPECT_FALSE(renderer->request()->config.edits.base.geometry.isEnabled);
  completeRender();

  ResolvedPhoto processing = rawPhoto();
  // A photo that is not yet processed gives no request, even with a usable drawable.
  processing.importItemStatus = ImportItemStatus::processing;
  renderer->update(processing, false);
  EXPECT_FALSE(renderer->request());
  // One empty side is enough to rule out a request.
  renderer->drawableSize = Size{0, 400};
  renderer->update(rawPhoto(), false);
  EXPECT_FALSE(renderer->request());
  EXPECT_FALSE(renderer->currentImage.get());  // cleared with the request
}

TEST_F(CropImageRendererTest, RequestsDuringARenderCoalesceToTheLatest) {
  ASSERT_TRUE(mainQueue);
  renderer->drawableSize = Size{1200, 800};
  // Nothing is let through yet, so this render stays in flight while the next requests arrive.
  renderer->update(rawPhoto(1), false);
  renderer->update(rawPhoto(1), false);  // equal: nothing new
  EXPECT_TRUE(renderer->isRendering.get());
  // Each of these replaces the one waiting, so photos 2 and 3 are never rendered.
  for (std::int64_t id : {2, 3, 4}) renderer->update(rawPhoto(id), false);
  service->allow(1);
  completeRender();
  EXPECT_TRUE(renderer->currentImage.get());
  EXPECT_TRUE(renderer->isRendering.get());  // the latest request is rendering
  // Raised only after the first completion has run, so pendingCount() at the end sees no stray
  // work.
  service->allow(2);
  completeRender();
  EXPECT_FALSE(renderer->isRendering.get());
  const auto calls = service->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], *makeRenderConfig(RenderConfig::CachingMode::minimum, rawPhoto(1), false, false));
  EXPECT_EQ(calls[1], *makeRenderConfig(RenderConfig::CachingMode::minimum, rawPhoto(4), false, false));
  EXPECT_EQ(mainQueue->pendingCount(), 0u);
}

TEST_F(CropImageRendererTest, TheWarpIsAppliedToThePreviewAndLogged) {
  renderer->drawableSize = Size{1200, 800};
  service->open();
  // Counts the fully transparent corners, 0 to 4.
  const auto cornerAlphas = [&](const QImage& image) {
    int transparent = 0;
    for (QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                     QPoint(image.width() - 1, image.height() - 1)})
      transparent += qAlpha(image.pixel(p)) == 0;
    return transparent;
  };
  // Starts before the first update so that it catches the renders' log records.
  LogCapture logs;
  renderer->update(rawPhoto(), false);
  completeRender();
  const auto plain = renderer->currentImage.get();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), QSize(120, 80));
  EXPECT_EQ(cornerAlphas(*plain), 0);

  ResolvedPhoto warped = rawPhoto();
  // The vertical shift pulls at least one corner of the output off the source, which shows as
  // transparency while the size stays the same.
  warped.geometryComponent.perspective.settings.value.lensShiftV = 20;
  renderer->update(warped, false);
  completeRender();
  const auto image = renderer->currentImage.get();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(120, 80));
  EXPECT_GT(cornerAlphas(*image), 0);
  bool logged = false;
  for (const LogRecord& record : logs.records())
    logged |= record.category == "CropImageRenderer" && record.message == "render 120×80";
  EXPECT_TRUE(logged);
}

TEST_F(CropImageRendererTest, ARenderErrorIsReportedAndClearsThePreview) {
  renderer->drawableSize = Size{1200, 800};
  service->failingPhoto = 9;
  service->open();
  // Photo 3 succeeds first, so that there is a preview for the failure to clear.
  renderer->update(rawPhoto(), false);
  completeRender();
  ASSERT_TRUE(renderer->currentImage.get());
  ExpectedIssues issue("CropImageRenderer resolve");
  renderer->update(rawPhoto(9), false);
  completeRender();
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_FALSE(renderer->currentImage.get());
  // A failed render also ends the rendering state.
  EXPECT_FALSE(renderer->isRendering.get());
}

TEST_F(CropImageRendererTest, DestroyingTheRendererPublishesNothing) {
  renderer->drawableSize = Size{1200, 800};
  renderer->update(rawPhoto(), false);
  std::weak_ptr<CropImageRenderer> weak = renderer;
  renderer.reset();
  // Expires although the render is still held at the gate, so work in flight does not keep the
  // renderer alive.
  EXPECT_TRUE(weak.expired());
  service->open();  // the cancelled render ends without handing anything back
}

}  // namespace
}  // namespace pelora
