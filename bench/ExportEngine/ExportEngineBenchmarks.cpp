// The export engine end to end: eight 6000 × 4000 DNGs exported as sRGB JPEG
// at quality 0.9, full size, through a fresh live client's `exportBatch`
// (render service, ExifTool metadata read, encoding, staged write), against
// what a user would otherwise run in the same round: LibRaw's own converter
// piped into libjpeg-turbo's encoder, `dcraw_emu -w -o 1 -Z - <file> |
// cjpeg -quality 90`, one file after the other. Printed besides: the
// render service's `renderForExport` of the same files alone (rendered to
// RGBA8 sRGB, nothing written). Each contender keeps its fastest of the
// rounds, the one a shared machine disturbed least. Goal: batch ÷ anchor at
// most 1.0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportClient/ExportClient.h"
#include "ImageEngine/ImageContext.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "PreviewFixtureGenerator/DNGWriter.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 8, kWidth = 6000, kHeight = 4000, kRounds = 2;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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

// The eight DNGs, written once into the build folder; each a different
// scene so no cache can serve one for another.
std::vector<fs::path> fixtures() {
  std::vector<fs::path> files;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path file = fs::path(PELORA_BENCH_CACHE) / ("Export24MP-" + std::to_string(i) + ".dng");
    files.push_back(file);
    if (fs::exists(file)) continue;
    testing::DNGDescription d;
    d.width = kWidth;
    d.height = kHeight;
    d.scene = [i](int x, int y, double rgb[3]) {
      rgb[0] = 0.35 + 0.25 * std::sin(x / (53.0 + i) + y / 71.0);
      rgb[1] = 0.45 + 0.2 * std::cos(x / 61.0 - y / (39.0 + i));
      rgb[2] = 0.3 + 0.2 * std::sin((x + y) / 47.0);
    };
    const fs::path partial = file.string() + ".partial";
    testing::writeDNG(partial, d);
    fs::rename(partial, file);
  }
  return files;
}

std::vector<ExportItem> exportItems(const std::vector<fs::path>& files) {
  std::vector<ExportItem> items;
  for (const auto& file : files) {
    const auto reference = ImageSourceReference::fromFileURL(URL::fileURL(file.string()));
    const auto info = dependency<PhotoRenderingClient>().fetchInfo(reference);
    if (!info) throw std::runtime_error("the render service has no information for " + file.string());
    items.push_back(ExportItem{
        .projectItemId = static_cast<std::int64_t>(items.size()) + 1,
        .captureDateTime = std::nullopt,
        .originalFileName = file.filename().string(),
        .source = reference,
        .render = RenderConfig{RenderConfig::CachingMode::minimum, PipelineDescriptor::libRAW2499(), reference,
                               info->metadata.renderingConfig(std::nullopt),
                               EffectiveValue<Edits>(Edits::defaultValue(), true, true), false}});
  }
  return items;
}

void BM_ExportBatchOfEight24MPDNGs(benchmark::State& state) {
  const std::string dcraw = findProgram("dcraw_emu"), cjpeg = findProgram("cjpeg");
  if (dcraw.empty() || cjpeg.empty()) {
    state.SkipWithError("dcraw_emu (libraw-bin) and cjpeg (libjpeg-turbo-progs) are needed for the anchor");
    return;
  }
  registerNativeDomainLiveValues();
  registerPhotoRenderingClientLiveValue();
  const auto files = fixtures();
  const fs::path out = fs::path(PELORA_BENCH_CACHE) / "ExportEngineOut";

  double batch = 1e30, anchor = 1e30, render = 1e30;
  for (auto _ : state) {
    {
      {
          const auto items = exportItems(files);
          for (int round = 0; round < kRounds; ++round) {
            fs::remove_all(out);
            fs::create_directories(out);
            const ExportBatchRequest request{
                .baseUrl = URL::fileURL(out.string(), DirectoryHint::isDirectory),
                .settings = {.format = {.colorSpace = ExportColorSpace::sRGB,
                                        .dataFormat = ExportFormat::JPGFormat{0.9},
                                        .size = ExportFormat::FullSize{}},
                             .pathTemplate = ExportPathTemplate::defaultValue(),
                             .collisionStrategy = CollisionStrategy::overwrite,
                             .presetName = "Bench"},
                .items = items,
                .projectName = std::nullopt,
                .date = Date::now()};
            // A fresh client: its writer and rendering context are new.
            const ExportClient client = ExportClient::liveValue();
            auto start = Clock::now();
            auto stream = client.exportBatch(request);
            bool succeeded = false;
            while (auto status = stream.next()) succeeded = status->kind == ExportBatchStatus::Kind::success;
            if (!succeeded) throw std::runtime_error("the export batch did not succeed");
            batch = std::min(batch, secondsSince(start));

            start = Clock::now();
            for (const auto& file : files) {
              const std::string command = "'" + dcraw + "' -w -o 1 -Z - '" + file.string() + "' | '" + cjpeg +
                                          "' -quality 90 > '" + (out / "anchor.jpg").string() + "'";
              if (std::system(command.c_str()) != 0) throw std::runtime_error("the anchor failed: " + command);
            }
            anchor = std::min(anchor, secondsSince(start));

            const ImageContext context(ImageContext::Options{.name = "bench", .cacheIntermediates = false});
            start = Clock::now();
            for (const auto& item : items) {
              withExtendedNativeDomainAccess(NativeDomainAccessPriority::background, [&] {
                const auto image = dependency<PhotoRenderingClient>().renderForExport(item.render);
                if (!image) throw std::runtime_error("renderForExport gave nothing");
                const auto working = image->convertToWorkingSpace().ciImage;
                const Bitmap pixels = context.createBitmap(working, working->extent(), PixelFormat::rgba8,
                                                           ColorProfile::named(NamedColorSpace::sRGB));
                benchmark::DoNotOptimize(pixels.data());
              });
            }
            render = std::min(render, secondsSince(start));
          }
      }
    }
    state.SetIterationTime(batch);
  }
  std::printf(
      "export of %d 6000x4000 DNGs as JPEG 0.9: exportBatch %.3fs; dcraw_emu | cjpeg -quality 90 %.3fs; "
      "renderForExport alone %.3fs; batch/anchor %.2f (goal <= 1.0); the last round's files are in %s\n",
      kFiles, batch, anchor, render, batch / anchor, out.c_str());
  state.counters["batch_s"] = batch;
  state.counters["anchor_s"] = anchor;
  state.counters["renderForExport_s"] = render;
  state.counters["xAnchor"] = batch / anchor;
}
BENCHMARK(BM_ExportBatchOfEight24MPDNGs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
