// The crop preview of a 6000 × 4000 photo at a 1600 × 1000 drawable with a
// perspective warp, from `CropImageRenderer::update` to the published
// preview, against the bare display path of the same request without the
// warp in the same run: `fulfillForDisplay` of the live render service plus
// an RGBA8 render of its image. Both find the photo's display proxy in
// memory (read once from a generated proxy on "disk"), as they do while the
// photographer drags in the crop editor. Rounds alternate between the two;
// each keeps its fastest. Goal: preview / bare ≤ 1.5. Printed beside them:
// the warped render without the renderer, which tells the warp's own cost
// from the renderer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "CameraSupportClient/CameraSupportClient.h"
#include "Clocks/Scheduler.h"
#include "ColorCubeClient/ColorCubeClient.h"
#include "CropEditorFeature/Internal/CropImageRenderer.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A smooth scene with some texture, in the working space.
ImagePtr generatedProxy(int width, int height) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    // The view is asked for each row's start, so the loop assumes nothing about padding between
    // rows; within a row, a pixel is four floats.
    auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      row[x * 4 + 0] = 0.9f * static_cast<float>(x) / static_cast<float>(width);
      row[x * 4 + 1] = 0.9f * static_cast<float>(y) / static_cast<float>(height);
      // The remainder runs from 0 to 996, so blue stays below 0.91 and jumps back to 0 along
      // diagonals, which gives the ramps of red and green some hard edges.
      row[x * 4 + 2] = static_cast<float>((x + y) % 997) / 1100.0f;
      row[x * 4 + 3] = 1;
    }
  }
  return Image::make(std::move(bitmap), ColorProfile::working());
}

// The size and the LibRAW input have to agree across the pipeline document, the metadata and the
// input component. The benchmark repeats 6000 × 4000 in readFile and in its scale, so a new size
// must be changed there too.
ResolvedPhoto photoAt(const fs::path& folder) {
  const PixelSize size(6000, 4000);
  ResolvedPhoto photo;
  photo.projectItemId = 1;
  photo.importItemStatus = ImportItemStatus::processed;
  photo.rootUrl = RootURL::fromFileSystemPath(folder.string());
  photo.location = ImportItemFile{1, *RelativeURL::fromRawValue("CropEditorBench.dng")};
  photo.contentType = ContentType("com.adobe.raw-image");
  photo.pipelineDocument = PipelineDocument(PipelineDescriptor::libRAW2499(), {{size, PipelineInputType::usingLibRAW()}});
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = size;
  libRAW.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  libRAW.nativeToSRGBMatrix = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
  ImageRenderingMetadata metadata;
  metadata.libRAW = libRAW;
  photo.pipelineImageMetadata = metadata;
  photo.inputComponent = InputComponent{PipelineInputType::usingLibRAW()};
  return photo;
}

