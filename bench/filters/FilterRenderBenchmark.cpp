// Renders of the filter kit through the image engine over 24 megapixels
// (6000 × 4000 float RGBA source into a float RGBA bitmap, all threads),
// beside a render of the source alone and a memcpy of the same bytes. Each
// benchmark reports megapixels per second ("MP/s") and its time over that
// of the memcpy measured in the same run ("x memcpy").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "ImageEngine/ImageContext.h"
#include "PhotographyCore/KitFilters.h"
#include "PhotographyCore/Lut.h"

namespace pelora {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

ImagePtr source() {
  static const ImagePtr image = [] {
    Bitmap bitmap(PixelFormat::rgbaf, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
      for (int x = 0; x < kWidth; ++x) {
        row[x * 4 + 0] = static_cast<float>(x) / kWidth;
        row[x * 4 + 1] = static_cast<float>(y) / kHeight;
        row[x * 4 + 2] = static_cast<float>((x + y) % 997) / 996.0f;
        row[x * 4 + 3] = 1;
      }
    }
    return Image::make(std::move(bitmap), nullptr);
  }();
  return image;
}

void setRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// Seconds of one memcpy of the output's bytes (best of five).
double memcpySeconds() {
  static const double seconds = [] {
    std::vector<float> a(static_cast<std::size_t>(kWidth) * kHeight * 4, 0.5f), b(a.size());
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::memcpy(b.data(), a.data(), a.size() * sizeof(float));
      benchmark::DoNotOptimize(b.data());
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

void render(benchmark::State& state, const ImagePtr& image) {
  ImageContext context(ImageContext::Options{.name = "bench", .cacheIntermediates = false});
  Bitmap output(PixelFormat::rgbaf, kWidth, kHeight);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    context.render(image, Rect{0, 0, kWidth, kHeight}, output.mutableView());
    benchmark::ClobberMemory();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  setRate(state);
  state.counters["x memcpy"] = total / static_cast<double>(state.iterations()) / memcpySeconds();
}

void BM_RenderMemcpy(benchmark::State& state) {
  std::vector<float> a(static_cast<std::size_t>(kWidth) * kHeight * 4, 0.5f), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(float));
    benchmark::ClobberMemory();
  }
  setRate(state);
}
BENCHMARK(BM_RenderMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderSource(benchmark::State& state) { render(state, source()); }
BENCHMARK(BM_RenderSource)->Unit(benchmark::kMillisecond)->UseRealTime();

// Curves of 33 and 256 samples: three one-dimensional lookups either way
// (no n³ table is built).
void BM_RenderToneCurve(benchmark::State& state) {
  std::vector<double> curve(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < curve.size(); ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(curve.size() - 1);
    curve[i] = x * x * (3 - 2 * x);
  }
  render(state, applyToneCurve(source(), ToneCurveInput(curve, curve, curve)));
}
BENCHMARK(BM_RenderToneCurve)->Arg(33)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderLut33Trilinear(benchmark::State& state) {
  ColorCube cube = ColorCube::identity(33);
  for (std::size_t i = 0; i < cube.entries.size(); i += 4) std::swap(cube.entries[i], cube.entries[i + 2]);
  LutInput lut;
  lut.cubeDimension = 33;
  lut.cubeData = Data(cube.entries.size() * sizeof(float));
  std::memcpy(lut.cubeData.data(), cube.entries.data(), lut.cubeData.size());
  render(state, applyLut(source(), lut));
}
BENCHMARK(BM_RenderLut33Trilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderSigmoidContrast(benchmark::State& state) {
  render(state, applyContrast(source(), CompoundContrastInput{1.5, {0, 2}, 0.4, {0, 1}, CompoundContrastType::sigmoid}));
}
BENCHMARK(BM_RenderSigmoidContrast)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelora
