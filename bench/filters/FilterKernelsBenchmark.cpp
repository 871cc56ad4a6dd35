// Throughput of the filter kit's row kernels over a 24-megapixel image
// (6000 × 4000, planar float rows as the engine hands them to colour
// kernels), one thread, beside a memcpy of the same bytes. Each benchmark
// reports megapixels per second ("MP/s").
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PhotographyCore/ColorCube.h"
#include "PhotographyCore/Contrast.h"
#include "PhotographyCore/GammaCurves.h"
#include "PhotographyCore/Sigmoids.h"
#include "PhotographyCore/ToneControls.h"

namespace pelora {
namespace {

constexpr std::size_t kWidth = 6000, kHeight = 4000;

// Each row holds its four channels as consecutive planes of kWidth floats, 24,000 floats in all,
// so row(1) starts at float 24,000 and its second plane at 30,000.
struct Frame {
  std::vector<float> data = std::vector<float>(kWidth * kHeight * 4);
  Frame() {
    // A repeatable fill between 0 and 1: index 0 gives 0 and index 1 gives 761 / 999, about 0.762.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>((i * 2654435761u) % 1000) / 999.0f;
  }
  ColourRow row(std::size_t y) {
    float* base = data.data() + y * kWidth * 4;
    return {base, base + kWidth, base + 2 * kWidth, base + 3 * kWidth, kWidth};
  }
};

// Built on the first call, then shared and not refilled: whatever a kernel writes through a row is
// the input of the next pass and of later benchmarks.
Frame& frame() {
  static Frame f;
  return f;
}

template <class Kernel>
void runRows(benchmark::State& state, Kernel kernel) {
  Frame& f = frame();
  for (auto _ : state) {
    for (std::size_t y = 0; y < kHeight; ++y) kernel(f.row(y));
    // Makes the compiler assume the pixels are read here, so it cannot drop the writes as unused.
    benchmark::ClobberMemory();
  }
  // The 24 megapixels of one pass are multiplied by the iterations and divided by the measured
  // time: 10 passes in 0.5 s report 480.
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth * kHeight) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Memcpy(benchmark::State& state) {
  Frame& f = frame();
  std::vector<float> out(f.data.size());
  for (auto _ : state) {
    // Steps by row as runRows does; a row is 6000 × 4 floats × 4 bytes = 96,000 bytes.
    for (std::size_t y = 0; y < kHeight; ++y)
      std::memcpy(out.data() + y * kWidth * 4, f.data.data() + y * kWidth * 4, kWidth * 16);
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth * kHeight) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_ToneCurve(benchmark::State& state) {
  std::vector<double> curve(33);
  for (std::size_t i = 0; i < curve.size(); ++i) {
    // Dividing by 32, one less than the sample count, puts the last sample at exactly 1. The
    // S-shaped curve then takes 0.25 to 0.0625 × 2.5 = 0.15625.
    const double x = static_cast<double>(i) / 32;
    curve[i] = x * x * (3 - 2 * x);
  }
  const ColorCube cube = makeToneCurveCube(curve, curve, curve);
  const auto kernel = prepareColorCube(cube, false);
  runRows(state, kernel);
}
BENCHMARK(BM_ToneCurve)->Unit(benchmark::kMillisecond);

void BM_Lut33Trilinear(benchmark::State& state) {
  ColorCube cube = ColorCube::identity(33);
  // Exchanges the first and third float of each entry, so the cube no longer maps colours to
  // themselves.
  for (std::size_t i = 0; i < cube.entries.size(); i += 4) std::swap(cube.entries[i], cube.entries[i + 2]);
  const auto kernel = prepareColorCube(cube, false);
  runRows(state, kernel);
}
BENCHMARK(BM_Lut33Trilinear)->Unit(benchmark::kMillisecond);

void BM_SigmoidContrast(benchmark::State& state) {
  const auto args = sigmoid::customArguments({6, {1, 40}, 0.4, {0, 1}});
  runRows(state, [&](const ColourRow& row) { applyLogisticalSigmoidCustomPixels(args, row); });
}
BENCHMARK(BM_SigmoidContrast)->Unit(benchmark::kMillisecond);

void BM_Gain(benchmark::State& state) {
  const auto selector = channelSelector({0, 1, 2});
  runRows(state, [&](const ColourRow& row) { applyGainPixels(1.0001, selector, row); });
}
BENCHMARK(BM_Gain)->Unit(benchmark::kMillisecond);

void BM_SRGBForward(benchmark::State& state) {
  const GammaInput input{GammaCurve::sRGB(), false};
  runRows(state, [&](const ColourRow& row) { applyGammaPixels(input, row); });
}
BENCHMARK(BM_SRGBForward)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