void BM_CropPreviewAgainstBareDisplayRender(benchmark::State& state) {
  const fs::path folder = PELORA_BENCH_CACHE;
  // The temporary stream closes at the end of this statement, so the file is on disk under the
  // name photoAt uses before anything asks for it. The pixels come from readFile below.
  std::ofstream(folder / "CropEditorBench.dng") << "placeholder";
  // Work sent to the main queue waits in this scheduler until the loop below runs it, which lets
  // the benchmark thread act as the main thread.
  const std::shared_ptr<TestScheduler> mainQueue = TestScheduler::make();

  DependencyValues values = DependencyValues::current();
  NativeDomainRenderingProxyClient disk;
  // Stands in for the proxy on disk: it generates an image at the size the request works out for a
  // 6000 × 4000 photo, whichever photo is asked for.
  disk.readFile = [](const NativeDomainDiskProxyReadRequest& request) -> std::optional<NativeDomainImage> {
    const Size proxy = request.size.calculateSize(Size{6000, 4000});
    return NativeDomainImage(generatedProxy(static_cast<int>(proxy.width), static_cast<int>(proxy.height)),
                             request.pipelineInputType);
  };
  disk.writeFiles = [](const NativeDomainDiskProxyWriteRequest&) {};
  values.set<NativeDomainRenderingProxyClient>(disk);
  values.set<NativeDomainClient>(NativeDomainClient::testValue());
  values.set<CameraSupportClient>(CameraSupportClient::testValue());
  values.set<LensCorrectionsClient>(LensCorrectionsClient::testValue());
  values.set<ColorCubeClient>(ColorCubeClient::testValue());
  values.set<MainQueueKey>(mainQueue);

  // Two scopes are needed: the render services are made with the clients above in place, and the
  // rendering client built from them joins the values before the second scope opens, where it is
  // looked up.
  withDependencies(values, [&] {
    const LiveRenderServices services = LiveRenderServices::make();
    values.set<PhotoRenderingClient>(makePhotoRenderingClient(services));
  });
  withDependencies(values, [&] {
    const PhotoRenderingClient& client = dependency<PhotoRenderingClient>();
    const auto renderer = CropImageRenderer::make();
    const Size drawable{1600, 1000};
    renderer->drawableSize = drawable;
    ResolvedPhoto photo = photoAt(folder);
    // Made before the loop sets a perspective, so the bare renders carry no warp.
    const RenderConfig config = *makeRenderConfig(RenderConfig::CachingMode::minimum, photo, false, false);
    // The larger ratio lets the photo cover the drawable: max(1600 / 6000, 1000 / 4000) is about
    // 0.267, or 1600 × 1067 pixels.
    const double scale = std::max(drawable.width / 6000, drawable.height / 4000);
    // Brings the proxy into memory before any timing; the rounds then call fulfillForDisplay with
    // the same scale and config.
    if (!client.resolveForDisplay(scale, config)) {
      state.SkipWithError("the display proxy was not resolved");
      return;
    }
    // Without cached intermediates each round computes its pixels again, though the bare request
    // never changes.
    const ImageContext context(ImageContext::Options{.name = "bare",
                                                     .workingFormat = PixelFormat::rgbah,
                                                     .cacheIntermediates = false,
                                                     .highQualityDownsample = true});
    const ColorProfileRef sRGB = ColorProfile::named(NamedColorSpace::sRGB);

    double bestPreview = 1e30, bestBare = 1e30, bestWarped = 1e30;
    int round = 0, width = 0, height = 0;
    for (auto _ : state) {
      // Two warps in turn, so every update asks for a new preview.
      photo.geometryComponent.perspective.settings.value.lensShiftV = (round++ % 2) ? 12 : 14;
      photo.geometryComponent.perspective.settings.value.shear = 0.03;
      auto start = Clock::now();
      renderer->update(photo, false);
      // Running the queue may schedule more work, so this repeats until the renderer reports that
      // it is done. Waiting for pending work first keeps the loop from spinning on an empty queue.
      while (renderer->isRendering.get()) {
        mainQueue->waitForPending(std::chrono::seconds(30));
        mainQueue->run();
      }
      const double preview = secondsSince(start);
      if (!renderer->currentImage.get()) {
        state.SkipWithError("no preview was published");
        return;
      }
      width = renderer->currentImage.get()->width();
      height = renderer->currentImage.get()->height();

      start = Clock::now();
      const auto response = client.fulfillForDisplay(scale, config);
      if (!response) {
        state.SkipWithError("the display proxy left memory");
        return;
      }
      // Creating the bitmap makes the engine compute the pixels, so it belongs inside the timed
      // span along with the request.
      const Bitmap bare = context.createBitmap(response->ciImage, response->ciImage->extent().integral(),
                                               PixelFormat::rgba8, sRGB);
      benchmark::DoNotOptimize(bare.data());
      const double plain = secondsSince(start);
      // The same warped render outside the renderer: what the warp itself costs.
      start = Clock::now();
      const auto again = client.fulfillForDisplay(scale, config);
      // Rendered over the extent of the unwarped image, so it fills as many pixels as the bare
      // render and the difference is the warp.
      const Bitmap warped =
          context.createBitmap(photo.geometryComponent.perspective.settings.value.apply(again->ciImage),
                               again->ciImage->extent().integral(), PixelFormat::rgba8, sRGB);
      benchmark::DoNotOptimize(warped.data());
      bestWarped = std::min(bestWarped, secondsSince(start));
      bestPreview = std::min(bestPreview, preview);
      bestBare = std::min(bestBare, plain);
      // The library averages these times while the counters keep the fastest: previews of 9, 8 and
      // 10 ms report 9 ms as time and 8 as preview_ms.
      state.SetIterationTime(preview);
    }
    std::printf("crop preview %dx%d of a 6000x4000 photo at a 1600x1000 drawable, warped: best %.2f ms; bare "
                "fulfillForDisplay + RGBA8 render without warp: best %.2f ms; preview / bare %.2f (goal <= 1.5); "
                "the warped render alone (no renderer): best %.2f ms\n",
                width, height, bestPreview * 1e3, bestBare * 1e3, bestPreview / bestBare, bestWarped * 1e3);
    state.counters["preview_ms"] = bestPreview * 1e3;
    state.counters["bare_ms"] = bestBare * 1e3;
    state.counters["warped_ms"] = bestWarped * 1e3;
    state.counters["xBare"] = bestPreview / bestBare;
  });
}
// A fixed count gives each warp 15 rounds and spares the trial runs the library would otherwise
// use to pick one, each of which would repeat the setup and the printed line.
BENCHMARK(BM_CropPreviewAgainstBareDisplayRender)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
