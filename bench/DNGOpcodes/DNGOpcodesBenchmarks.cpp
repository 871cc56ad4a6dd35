// A 24-megapixel image through a three-plane rectilinear warp and a radial
// vignette (the fitted form of maker corrections), rendered to float RGBA,
// beside the anchor measured in the same run: the engine's bilinear affine
// transform of the same image (a slight rotation and scale) to the same
// output. "ratioToAnchor" is the corrections' time over the transform's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "DNGOpcodeRenderer/DNGOpcodeRenderer.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const ImagePtr& source() {
  static const ImagePtr image = [] {
    Bitmap bitmap(PixelFormat::rgbaf, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
      for (int x = 0; x < kWidth; ++x)
        row[x] = {0.5f + 0.4f * std::sin(x * 0.01f), 0.5f + 0.4f * std::cos(y * 0.013f), 0.25f, 1};
    }
    return Image::make(bitmap, nullptr);
  }();
  return image;
}

std::vector<DNGOpcodeInstruction> corrections() {
  Rectilinear1Instruction warp{3, {}, {0.5, 0.5}};
  for (double kr0 : {1.002, 1.0, 0.998})
    warp.coefficients.insert(warp.coefficients.end(), {kr0, -0.03, 0.01, -0.002, 0, 0});
  return {warp, VignetteRadialInstruction{{0.3, 0.1, -0.02, 0, 0}, {0.5, 0.5}}};
}

double secondsToRender(const ImageContext& context, const ImagePtr& image, const MutableBitmapView& output) {
  const auto start = std::chrono::steady_clock::now();
  context.render(image, Rect{0, 0, kWidth, kHeight}, output);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RectilinearWarpAndVignette(benchmark::State& state) {
  const ImageContext context(ImageContext::Options{.workingFormat = PixelFormat::rgbaf, .cacheIntermediates = false});
  const DNGOpcodeRenderer renderer;
  const ImagePtr corrected = renderer.render(source(), corrections());
  const AffineTransform transform = AffineTransform::translation(-kWidth / 2.0, -kHeight / 2.0)
                                        .concatenating(AffineTransform::rotation(0.01))
                                        .concatenating(AffineTransform::scale(1.01, 1.01))
                                        .concatenating(AffineTransform::translation(kWidth / 2.0, kHeight / 2.0));
  const ImagePtr anchor = source()->transformed(transform, Image::Sampling::linear)->croppedTo(Rect{0, 0, kWidth, kHeight});
  Bitmap output(PixelFormat::rgbaf, kWidth, kHeight);
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    const double seconds = secondsToRender(context, corrected, output.mutableView());
    state.SetIterationTime(seconds);
    measured += seconds;
    anchored += secondsToRender(context, anchor, output.mutableView());
  }
  state.counters["anchorSeconds"] = anchored / static_cast<double>(state.iterations());
  state.counters["ratioToAnchor"] = measured / anchored;
}
BENCHMARK(BM_RectilinearWarpAndVignette)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
