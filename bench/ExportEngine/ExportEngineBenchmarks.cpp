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
//
// Beside it, ordinary photos: 200 of them, 180 camera JPEGs of 6 to 12
// megapixels (sensor noise, a camera's EXIF, an sRGB or Display P3 ICC
// profile on every third) and 20 DNGs of 12 megapixels, exported the same
// way with the whole process held to four cores, against the plain tools
// run four at a time on those cores (`djpeg` or `dcraw_emu` into `cjpeg
// -quality 90`). Here the cost is per photo rather than per pixel. Goal: the
// median of the rounds' batch ÷ anchor at most 1.3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <dirent.h>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolError.h"
#include "ExportClient/ExportClient.h"
#include "ImageEngine/ImageContext.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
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

// The render service's information of a file, as an import would have
// stored it. Its lens corrections are read through the shared ExifTool
// runner, whose commands time out (30 s) when the machine is busy enough; a
// read that timed out is asked again, as the export's own metadata read is,
// so that a loaded machine slows the set-up rather than ending the run.
PhotoRenderingInfoResponse infoOf(const ImageSourceReference& reference, const fs::path& file) {
  constexpr int attempts = 3;
  for (int attempt = 1;; ++attempt) {
    try {
      auto info = dependency<PhotoRenderingClient>().fetchInfo(reference);
      if (!info) throw std::runtime_error("the render service has no information for " + file.string());
      return std::move(*info);
    } catch (const ExifToolError& error) {
      if (error.errorCase() != ExifToolError::Case::timedOut || attempt == attempts)
        throw std::runtime_error("reading " + file.string() + " failed: " + error.what());
      std::fprintf(stderr, "reading %s timed out; asking again (%d of %d)\n", file.c_str(), attempt + 1, attempts);
    }
  }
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
    const auto info = infoOf(reference, file);
    items.push_back(ExportItem{
        .projectItemId = static_cast<std::int64_t>(items.size()) + 1,
        .captureDateTime = std::nullopt,
        .originalFileName = file.filename().string(),
        .source = reference,
        .render = RenderConfig{RenderConfig::CachingMode::minimum, PipelineDescriptor::libRAW2499(), reference,
                               info.metadata.renderingConfig(std::nullopt),
                               EffectiveValue<Edits>(Edits::defaultValue(), true, true), false}});
  }
  return items;
}

// Runs a benchmark's body and reports what it throws (a batch that failed,
// a file that could not be read) as the benchmark's error, after the rounds
// it finished have been printed, instead of ending the process.
void reportingFailures(benchmark::State& state, void (*body)(benchmark::State&)) {
  try {
    body(state);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    state.SkipWithError(error.what());
  }
}

void exportEight24MPDNGs(benchmark::State& state) {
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
void BM_ExportBatchOfEight24MPDNGs(benchmark::State& state) { reportingFailures(state, exportEight24MPDNGs); }
BENCHMARK(BM_ExportBatchOfEight24MPDNGs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// -- 200 ordinary photos on four cores ------------------------------------------

constexpr int kPhotos = 200, kPhotoRounds = 3, kCores = 4;

// PELORA_EXPORT_BENCH_PHOTOS (default 200) exports only the first so many of
// the photos, for a quicker run; the mix stays that of the whole.
int photosToExport() {
  const char* text = std::getenv("PELORA_EXPORT_BENCH_PHOTOS");
  return text ? std::clamp(std::atoi(text), 1, kPhotos) : kPhotos;
}

// Holds every thread of the process (and every thread and child started
// later) to the first four CPUs it may use, and gives the old set back.
class FourCores {
 public:
  FourCores() {
    CPU_ZERO(&previous_);
    sched_getaffinity(0, sizeof previous_, &previous_);
    cpu_set_t four;
    CPU_ZERO(&four);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < kCores; ++cpu)
      if (CPU_ISSET(cpu, &previous_)) CPU_SET(cpu, &four), ++taken;
    apply(four);
  }
  ~FourCores() { apply(previous_); }

 private:
  static void apply(const cpu_set_t& set) {
    if (DIR* tasks = opendir("/proc/self/task")) {
      while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') sched_setaffinity(std::atoi(entry->d_name), sizeof set, &set);
      closedir(tasks);
    }
  }
  cpu_set_t previous_;
};

// Sizes of 6 to 12 megapixels, 3:2, as the photos of a card come.
constexpr std::pair<int, int> kSizes[] = {{3000, 2000}, {3456, 2304}, {3888, 2592}, {4240, 2832}};
constexpr std::pair<int, int> kRawSize = {4240, 2832};

// A camera's noise on one channel of one pixel: a sum of four uniform
// hashes, roughly Gaussian, of about two codes' standard deviation.
int sensorNoise(unsigned x, unsigned y, unsigned channel, unsigned seed) {
  int sum = 0;
  for (unsigned k = 0; k < 4; ++k) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x632BE5ABu * (k + 1)) * 0x85EBCA77u ^ (channel + 3 * seed) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    sum += static_cast<int>(h & 7u);
  }
  return sum - 14;
}

