// The speed of the image engine against the speed of memory: a 24-megapixel
// image through six fused colour kernels into RGBA16, beside a plain memcpy
// of the same number of bytes. Both report megapixels per second ("MP/s");
// the chain should take no more than four times the memcpy.
#include <benchmark/benchmark.h>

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
        return ColorKernel::RowFunction([amount, pivot](const PlanarRow& row) {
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

void SixKernelChainToRGBA16(benchmark::State& state) {
  const ImagePtr chain = sixKernelChain(Image::make(sourceBitmap(), nullptr));
  ImageContext::Options options;
  options.cacheIntermediates = false;
  const ImageContext context(options);
  Bitmap output(PixelFormat::rgba16, kWidth, kHeight);
  for (auto _ : state) {
    context.render(chain, chain->extent(), output.mutableView());
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SixKernelChainToRGBA16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void MemcpyOfTheSameBytes(benchmark::State& state) {
  const Bitmap source = sourceBitmap();
  Bitmap output(PixelFormat::rgba16, kWidth, kHeight);
  for (auto _ : state) {
    std::memcpy(output.mutableData(), source.data(), source.byteCount());
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(MemcpyOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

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

}  // namespace
}  // namespace pelora
