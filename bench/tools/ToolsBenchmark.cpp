// The tool effects with active settings over a 24-megapixel image (6000 ×
// 4000, float source) rendered into RGBA16 on every core, beside a memcpy
// of the output's bytes in the same run. Each benchmark reports its
// "x memcpy" ratio: its time per render over the memcpy's. Denoise runs at
// blur radius 1, the grain without a render context (texture made afresh).
// On a shared machine the wall time says little about 8 cores: "cpu/8 x
// memcpy" also reports the process's CPU time per render divided by 8 (the
// wall time the render would take on 8 cores of its own if it kept them all
// busy), over the same memcpy.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/ImageContext.h"
#include "EffectKernels/Border.h"
#include "EffectKernels/Denoise.h"
#include "EffectKernels/Glow.h"
#include "EffectKernels/Grain.h"
#include "EffectKernels/Sharpen.h"
#include "EffectKernels/Vignette.h"

namespace pelora {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

const ImagePtr& source() {
  static const ImagePtr image = [] {
    Bitmap bitmap(PixelFormat::rgbaf, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
      for (int x = 0; x < kWidth; ++x) {
        const float v = static_cast<float>((x * 7 + y * 13) % 1000) / 999.0f;
        row[x] = {v, 0.5f * v, 1 - v, 1};
      }
    }
    return Image::make(bitmap, nullptr);
  }();
  return image;
}

// Seconds of one memcpy of the RGBA16 output's bytes (best of five).
double memcpySeconds() {
  static const double seconds = [] {
    const std::size_t bytes = std::size_t{kWidth} * kHeight * 8;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::DoNotOptimize(to.data());
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Make>
void runTool(benchmark::State& state, Make make) {
  const ImageContext context(ImageContext::Options{.cacheIntermediates = false});
  Bitmap output(PixelFormat::rgba16, kWidth, kHeight);
  const Rect extent = source()->extent();
  double total = 0, cpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processSeconds();
    context.render(make(source()), extent, output.mutableView());
    cpu += processSeconds() - cpuStart;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["x memcpy"] = total / iterations / memcpySeconds();
  state.counters["cpu/8 x memcpy"] = cpu / 8 / iterations / memcpySeconds();
}

void BM_Border(benchmark::State& s) {
  runTool(s, [](const ImagePtr& i) { return BorderInput{.exposure = -0.5, .blur = 0.3}.apply(i); });
}
void BM_Vignette(benchmark::State& s) {
  runTool(s, [](const ImagePtr& i) { return VignetteInput{.exposure = -1, .tint = 0.2}.apply(i); });
}
void BM_Sharpen(benchmark::State& s) {
  runTool(s, [](const ImagePtr& i) { return SharpenInput{.amount = 0.2, .size = 1, .power = 1}.apply(i); });
}
void BM_Diffusion(benchmark::State& s) {
  runTool(s, [](const ImagePtr& i) { return DiffusionInput{}.apply(i); });
}
void BM_Halation(benchmark::State& s) {
  runTool(s, [](const ImagePtr& i) { return HalationInput{}.apply(i); });
}
void BM_Grain(benchmark::State& s) {
  runTool(s, [](const ImagePtr& i) { return GrainInput{.seed = 0.3, .colorGrain = 0.5}.apply(i); });
}
void BM_Denoise(benchmark::State& s) {
  runTool(s, [](const ImagePtr& i) { return DenoiseInput{1, 0.25, 1}.apply(i); });
}
// The blur the tools share, alone, at σ of the exact form (3) and of the
// lattice form (7.3, 20, 100).
void BM_GaussianBlur(benchmark::State& s) {
  const double sigma = static_cast<double>(s.range(0)) / 10;
  runTool(s, [sigma](const ImagePtr& i) { return gaussianBlurred(i, sigma); });
}
BENCHMARK(BM_GaussianBlur)->Arg(30)->Arg(73)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Border)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vignette)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Diffusion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Halation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Denoise)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelora
