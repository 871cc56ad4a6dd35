// The default edit of a LibRaw photo (identity camera transforms, the 2499
// formation) rendered by the pipeline renderer from an in-memory 24-megapixel
// scene-linear image into RGBA16 sRGB on all threads, against a memcpy of the
// output's bytes. The render line reports "xAnchor", its time as a multiple
// of the anchor's; the goal is at most 8 on eight cores. Its CPU column is
// the whole process's (every thread).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchSupport/Iterations.h"
#include "ImageEngine/ImageContext.h"
#include "ImageRendering/PipelineRenderer.h"

namespace pelora {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

double& anchorSeconds() {
  static double seconds = 0;
  return seconds;
}

ImagePtr sceneLinearSource() {
  static const ImagePtr image = [] {
    Bitmap bitmap(PixelFormat::rgbaf, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
      for (int x = 0; x < kWidth; ++x) {
        row[x * 4 + 0] = 0.9f * x / kWidth;
        row[x * 4 + 1] = 0.9f * y / kHeight;
        row[x * 4 + 2] = static_cast<float>((x + y) % 997) / 1100.0f;
        row[x * 4 + 3] = 1;
      }
    }
    return Image::make(std::move(bitmap), nullptr);
  }();
  return image;
}

void BM_MemcpyOutputBytesAnchor(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4 * sizeof(std::uint16_t);
  std::vector<std::uint8_t> a(bytes, 1), b(bytes);
  anchorSeconds() = bench::secondsPerIteration(state, [&] {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_MemcpyOutputBytesAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DefaultPipelineToRGBA16(benchmark::State& state) {
  ImageRenderingConfig config;
  config.libRAW = LibRAWRenderingConfig::make(PixelSize(kWidth, kHeight), ImageOrientation::up, 0, RGBGains{},
                                              CameraToSRGB{}, CameraToSRGB{});
  const PipelineRenderer renderer{PipelineDescriptor::libRAW2499(),
                                  ImageSource::fromFileURL(URL::fileURL("/bench/scene.dng"), "1"), config,
                                  EffectiveValue<Edits>(Edits::defaultValue())};
  const ManagedImage input(sceneLinearSource());
  ImageContext context(ImageContext::Options{.name = "bench", .cacheIntermediates = false});
  Bitmap output(PixelFormat::rgba16, kWidth, kHeight);
  const double seconds = bench::secondsPerIteration(state, [&] {
    const ManagedImage rendered =
        renderer.render(input, ResourcePack::empty(), DisplayDomainRenderConfiguration::allEnabled());
    context.render(rendered.ciImage, rendered.ciImage->extent(), output.mutableView(),
                   RGBColorSpace::sRGB().cgColorSpace);
    benchmark::ClobberMemory();
  });
  bench::reportRatio(state, seconds, anchorSeconds());
}
BENCHMARK(BM_DefaultPipelineToRGBA16)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace pelora
