// The speed of the image engine against the speed of memory: a 24-megapixel
// image through fused colour kernels into RGBA16, beside the memory floor, a
// copy of the same bytes on all cores with streaming stores. Every line
// reports megapixels per second ("MP/s") and its time as a multiple of the
// floor measured in the same run ("xFloor"); the six-kernel chain should stay
// within three times the floor.
#include <benchmark/benchmark.h>
#include <hwy/highway.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Kernel.h"
#include "ImageEngine/RowOperations.h"

namespace pelora {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

namespace hn = hwy::HWY_NAMESPACE;

// Seconds per iteration of the memory floor, once measured.
double floorSeconds = 0;

// Copies `bytes` (a multiple of 64, both ends 64-byte aligned) from `source`
// to `target` in parallel, bypassing the cache on the way out.
void streamingCopy(const std::byte* source, std::byte* target, std::size_t bytes) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  const std::size_t chunks = (bytes + kChunk - 1) / kChunk;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks), [&](const tbb::blocked_range<std::size_t>& range) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t chunk = range.begin(); chunk != range.end(); ++chunk) {
      const std::size_t end = std::min(bytes, (chunk + 1) * kChunk);
      const auto* in = reinterpret_cast<const std::uint8_t*>(source);
      auto* out = reinterpret_cast<std::uint8_t*>(target);
      for (std::size_t i = chunk * kChunk; i < end; i += lanes) hn::Stream(hn::LoadU(d, in + i), d, out + i);
    }
    // Streaming stores are weakly ordered: fence them before the task ends.
    std::atomic_thread_fence(std::memory_order_seq_cst);
  });
}

// Times `body` by hand (so the floor can be read by later lines) and reports
// the rate and the ratio to the floor.
template <class Body>
void measure(benchmark::State& state, double megapixels, Body body) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::ClobberMemory();
  }
  const double perIteration = total / static_cast<double>(state.iterations());
  state.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
  if (floorSeconds > 0) state.counters["xFloor"] = perIteration / floorSeconds * (kMegapixels / megapixels);
}

Bitmap sourceBitmap() {
  Bitmap bitmap(PixelFormat::rgba16, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(bitmap.mutableView().row(y));
    for (int x = 0; x < kWidth; ++x) {
      row[4 * x + 0] = static_cast<std::uint16_t>((x * 11) & 0xFFFF);
      row[4 * x + 1] = static_cast<std::uint16_t>((y * 16) & 0xFFFF);
      row[4 * x + 2] = static_cast<std::uint16_t>((x + y) * 5 & 0xFFFF);
      row[4 * x + 3] = 65535;
    }
  }
  return bitmap;
}

// (x − pivot) · amount + pivot on the colour channels: a linear contrast.
ColorKernelRef contrastKernel() {
  static const ColorKernelRef kernel = ColorKernel::make(
      "benchmarkContrast", {ArgumentKind::number, ArgumentKind::number}, [](const KernelArguments& arguments) {
        const auto amount = static_cast<float>(arguments.number(0));
        const auto pivot = static_cast<float>(arguments.number(1));
        return ColorKernel::channelWise([amount, pivot](const PlanarRow& row) {
          for (float* plane : {row.r, row.g, row.b}) rows::scaleAndOffset(plane, row.count, amount, pivot * (1 - amount));
        });
      });
  return kernel;
}

