// The render service's two hot paths, each against anchors measured in the
// same run (rounds alternate between the contenders; each keeps its fastest
// round, the one a shared machine disturbed least).
//
// BM_ExportRender24MPDNG: a 6000 × 4000 DNG rendered with the default edit
// (LibRaw input, 2499 formation) from the file into an RGBA16 sRGB bitmap,
// as an export does. Printed: the total, the time after the decode, a memcpy
// of the output bytes, LibRaw's own processing of the same file in this
// process (open, unpack, dcraw_process, 16-bit memory image) and, when they
// are on PATH, darktable-cli and rawtherapee-cli writing 16-bit TIFFs.
// Goals on eight cores: total below LibRaw's own processing; after decode at
// most 8 × the memcpy. The render after the decode runs on every core, so the
// memcpy is spread over every core too (one core's copy cannot reach the
// memory's speed and would make the goal too easy); the ratio to a one-core
// memcpy is printed beside it.
//
// BM_DisplayRerenderAfterSliderChange: a 2048 × 1365 open-domain proxy held
// in memory (RGBAh) re-rendered through the display path into RGBA8 after
// each change of the base grade's contrast (alternating two values). Printed:
// the render time over a floor, floor = (bytes read from the proxy + bytes
// written) ÷ (2N / t), t a memcpy of N bytes. Goal: at most 3. The render
// runs on every core, so t is a memcpy spread over every core too (one
// core's copy cannot reach the memory's speed and would make the floor too
// high); the ratio to a one-core memcpy is printed beside it.
#include <benchmark/benchmark.h>
#include <libraw/libraw.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageContext.h"
#include "ImageRendering/PipelineRenderer.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"
#include "PreviewFixtureGenerator/DNGWriter.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The fastest of `rounds` memcpys of `bytes` spread over every core in
// chunks of 256 KB, as a parallel render spreads its work.
double parallelMemcpySeconds(std::size_t bytes, int rounds) {
  std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
  constexpr std::size_t kChunk = std::size_t{256} << 10;
  const std::size_t chunks = (bytes + kChunk - 1) / kChunk;
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks), [&](const tbb::blocked_range<std::size_t>& range) {
      for (std::size_t c = range.begin(); c != range.end(); ++c) {
        const std::size_t offset = c * kChunk;
        std::memcpy(to.data() + offset, from.data() + offset, std::min(kChunk, bytes - offset));
      }
    });
    benchmark::ClobberMemory();
    best = std::min(best, secondsSince(start));
  }
  return best;
}

// The fastest of `rounds` memcpys of `bytes` on one core.
double memcpySeconds(std::size_t bytes, int rounds) {
  std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
    best = std::min(best, secondsSince(start));
  }
  return best;
}