std::uint8_t code(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// The 200 photos, written once into the build folder: every tenth a DNG of
// 12 MP, the rest JPEGs of quality 92 with a camera's EXIF, each a scene of
// its own with sensor noise over it; every third JPEG carries an ICC
// profile, alternately the camera sRGB one and Display P3, as cameras and
// phones embed them.
std::vector<fs::path> ordinaryPhotos() {
  const std::vector<std::uint8_t> profiles[2] = {testing::cameraSRGBProfile(), testing::displayP3Profile()};
  std::vector<fs::path> files;
  int jpegs = 0;
  const int count = photosToExport();
  for (int i = 0; i < count; ++i) {
    const bool raw = i % 10 == 9;
    const auto [width, height] = raw ? kRawSize : kSizes[i % 4];
    const fs::path file =
        fs::path(PELORA_BENCH_CACHE) / "Ordinary2" / ("IMG_" + std::to_string(1000 + i) + (raw ? ".dng" : ".jpg"));
    files.push_back(file);
    const int jpeg = raw ? -1 : jpegs++;
    if (fs::exists(file)) continue;
    fs::create_directories(file.parent_path());
    const fs::path partial = file.string() + ".partial";
    if (raw) {
      testing::DNGDescription d;
      d.width = width;
      d.height = height;
      d.scene = [i](int x, int y, double rgb[3]) {
        const double n = sensorNoise(static_cast<unsigned>(x), static_cast<unsigned>(y), 0, i) / 1500.0;
        rgb[0] = std::max(0.0, 0.35 + 0.25 * std::sin(x / (23.0 + i) + y / 71.0) + n);
        rgb[1] = std::max(0.0, 0.45 + 0.2 * std::cos(x / 61.0 - y / (19.0 + i)) + n);
        rgb[2] = std::max(0.0, 0.3 + 0.2 * std::sin((x + y) / 47.0) + n);
      };
      testing::writeDNG(partial, d);
    } else {
      testing::JPEGFixture f;
      f.width = width;
      f.height = height;
      f.quality = 92;
      f.dateTimeOriginal = "2026:08:21 14:05:09";
      if (jpeg % 3 == 2) f.icc = profiles[(jpeg / 3) % 2];
      // Smooth light with fine texture and noise over it, so the coder has
      // detail to keep, as in a photo.
      f.scene = [i](int x, int y, std::uint8_t rgb[3]) {
        const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
        const double texture = 6 * std::sin(x / 3.1 + i) * std::cos(y / 2.7);
        rgb[0] = code(110 + 80 * std::sin(x / (37.0 + i) + y / 91.0) + texture + sensorNoise(ux, uy, 0, i));
        rgb[1] = code(120 + 70 * std::cos(x / 53.0 - y / (29.0 + i)) + texture + sensorNoise(ux, uy, 1, i));
        rgb[2] = code(100 + 60 * std::sin((x + 2 * y) / 67.0) + texture + sensorNoise(ux, uy, 2, i));
      };
      testing::writeJPEG(partial, f);
    }
    fs::rename(partial, file);
  }
  return files;
}

std::vector<ExportItem> ordinaryItems(const std::vector<fs::path>& files) {
  std::vector<ExportItem> items;
  for (const auto& file : files) {
    const auto reference = ImageSourceReference::fromFileURL(URL::fileURL(file.string()));
    const auto info = infoOf(reference, file);
    const bool raw = file.extension() == ".dng";
    items.push_back(ExportItem{
        .projectItemId = static_cast<std::int64_t>(items.size()) + 1,
        .captureDateTime = std::nullopt,
        .originalFileName = file.filename().string(),
        .source = reference,
        .render = RenderConfig{RenderConfig::CachingMode::minimum,
                               raw ? PipelineDescriptor::libRAW2499() : PipelineDescriptor::displayDomain(), reference,
                               info.metadata.renderingConfig(std::nullopt),
                               EffectiveValue<Edits>(Edits::defaultValue(), true, true), false}});
  }
  return items;
}

// The plain tools, four files at a time.
double anchorFourAtATime(const std::vector<fs::path>& files, const fs::path& out) {
  const std::string dcraw = findProgram("dcraw_emu"), djpeg = findProgram("djpeg"), cjpeg = findProgram("cjpeg");
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto start = Clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < kCores; ++w)
    workers.emplace_back([&, w] {
      const std::string target = (out / ("anchor-" + std::to_string(w) + ".jpg")).string();
      for (std::size_t i = next++; i < files.size(); i = next++) {
        const std::string decode = files[i].extension() == ".dng"
                                       ? "'" + dcraw + "' -w -o 1 -Z - '" + files[i].string() + "'"
                                       : "'" + djpeg + "' '" + files[i].string() + "'";
        const std::string command = decode + " | '" + cjpeg + "' -quality 90 > '" + target + "'";
        if (std::system(command.c_str()) != 0) failed = true;
      }
    });
  for (auto& worker : workers) worker.join();
  if (failed) throw std::runtime_error("the anchor failed");
  return secondsSince(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void exportOrdinaryPhotos(benchmark::State& state) {
  if (findProgram("dcraw_emu").empty() || findProgram("djpeg").empty() || findProgram("cjpeg").empty()) {
    state.SkipWithError("dcraw_emu (libraw-bin), djpeg and cjpeg (libjpeg-turbo-progs) are needed for the anchor");
    return;
  }
  registerNativeDomainLiveValues();
  registerPhotoRenderingClientLiveValue();
  const auto files = ordinaryPhotos();
  const fs::path out = fs::path(PELORA_BENCH_CACHE) / "ExportEngineOrdinaryOut";
  std::vector<double> batches, anchors, ratios;
  for (auto _ : state) {
    const FourCores cores;
    const auto items = ordinaryItems(files);
    for (int round = 0; round < kPhotoRounds; ++round) {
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
      const ExportClient client = ExportClient::liveValue();
      auto start = Clock::now();
      auto stream = client.exportBatch(request);
      bool succeeded = false;
      while (auto status = stream.next()) succeeded = status->kind == ExportBatchStatus::Kind::success;
      if (!succeeded) throw std::runtime_error("the export batch did not succeed");
      batches.push_back(secondsSince(start));
      anchors.push_back(anchorFourAtATime(files, out));
      ratios.push_back(batches.back() / anchors.back());
      double load[1] = {0};
      getloadavg(load, 1);
      std::printf("  round %d: exportBatch %.3fs, anchor %.3fs, %.2fx (load average %.1f)\n", round + 1,
                  batches.back(), anchors.back(), ratios.back(), load[0]);
      std::fflush(stdout);
    }
    state.SetIterationTime(median(batches));
  }
  const int raws = static_cast<int>(
      std::count_if(files.begin(), files.end(), [](const fs::path& file) { return file.extension() == ".dng"; }));
  std::printf(
      "export of %d photos (%d JPEGs of 6-12 MP, a third with an ICC profile; %d DNGs of 12 MP) as JPEG 0.9 "
      "on %d cores: exportBatch %.3fs (median); "
      "djpeg or dcraw_emu | cjpeg -quality 90, %d at a time, %.3fs (median); batch/anchor %.2f at the median "
      "(goal <= 1.3)\n",
      static_cast<int>(files.size()), static_cast<int>(files.size()) - raws, raws, kCores, median(batches), kCores, median(anchors), median(ratios));
  state.counters["batch_s"] = median(batches);
  state.counters["anchor_s"] = median(anchors);
  state.counters["xAnchor"] = median(ratios);
}
void BM_ExportBatchOf200OrdinaryPhotosOnFourCores(benchmark::State& state) {
  reportingFailures(state, exportOrdinaryPhotos);
}
BENCHMARK(BM_ExportBatchOf200OrdinaryPhotosOnFourCores)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
