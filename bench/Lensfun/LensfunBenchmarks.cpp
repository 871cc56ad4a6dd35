// The Lensfun road, each part beside an anchor measured in the same run
// ("ratioToAnchor" is the part's time over the anchor's):
//  - loading Debian's Lensfun database, beside a bare pugixml parse of the
//    same files;
//  - one lens search over it, beside tokenising the searched name once per
//    database lens (the least a scored search must do);
//  - a 24-megapixel correction (vignetting, distortion and TCA), beside the
//    engine's bilinear affine transform of the same image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "ImageEngine/ImageContext.h"
#include "LensfunDatabase/LensfunDatabaseReader.h"
#include "LensfunRenderer/LensfunRenderer.h"

namespace pelora {
namespace {

const std::filesystem::path kDatabase = "/usr/share/lensfun/version_1";

template <class F>
double seconds(F&& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both arguments are sums over the iterations, so their ratio needs no division by the count,
// while anchorSeconds does. Five loads of 0.2 s against five parses of 0.1 s give 1.0 / 0.5 = 2
// and 0.5 / 5 = 0.1 s. The anchor's total must be above zero.
void report(benchmark::State& state, double measured, double anchored) {
  state.counters["anchorSeconds"] = anchored / static_cast<double>(state.iterations());
  state.counters["ratioToAnchor"] = measured / anchored;
}

void BM_LoadDebianDatabase(benchmark::State& state) {
  if (!std::filesystem::exists(kDatabase)) {
    state.SkipWithError("liblensfun-data-v1 is not installed");
    return;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kDatabase))
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    const double t = seconds([] { benchmark::DoNotOptimize(LensfunDatabase::load(kDatabase)); });
    // With manual time just this value reaches the reported time. The anchor runs in the same
    // iteration but goes to the counters alone.
    state.SetIterationTime(t);
    measured += t;
    anchored += seconds([&] {
      for (const auto& file : files) {
        // The whole file is read into memory and parsed from there, so the anchor includes the
        // file reads as well as the parsing, and also the freeing of the document at the end of
        // each pass.
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream buffer;
        buffer << stream.rdbuf();
        const auto text = std::move(buffer).str();
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
      }
    });
  }
  report(state, measured, anchored);
}
BENCHMARK(BM_LoadDebianDatabase)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_LensSearch(benchmark::State& state) {
  if (!std::filesystem::exists(kDatabase)) {
    state.SkipWithError("liblensfun-data-v1 is not installed");
    return;
  }
  // Static and outside the loop, so the load is done once and never timed. It stands after the
  // existence check because the load needs the directory.
  static const LensfunDatabaseReader reader(LensfunDatabase::load(kDatabase));
  LensSearchParameters parameters;
  parameters.lensModel = "FE 24-70mm F2.8 GM II";
  parameters.lensMake = "Sony";
  parameters.cameraMake = "SONY";
  parameters.cameraModel = "ILCE-7M4";
  const auto lensCount = reader.database().lenses.size();
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    const double t = seconds([&] { benchmark::DoNotOptimize(reader.findLens(parameters)); });
    state.SetIterationTime(t);
    measured += t;
    anchored += seconds([&] {
      // One tokenising for each lens in the loaded database, so the anchor grows with the
      // database's size.
      for (std::size_t i = 0; i < lensCount; ++i)
        benchmark::DoNotOptimize(LensfunMatching::tokens(parameters.lensModel));
    });
  }
  report(state, measured, anchored);
}
BENCHMARK(BM_LensSearch)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

constexpr int kWidth = 6000, kHeight = 4000;

// Built on the first call and then shared, so the correction and its anchor read the same pixels.
// Red follows x and green follows y, each between 0.1 and 0.9. At four floats a pixel the bitmap
// takes 6000 x 4000 x 16 bytes, or 384 MB.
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

void BM_CorrectionAllThree(benchmark::State& state) {
  // Intermediates are not cached, since a later pass could otherwise reuse an earlier one's work
  // and seem faster than a first render.
  const ImageContext context(ImageContext::Options{.workingFormat = PixelFormat::rgbaf, .cacheIntermediates = false});
  const LensfunRenderer renderer;
  const LensfunRenderParameters parameters(DistortionModel::ptlens, {0.01f, -0.03f, 0.02f}, TCAModel::poly3,
                                           {1.0003f, 0.9997f, 0, 0, 0.0001f, -0.0001f}, VignettingModel::pa,
                                           {-0.4f, 0.1f, -0.02f}, 1.02f);
  const ImagePtr corrected = renderer.render(source(), parameters, {});
  // The steps apply in the order written: the centre (3000, 2000) moves to (0, 0), stays there
  // through the rotation and scaling, and moves back. Other points mostly land between source
  // pixels, so the linear sampling has to interpolate.
  const AffineTransform transform = AffineTransform::translation(-kWidth / 2.0, -kHeight / 2.0)
                                        .concatenating(AffineTransform::rotation(0.01))
                                        .concatenating(AffineTransform::scale(1.01, 1.01))
                                        .concatenating(AffineTransform::translation(kWidth / 2.0, kHeight / 2.0));
  // Rotating and enlarging push the corners outside the frame. The crop brings the anchor back to
  // the 6000 x 4000 rectangle that both renders ask for.
  const ImagePtr anchor =
      source()->transformed(transform, Image::Sampling::linear)->croppedTo(Rect{0, 0, kWidth, kHeight});
  Bitmap output(PixelFormat::rgbaf, kWidth, kHeight);
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    const double t = seconds([&] { context.render(corrected, Rect{0, 0, kWidth, kHeight}, output.mutableView()); });
    state.SetIterationTime(t);
    measured += t;
    anchored += seconds([&] { context.render(anchor, Rect{0, 0, kWidth, kHeight}, output.mutableView()); });
  }
  report(state, measured, anchored);
}
BENCHMARK(BM_CorrectionAllThree)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