std::string findProgram(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string paths = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= paths.size()) {
    const std::size_t end = paths.find(':', start);
    const fs::path candidate = fs::path(paths.substr(start, end - start)) / name;
    if (fs::exists(candidate)) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// ---------------------------------------------------------------- export

constexpr int kRAWWidth = 6000, kRAWHeight = 4000;

fs::path rawFixture() {
  const fs::path file = fs::path(PELORA_BENCH_CACHE) / "RenderService24MP.dng";
  testing::DNGDescription d;
  d.width = kRAWWidth;
  d.height = kRAWHeight;
  d.scene = testing::colourWaves;
  return testing::cachedDNG(file, d);
}

// LibRaw's own development of the file into a 16-bit sRGB memory image.
void libRawProcess(const fs::path& file) {
  LibRaw raw;
  raw.imgdata.params.output_bps = 16;
  raw.imgdata.params.output_color = 1;  // sRGB
  if (raw.open_file(file.c_str()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS ||
      raw.dcraw_process() != LIBRAW_SUCCESS) {
    throw std::runtime_error("LibRaw could not process " + file.string());
  }
  int error = 0;
  libraw_processed_image_t* image = raw.dcraw_make_mem_image(&error);
  if (!image) throw std::runtime_error("LibRaw made no memory image");
  benchmark::DoNotOptimize(image->data);
  LibRaw::dcraw_clear_mem(image);
}

struct ChildProgram {
  const char* name;
  std::string path;
  std::string command(const fs::path& input, const fs::path& output) const {
    const std::string in = "'" + input.string() + "'", out = "'" + output.string() + "'";
    if (std::string_view(name) == "darktable-cli")
      return "'" + path + "' " + in + " " + out + " --core --conf plugins/imageio/format/tiff/bpp=16 >/dev/null 2>&1";
    return "'" + path + "' -q -t -b16 -Y -o " + out + " -c " + in + " >/dev/null 2>&1";
  }
};

void BM_ExportRender24MPDNG(benchmark::State& state) {
  registerNativeDomainLiveValues();
  const fs::path file = rawFixture();
  const ImageSource source = imageSourceFromFileURL(URL::fileURL(file.string()));
  ImageSourceService reader;
  reader.nativeDomainClient = dependency<NativeDomainClient>();
  reader.lensCorrectionsClient.readLensCorrectionsMetadata = [](const ImageSourceFile&) {
    return LensCorrectionsMetadata{};
  };
  const ImageRenderingMetadata metadata = withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
    return reader.readRenderingMetadata(ImageSourceFile::fromFileURL(URL::fileURL(file.string())),
                                        {PipelineInputType::usingLibRAW()});
  });
  if (!metadata.libRAW) {
    state.SkipWithError("the DNG gave no LibRaw rendering metadata");
    return;
  }
  const PipelineRenderer renderer{PipelineDescriptor::libRAW2499(), source, metadata.renderingConfig(std::nullopt),
                                  EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
  const ImageContext context(ImageContext::Options{.name = "export", .cacheIntermediates = false});
  Bitmap output(PixelFormat::rgba16, kRAWWidth, kRAWHeight);
  const ColorProfileRef sRGB = ColorProfile::named(NamedColorSpace::sRGB);

  std::vector<ChildProgram> children;
  for (const char* name : {"darktable-cli", "rawtherapee-cli"}) {
    std::string path = findProgram(name);
    if (path.empty()) {
      std::printf("%s: skipped (not on PATH)\n", name);
    } else {
      children.push_back({name, std::move(path)});
    }
  }
  std::vector<double> childBest(children.size(), 1e30);

  constexpr int kRounds = 3;
  double total = 1e30, afterDecode = 1e30, libRaw = 1e30;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
        const auto start = Clock::now();
        const NativeDomainImage decoded = renderer.renderNativeDomain();
        const auto decodedAt = Clock::now();
        const ManagedImage rendered = renderer.render(decoded, ImageSize::native(), ResourcePack::empty(),
                                                      DisplayDomainRenderConfiguration::allEnabled());
        context.render(rendered.ciImage, rendered.ciImage->extent(), output.mutableView(), sRGB);
        benchmark::ClobberMemory();
        total = std::min(total, secondsSince(start));
        afterDecode = std::min(afterDecode, secondsSince(decodedAt));
      });
      auto start = Clock::now();
      libRawProcess(file);
      libRaw = std::min(libRaw, secondsSince(start));
      for (std::size_t i = 0; i < children.size(); ++i) {
        const fs::path out = fs::path(PELORA_BENCH_CACHE) / (std::string(children[i].name) + ".tif");
        fs::remove(out);
        start = Clock::now();
        const int status = std::system(children[i].command(file, out).c_str());
        if (status == 0) childBest[i] = std::min(childBest[i], secondsSince(start));
        fs::remove(out);
      }
    }
    state.SetIterationTime(total);
  }
  const std::size_t outputBytes = output.rowBytes() * static_cast<std::size_t>(kRAWHeight);
  const double copy = parallelMemcpySeconds(outputBytes, 9), copyOneCore = memcpySeconds(outputBytes, 5);
  std::printf("export 6000x4000 DNG -> RGBA16 sRGB: total %.3fs, after decode %.3fs; memcpy of output on every "
              "core %.4fs; LibRaw dcraw_process %.3fs; total/LibRaw %.2f (goal < 1); after decode/memcpy %.1f "
              "(goal <= 8); one-core memcpy %.4fs, after decode/one-core memcpy %.1f\n",
              total, afterDecode, copy, libRaw, total / libRaw, afterDecode / copy, copyOneCore,
              afterDecode / copyOneCore);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (childBest[i] < 1e30) {
      std::printf("%s 16-bit TIFF: %.3fs; total/%s %.2f\n", children[i].name, childBest[i], children[i].name,
                  total / childBest[i]);
    } else {
      std::printf("%s: failed on the file\n", children[i].name);
    }
  }
  state.counters["total_s"] = total;
  state.counters["afterDecode_s"] = afterDecode;
  state.counters["libraw_s"] = libRaw;
  state.counters["xLibRaw"] = total / libRaw;
  state.counters["afterDecode_xMemcpy"] = afterDecode / copy;
  state.counters["afterDecode_xMemcpyOneCore"] = afterDecode / copyOneCore;
}
BENCHMARK(BM_ExportRender24MPDNG)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- display

constexpr int kProxyWidth = 2048, kProxyHeight = 1365;

