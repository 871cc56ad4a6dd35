// The passive display path against the bare engine: 64 pictures for 64
// distinct keys, each filling 512 × 512 pixels from a 1536 × 1024 RGBAh
// picture in memory (placed at scale 0.5, 768 × 512, rendered to RGBA8 sRGB).
//   DirectRenders: the anchor, the same 64 renders made with one ImageContext
//     on 64 concurrent tasks;
//   GenerateImages: 64 concurrent generateImage calls through a fresh passive
//     cache; "xDirect" is its time over the anchor's (goal on 8 cores: ≤ 1.2);
//   CachedImageHit: one cachedImage lookup of a held picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "StaticImageView/PassiveDisplayImage.h"

namespace pelora {
namespace {

constexpr int kRequests = 64;
constexpr int kSources = 4;  // distinct pictures, shared round-robin by the keys
const Size kNativeSize{1536, 1024};
const Size kPixelSize{512, 512};

double directSeconds = 0;

// Smooth gradients under a fine grid, so resampling has edges to work on.
ImagePtr sourcePicture(int index) {
  Bitmap bitmap(PixelFormat::rgba8, 1536, 1024);
  for (int y = 0; y < 1024; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(bitmap.mutableData() + y * bitmap.rowBytes());
    for (int x = 0; x < 1536; ++x) {
      const bool line = (x + index) % 32 == 0 || y % 32 == 0;
      row[4 * x + 0] = line ? 250 : static_cast<std::uint8_t>(x * 255 / 1536);
      row[4 * x + 1] = line ? 250 : static_cast<std::uint8_t>(y * 255 / 1024);
      row[4 * x + 2] = static_cast<std::uint8_t>(60 * index);
      row[4 * x + 3] = 255;
    }
  }
  const ImagePtr image = Image::make(std::move(bitmap), ColorProfile::named(NamedColorSpace::sRGB));
  return Image::make(ImageContext().createBitmap(image, image->extent(), PixelFormat::rgbah), nullptr);
}

const std::vector<ImagePtr>& sources() {
  static const std::vector<ImagePtr> made = [] {
    std::vector<ImagePtr> result;
    for (int i = 0; i < kSources; ++i) result.push_back(sourcePicture(i));
    return result;
  }();
  return made;
}

// Hands out an in-memory picture at full resolution.
struct MemoryGenerator {
  using CacheIdentity = int;
  int key = 0;
  CacheIdentity cacheIdentity() const { return key; }
  double imageScaleForOutputScale(double scale) const { return scale; }
  std::optional<DisplayImage> generate(const DisplayImageConfig&, std::stop_token) const {
    return DisplayImage{1, sources()[key % kSources]};
  }
};

PassiveDisplayImage<MemoryGenerator> request(int key) { return {MemoryGenerator{key}, kNativeSize}; }

template <class Body>
double timeConcurrently(Body body) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<Task<void>> tasks;
  tasks.reserve(kRequests);
  for (int i = 0; i < kRequests; ++i) tasks.emplace_back([&body, i] { body(i); });
  for (const Task<void>& task : tasks) task.value();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Client>
auto withCache(std::shared_ptr<PassiveDisplayImageCache> cache, Client body) {
  return withDependencies(
      [&](DependencyValues& values) {
        values.set<PassiveDisplayImageCacheClient>(PassiveDisplayImageCacheClient::over(std::move(cache)));
      },
      body);
}

void DirectRenders(benchmark::State& state) {
  sources();
  const ImageContext context(ImageContext::Options{
      .name = "Direct", .workingFormat = PixelFormat::rgbah, .cacheIntermediates = false});
  const ColorProfileRef sRGB = ColorProfile::named(NamedColorSpace::sRGB);
  double total = 0;
  for (auto _ : state) {
    total += timeConcurrently([&](int i) {
      const PassiveDisplayImage<MemoryGenerator> image = request(i);
      const DisplayImageConfig config = *image.displayImageConfig(kPixelSize);
      const ImagePtr placed = image.generator->generate(config, {})->outputImage(config);
      benchmark::DoNotOptimize(context.createBitmap(placed, placed->extent(), PixelFormat::rgba8, sRGB));
    });
  }
  directSeconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(DirectRenders)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void GenerateImages(benchmark::State& state) {
  sources();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_shared<PassiveDisplayImageCache>(std::int64_t{1} << 30);
    state.ResumeTiming();
    total += withCache(cache, [] {
      return timeConcurrently([](int i) { benchmark::DoNotOptimize(request(i).generateImage(kPixelSize)); });
    });
    state.PauseTiming();
    cache.reset();
    state.ResumeTiming();
  }
  if (directSeconds > 0) state.counters["xDirect"] = total / static_cast<double>(state.iterations()) / directSeconds;
}
BENCHMARK(GenerateImages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void CachedImageHit(benchmark::State& state) {
  sources();
  auto cache = std::make_shared<PassiveDisplayImageCache>(std::int64_t{1} << 30);
  withCache(cache, [&] {
    const PassiveDisplayImage<MemoryGenerator> image = request(0);
    image.generateImage(kPixelSize);
    for (auto _ : state) benchmark::DoNotOptimize(image.cachedImage(kPixelSize));
    return 0;
  });
}
BENCHMARK(CachedImageHit)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace pelora
