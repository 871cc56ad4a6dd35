// The 2499 chain over 24 megapixels (scene to intermediate, grading, curves,
// hue-versus curves, intermediate to display) rendered to RGBA16 on all
// threads, against a memcpy of the same source bytes; and a 65³ .cube parse
// against a bare strtof loop over its tokens. Each line after the anchor
// reports "xAnchor", its time as a multiple of the anchor's; its CPU column
// is the whole process's (every thread), which a loaded machine changes less
// than the wall time.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport/Iterations.h"
#include "ColorCubeClient/AdobeLutParser.h"
#include "DRT2499/DRT2499Filters.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

double& anchorSeconds(int which) {
  static double anchors[2] = {0, 0};
  return anchors[which];
}

ImagePtr source() {
  static const ImagePtr image = [] {
    Bitmap bitmap(PixelFormat::rgbaf, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
      for (int x = 0; x < kWidth; ++x) {
        row[x * 4 + 0] = 4.0f * x / kWidth;
        row[x * 4 + 1] = 2.0f * y / kHeight;
        row[x * 4 + 2] = static_cast<float>((x + y) % 997) / 996.0f;
        row[x * 4 + 3] = 1;
      }
    }
    return Image::make(std::move(bitmap), nullptr);
  }();
  return image;
}

void BM_MemcpyAnchor(benchmark::State& state) {
  std::vector<float> a(static_cast<std::size_t>(kWidth) * kHeight * 4, 0.5f), b(a.size());
  anchorSeconds(0) = bench::secondsPerIteration(state, [&] {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(float));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_MemcpyAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Chain2499ToRGBA16(benchmark::State& state) {
  const DRT2499SceneInput scene = defaultDRT2499SceneInput();
  DRT2499IntermediateHuevsInput huevs;
  huevs.hvhred = 0.2, huevs.hvsblue = 1.2, huevs.hvlgreen = -0.1;
  ImagePtr image = drt2499SceneToIntermediate(source(), scene);
  image = applyingDRT2499IntermediateGrade(image, {0.01, 1.1, 1.05, 1.2, 0, 1.1, 0, 0.005, 0.2});
  image = applyingDRT2499IntermediateCurves(image, {0.9, 0.2, 0.95, 0.02, 0.1, 0, 0.1, 0, 1, 1});
  image = applyingDRT2499IntermediateHuevs(image, huevs);
  image = drt2499IntermediateToDisplay(image, scene);
  ImageContext context(ImageContext::Options{.name = "bench", .cacheIntermediates = false});
  Bitmap output(PixelFormat::rgba16, kWidth, kHeight);
  const double seconds = bench::secondsPerIteration(state, [&] {
    context.render(image, Rect{0, 0, kWidth, kHeight}, output.mutableView());
    benchmark::ClobberMemory();
  });
  bench::reportRatio(state, seconds, anchorSeconds(0));
}
BENCHMARK(BM_Chain2499ToRGBA16)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

const std::string& cubeText() {
  static const std::string text = [] {
    std::string t = "TITLE \"Bench\"\nLUT_3D_SIZE 65\n";
    char line[96];
    for (int b = 0; b < 65; ++b)
      for (int g = 0; g < 65; ++g)
        for (int r = 0; r < 65; ++r) {
          std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", r / 64.0, g / 64.0, b / 64.0);
          t += line;
        }
    return t;
  }();
  return text;
}

void BM_StrtofAnchor(benchmark::State& state) {
  const std::string& text = cubeText();
  const char* numbers = text.c_str() + text.find("0.000000");
  anchorSeconds(1) = bench::secondsPerIteration(state, [&] {
    float sum = 0;
    for (const char* p = numbers; *p;) {
      char* end = nullptr;
      sum += std::strtof(p, &end);
      p = end + 1;
    }
    benchmark::DoNotOptimize(sum);
  });
}
BENCHMARK(BM_StrtofAnchor)->Unit(benchmark::kMillisecond);

void BM_ParseCube65(benchmark::State& state) {
  const std::string& text = cubeText();
  const double seconds = bench::secondsPerIteration(state, [&] {
    auto lut = AdobeLutParser::parse(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    benchmark::DoNotOptimize(lut.values.data());
  });
  bench::reportRatio(state, seconds, anchorSeconds(1));
}
BENCHMARK(BM_ParseCube65)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
