// The cost of one scopes computation: a 2048 × 1365 half-float proxy (the
// size the display keeps in memory) scaled into 256 × 170 pixels, rendered,
// and measured for the histogram, waveform and colour plot. The anchor is a
// plain memcpy of the proxy's 22,364,160 bytes, timed in the same run; each
// line reports its time as a multiple of it ("xMemcpy"). Goal on 8 cores: a
// computation within four memcpys. The computation also reports how its time
// splits between the scaled render and the measurements.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "BenchSupport/Iterations.h"
#include "ImageSizing/ImageSize.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "ScopesFeature/ScopesComputation.h"

namespace pelora {
namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1365;

double anchorSeconds = 0;
double renderSeconds = 0;

// A noisy colour gradient rendered once by the engine into an RGBAh bitmap,
// as the render service holds its proxies.
const ImagePtr& proxy() {
  static const ImagePtr image = [] {
    Bitmap source(PixelFormat::rgbaf, kWidth, kHeight);
    std::uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<float*>(source.mutableView().row(y));
      for (int x = 0; x < kWidth; ++x) {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float>(state >> 8) / 16777216.0f * 0.1f - 0.05f;
        row[4 * x + 0] = static_cast<float>(x) / kWidth + noise;
        row[4 * x + 1] = static_cast<float>(y) / kHeight + noise;
        row[4 * x + 2] = 0.5f * (1.0f - static_cast<float>(x) / kWidth) + noise;
        row[4 * x + 3] = 1;
      }
    }
    const ImageContext context;
    const ImagePtr gradient = Image::make(std::move(source), nullptr);
    Bitmap half = context.createBitmap(gradient, gradient->extent(), PixelFormat::rgbah);
    return Image::make(std::move(half), nullptr);
  }();
  return image;
}

// Times `body` by hand and reports its multiple of the anchor; answers
// the seconds per iteration.
template <class Body>
double timed(benchmark::State& state, Body body) {
  const double perIteration = bench::secondsPerIteration(state, [&] {
    body();
    benchmark::ClobberMemory();
  });
  bench::reportRatio(state, perIteration, anchorSeconds, "xMemcpy");
  return perIteration;
}

void MemcpyOfTheProxy(benchmark::State& state) {
  const std::size_t bytes = std::size_t{kWidth} * kHeight * 8;
  std::vector<std::byte> source(bytes, std::byte{1});
  std::vector<std::byte> target(bytes);
  anchorSeconds = bench::secondsPerIteration(state, [&] {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  });
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(MemcpyOfTheProxy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);


// The first half: the proxy scaled into the box and rendered into floats in
// extended linear Display P3.
std::vector<float> renderScaled(const ImagePtr& image, int& width, int& height) {
  const ImagePtr scaled = withImageSize(image, ImageSize::fit(Size{256, 256}), false);
  const Rect extent = scaled->extent();
  width = static_cast<int>(extent.width);
  height = static_cast<int>(extent.height);
  std::vector<float> buffer(static_cast<std::size_t>(width) * height * 4);
  scopesImageContext().render(
      scaled, Rect{extent.x, extent.y, double(width), double(height)},
      MutableBitmapView{reinterpret_cast<std::byte*>(buffer.data()), width, height, std::size_t(width) * 16,
                        PixelFormat::rgbaf},
      ColorProfile::named(NamedColorSpace::extendedLinearDisplayP3));
  return buffer;
}

void ScaledRender(benchmark::State& state) {
  int width = 0, height = 0;
  renderSeconds = timed(state, [&] { benchmark::DoNotOptimize(renderScaled(proxy(), width, height)); });
}
BENCHMARK(ScaledRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

// The whole computation, with its split: "renderMs" is the scaled render
// alone (timed just before), "measureMs" the rest.
void ComputeScopes(benchmark::State& state) {
  const ImagePtr& image = proxy();
  const ImageContext& context = scopesImageContext();
  const double seconds = timed(state, [&] { benchmark::DoNotOptimize(computeScopes(image, context, 256)); });
  if (renderSeconds > 0) {
    state.counters["renderMs"] = renderSeconds * 1e3;
    state.counters["measureMs"] = (seconds - renderSeconds) * 1e3;
  }
}
BENCHMARK(ComputeScopes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

}  // namespace
}  // namespace pelora