Bitmap proxyBitmap() {
  Bitmap bitmap(PixelFormat::rgbaf, kProxyWidth, kProxyHeight);
  for (int y = 0; y < kProxyHeight; ++y) {
    auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
    for (int x = 0; x < kProxyWidth; ++x) {
      row[x * 4 + 0] = 0.9f * x / kProxyWidth;
      row[x * 4 + 1] = 0.9f * y / kProxyHeight;
      row[x * 4 + 2] = static_cast<float>((x + y) % 997) / 1100.0f;
      row[x * 4 + 3] = 1;
    }
  }
  return bitmap;
}

void BM_DisplayRerenderAfterSliderChange(benchmark::State& state) {
  const fs::path photo = fs::path(PELORA_BENCH_CACHE) / "RenderServiceProxy.dng";
  std::ofstream(photo) << "placeholder";
  const ImageSourceReference reference = ImageSourceReference::fromFileURL(URL::fileURL(photo.string()));
  const ImagePtr proxy = Image::make(proxyBitmap(), ColorProfile::working());

  DependencyValues values = DependencyValues::current();
  NativeDomainRenderingProxyClient disk;
  disk.readFile = [proxy](const NativeDomainDiskProxyReadRequest& request) -> std::optional<NativeDomainImage> {
    return NativeDomainImage(proxy, request.pipelineInputType);
  };
  disk.writeFiles = [](const NativeDomainDiskProxyWriteRequest&) {};
  values.set<NativeDomainRenderingProxyClient>(disk);
  values.set<NativeDomainClient>(NativeDomainClient::testValue());
  values.set<CameraSupportClient>(CameraSupportClient::testValue());
  values.set<LensCorrectionsClient>(LensCorrectionsClient::testValue());
  values.set<ColorCubeClient>(ColorCubeClient::testValue());

  withDependencies(values, [&] {
    const LiveRenderServices services = LiveRenderServices::make();
    const PhotoRenderingClient client = makePhotoRenderingClient(services);
    ImageRenderingConfig rendering;
    rendering.libRAW = LibRAWRenderingConfig::make(PixelSize(kProxyWidth, kProxyHeight), ImageOrientation::up, 0,
                                                   RGBGains{}, CameraToSRGB{}, CameraToSRGB{});
    RenderConfig config{.caching = RenderConfig::CachingMode::maximum,
                        .pipelineDescriptor = PipelineDescriptor::libRAW2499(),
                        .source = reference,
                        .config = rendering,
                        .edits = EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
    // The proxy is read, corrected and baked once; every render after that
    // comes from memory.
    if (!client.resolveForDisplay(1, config)) {
      state.SkipWithError("the proxy was not resolved");
      return;
    }
    const ImageContext context(ImageContext::Options{.name = "display", .cacheIntermediates = false});
    Bitmap output(PixelFormat::rgba8, kProxyWidth, kProxyHeight);
    const ColorProfileRef sRGB = ColorProfile::named(NamedColorSpace::sRGB);

    double best = 1e30;
    int flip = 0;
    for (auto _ : state) {
      config.edits.base.baseGrade.value.contrast.value.amount = (flip++ % 2) ? 1.2 : 1.4;
      const auto start = Clock::now();
      const auto response = client.fulfillForDisplay(1, config);
      if (!response) {
        state.SkipWithError("the proxy left memory");
        return;
      }
      context.render(response->ciImage, response->ciImage->extent(), output.mutableView(), sRGB);
      benchmark::ClobberMemory();
      const double seconds = secondsSince(start);
      best = std::min(best, seconds);
      state.SetIterationTime(seconds);
    }
    const double pixels = static_cast<double>(kProxyWidth) * kProxyHeight;
    const double moved = pixels * 8 + pixels * 4;  // RGBAh read, RGBA8 written
    const std::size_t n = static_cast<std::size_t>(pixels) * 8;
    const double t = parallelMemcpySeconds(n, 15), tOneCore = memcpySeconds(n, 9);
    const double floor = moved / (2.0 * static_cast<double>(n) / t);
    const double floorOneCore = moved / (2.0 * static_cast<double>(n) / tOneCore);
    std::printf("display re-render 2048x1365 RGBAh -> RGBA8: best %.2f ms; memcpy of %zu bytes on every core "
                "%.2f ms; floor %.2f ms; render/floor %.2f (goal <= 3); one-core memcpy %.2f ms, floor %.2f ms, "
                "render/floor %.2f\n",
                best * 1e3, n, t * 1e3, floor * 1e3, best / floor, tOneCore * 1e3, floorOneCore * 1e3,
                best / floorOneCore);
    state.counters["best_ms"] = best * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["xFloor"] = best / floor;
    state.counters["xFloorOneCore"] = best / floorOneCore;
  });
}
BENCHMARK(BM_DisplayRerenderAfterSliderChange)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