ImagePtr sixKernelChain(const ImagePtr& source) {
  const auto& registry = KernelRegistry::shared();
  const ColorKernelRef matrix = registry.colorKernel("colorMatrix");
  const ColorKernelRef gamma = registry.colorKernel("gammaAdjust");
  const ColorKernelRef toLinear = registry.colorKernel("sRGBToneCurveToLinear");
  const std::vector<double> exposure{1.3, 0, 0, 0, 0, 1.25, 0, 0, 0, 0, 1.1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const std::vector<double> saturation{0.8, 0.15, 0.05, 0, 0.05, 0.9, 0.05, 0, 0.05, 0.1, 0.85, 0,
                                       0,   0,    0,    1, 0.01, 0,  0,    0};
  ImagePtr image = toLinear->apply(source, {});
  image = matrix->apply(image, {exposure});
  image = gamma->apply(image, {1 / 1.1});
  image = contrastKernel()->apply(image, {1.2, 0.18});
  image = matrix->apply(image, {saturation});
  image = contrastKernel()->apply(image, {0.95, 0.5});
  return image;
}

void MemoryFloor(benchmark::State& state) {
  const Bitmap source = sourceBitmap();
  Bitmap output(PixelFormat::rgba16, kWidth, kHeight);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    streamingCopy(source.data(), output.mutableData(), source.byteCount());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  floorSeconds = total / static_cast<double>(state.iterations());
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(MemoryFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void SixKernelChainToRGBA16(benchmark::State& state) {
  const ImagePtr chain = sixKernelChain(Image::make(sourceBitmap(), nullptr));
  ImageContext::Options options;
  options.cacheIntermediates = false;
  const ImageContext context(options);
  Bitmap output(PixelFormat::rgba16, kWidth, kHeight);
  measure(state, kMegapixels, [&] { context.render(chain, chain->extent(), output.mutableView()); });
  benchmark::DoNotOptimize(output.data());
}
BENCHMARK(SixKernelChainToRGBA16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The render path's case: a float scene-linear source through two matrices
// and two transfer curves into RGBA16.
void SceneLinearChainToRGBA16(benchmark::State& state) {
  Bitmap source(PixelFormat::rgbaf, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<float*>(source.mutableView().row(y));
    for (int x = 0; x < kWidth; ++x) {
      row[4 * x + 0] = static_cast<float>(x % 1500) / 1000.0f;
      row[4 * x + 1] = static_cast<float>(y % 1000) / 900.0f;
      row[4 * x + 2] = static_cast<float>((x + y) % 1300) / 1100.0f;
      row[4 * x + 3] = 1;
    }
  }
  const auto& registry = KernelRegistry::shared();
  const ColorKernelRef matrix = registry.colorKernel("colorMatrix");
  const std::vector<double> camera{1.6, -0.4, -0.2, 0, -0.2, 1.4, -0.2, 0, 0, -0.5, 1.5, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const std::vector<double> look{0.9, 0.08, 0.02, 0, 0.04, 0.92, 0.04, 0, 0.02, 0.06, 0.92, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  ImagePtr chain = matrix->apply(Image::make(std::move(source), nullptr), {camera});
  chain = registry.colorKernel("linearToSRGBToneCurve")->apply(chain, {});
  chain = matrix->apply(chain, {look});
  chain = registry.colorKernel("sRGBToneCurveToLinear")->apply(chain, {});
  ImageContext::Options options;
  options.cacheIntermediates = false;
  const ImageContext context(options);
  Bitmap output(PixelFormat::rgba16, kWidth, kHeight);
  measure(state, kMegapixels, [&] { context.render(chain, chain->extent(), output.mutableView()); });
  benchmark::DoNotOptimize(output.data());
}
BENCHMARK(SceneLinearChainToRGBA16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// A small render (an icon), where per-render setup dominates.
void SixKernelChainSmall(benchmark::State& state) {
  Bitmap source(PixelFormat::rgba16, 64, 64);
  for (int y = 0; y < 64; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(source.mutableView().row(y));
    for (int x = 0; x < 4 * 64; ++x) row[x] = static_cast<std::uint16_t>((x * 257 + y * 1031) & 0xFFFF);
  }
  const ImagePtr chain = sixKernelChain(Image::make(std::move(source), nullptr));
  ImageContext::Options options;
  options.cacheIntermediates = false;
  const ImageContext context(options);
  Bitmap output(PixelFormat::rgba16, 64, 64);
  measure(state, 64 * 64 / 1e6, [&] { context.render(chain, chain->extent(), output.mutableView()); });
  benchmark::DoNotOptimize(output.data());
}
BENCHMARK(SixKernelChainSmall)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A display render: a 24-megapixel image scaled to fit 2560 × 1600 with the
// high-quality filter, into sRGB RGBA8.
void ScaleToDisplay(benchmark::State& state) {
  const ImagePtr source = Image::make(sourceBitmap(), ColorProfile::named(NamedColorSpace::sRGB));
  const double scale = 1600.0 / kHeight;
  const ImagePtr scaled = source->clampedToExtent()
                              ->transformed(AffineTransform::scale(scale, scale), true)
                              ->croppedTo({0, 0, std::floor(kWidth * scale), std::floor(kHeight * scale)});
  const ImageContext context;
  for (auto _ : state) {
    Bitmap bitmap = context.createBitmap(scaled, scaled->extent(), PixelFormat::rgba8,
                                         ColorProfile::named(NamedColorSpace::sRGB));
    benchmark::DoNotOptimize(bitmap.data());
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ScaleToDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a photo's disk proxies ask of the engine: the 3840 × 2560 and
// 1536 × 1024 Lanczos reductions of a 24-megapixel RGBA16 sRGB image,
// rendered with the high-quality filter into 10-bit sRGB. "xFloor" counts
// the source's megapixels, which both sizes read; the CPU column is the
// whole process's (every thread), which a loaded machine changes less than
// the wall time.
void LanczosProxySizes(benchmark::State& state) {
  const ImagePtr source = Image::make(sourceBitmap(), ColorProfile::named(NamedColorSpace::sRGB));
  std::vector<ImagePtr> scaled;
  for (const double s : {2560.0 / kHeight, 1024.0 / kHeight}) {
    scaled.push_back(source->clampedToExtent()->lanczosScaled(s)->croppedTo(
        {0, 0, std::round(kWidth * s), std::round(kHeight * s)}));
  }
  ImageContext::Options options;
  options.cacheIntermediates = false;
  options.highQualityDownsample = true;
  const ImageContext context(options);
  measure(state, kMegapixels, [&] {
    for (const ImagePtr& image : scaled) {
      Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgb10,
                                           ColorProfile::named(NamedColorSpace::sRGB));
      benchmark::DoNotOptimize(bitmap.data());
    }
  });
}
BENCHMARK(LanczosProxySizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace pelora
