// The photo view's re-render with and without matching to a wide-gamut
// monitor, offscreen: a view of 2560 × 1600 pixels shows a new 3000 × 2000
// picture each frame (so every frame resamples and renders all it shows),
// timed from the request to the finished frame handed to the widget.
//   Unmanaged: no management, the anchor;
//   MatchedToDisplayP3: the same frames matched to a Display P3 profile made
//   by lcms2; "xUnmanaged" is its time over the anchor's (goal: at most 1.15);
//   MatchedToCalibrated: the same for a calibrated monitor whose black is
//   not zero (a measured curve), whose matching goes through a grid;
//   MatchOnly, MatchOnlyCalibrated: the matching of one frame already
//   rendered (as pictures and thumbnails are matched; frames are matched in
//   the render's last step instead), over the anchor.
// On a loaded machine the wall times mislead: "xUnmanagedCPU" compares the
// process's CPU time per frame (all threads) in the same way.
#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <QApplication>

#include "DisplayColorMatching/DisplayColorMatch.h"
#include "DisplayColorMatching/MonitorProfiles.h"
#include "DisplayImage/DisplayImageGenerators.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "SharedState/Shared.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {

// The anchor's seconds per frame, one per repetition; the ratios take
// their median, so each repetition of another benchmark is compared with
// the anchor's typical run rather than with its last.
std::vector<double> unmanagedRuns, unmanagedCPURuns;
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// CPU time of the whole process, every thread.
double processCPUSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QApplication& application() {
  static int argc = 1;
  static char name[] = "DisplayColorMatchingBenchmarks";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* created = new QApplication(argc, argv);
    installQtMainQueue();
    return created;
  }();
  return *app;
}

// A wide-gamut profile: Display P3's primaries with the sRGB curve or, for a
// calibrated monitor whose black is not zero, a measured table of
// black + (1 − black)·x^2.2 (such a profile is matched through a grid).
std::vector<std::uint8_t> displayProfile(double black) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  float measured[256];
  for (int i = 0; i < 256; ++i) measured[i] = static_cast<float>(black + (1 - black) * std::pow(i / 255.0, 2.2));
  cmsToneCurve* curve = black > 0 ? cmsBuildTabulatedToneCurveFloat(nullptr, 256, measured)
                                  : cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}
constexpr double kCalibratedBlack = 0.005;

// The profiles as files the setting can name, removed at exit.
std::vector<std::filesystem::path>& profileFiles() {
  static std::vector<std::filesystem::path> files;
  return files;
}
std::string profileFile(const char* name, const std::vector<std::uint8_t>& bytes) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("pelora-bench-" + std::string(name) + "-" + std::to_string(::getpid()) + ".icc");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (profileFiles().empty()) {
    std::atexit([] {
      for (const auto& file : profileFiles()) std::filesystem::remove(file);
    });
  }
  profileFiles().push_back(path);
  return path.string();
}
const std::string& displayP3File() {
  static const std::string file = profileFile("display-p3", displayProfile(0));
  return file;
}
const std::string& calibratedFile() {
  static const std::string file = profileFile("calibrated", displayProfile(kCalibratedBlack));
  return file;
}

Bitmap photoPixels() {
  Bitmap bitmap(PixelFormat::rgba8, 3000, 2000);
  for (int y = 0; y < 2000; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(bitmap.mutableData() + y * bitmap.rowBytes());
    for (int x = 0; x < 3000; ++x) {
      row[4 * x + 0] = static_cast<std::uint8_t>(x * 255 / 3000);
      row[4 * x + 1] = static_cast<std::uint8_t>(y * 255 / 2000);
      row[4 * x + 2] = static_cast<std::uint8_t>((x + y) % 256);
      row[4 * x + 3] = 255;
    }
  }
  return bitmap;
}

// Seconds per frame of `frames` re-renders with the display profile choice
// `choice`.
void measureReRender(benchmark::State& state, const std::string& choice) {
  application();
  Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), "").set(choice);
  static const Bitmap pixels = photoPixels();
  const auto fresh = [] {
    return std::make_shared<StaticDisplayImageGenerator>(Image::make(pixels, ColorProfile::named(NamedColorSpace::sRGB)),
                                                         1);
  };
  auto service = DisplayImageGeneratorService::make(fresh(), true, {0, 0}, 1);
  auto drawer = DisplayImageViewDrawer::make(service, displayColorSpace(), false);
  DisplayImageView view(drawer);
  view.resize(2560, 1600);
  view.show();
  const auto waitForFrame = [&](std::int64_t before) {
    while (view.framesFinished() == before || drawer->hasFramesInFlight()) {
      QApplication::processEvents(QEventLoop::AllEvents);
    }
  };
  waitForFrame(0);
  double total = 0;
  const double cpuStart = processCPUSeconds();
  for (auto _ : state) {
    const std::int64_t before = view.framesFinished();
    const auto start = std::chrono::steady_clock::now();
    service->generator.set(fresh());
    waitForFrame(before);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), "").set("");
  const double perFrame = total / static_cast<double>(state.iterations());
  const double cpuPerFrame = (processCPUSeconds() - cpuStart) / static_cast<double>(state.iterations());
  state.counters["cpuMsPerFrame"] = cpuPerFrame * 1e3;
  if (choice == kDisplayColorProfileNone) {
    unmanagedRuns.push_back(perFrame);
    unmanagedCPURuns.push_back(cpuPerFrame);
  } else if (!unmanagedRuns.empty()) {
    state.counters["xUnmanaged"] = perFrame / median(unmanagedRuns);
    state.counters["xUnmanagedCPU"] = cpuPerFrame / median(unmanagedCPURuns);
  }
  state.counters["matched"] = view.displayColorMatch() ? 1 : 0;
}

void Unmanaged(benchmark::State& state) { measureReRender(state, kDisplayColorProfileNone); }
BENCHMARK(Unmanaged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void MatchedToDisplayP3(benchmark::State& state) { measureReRender(state, displayP3File()); }
BENCHMARK(MatchedToDisplayP3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void MatchedToCalibrated(benchmark::State& state) { measureReRender(state, calibratedFile()); }
BENCHMARK(MatchedToCalibrated)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void matchOnly(benchmark::State& state, double black) {
  const auto match = DisplayColorMatch::make(displayProfile(black));
  // An opaque frame of a photo's colours.
  Bitmap frame = Bitmap(PixelFormat::rgba8, 2560, 1600);
  for (int y = 0; y < 1600; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(frame.mutableData() + y * frame.rowBytes());
    for (int x = 0; x < 2560; ++x) {
      row[4 * x + 0] = static_cast<std::uint8_t>(x * 255 / 2560);
      row[4 * x + 1] = static_cast<std::uint8_t>(y * 255 / 1600);
      row[4 * x + 2] = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
      row[4 * x + 3] = 255;
    }
  }
  double total = 0;
  const double cpuStart = processCPUSeconds();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    match->apply(frame.mutableView());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double cpuPerFrame = (processCPUSeconds() - cpuStart) / static_cast<double>(state.iterations());
  state.counters["cpuMsPerFrame"] = cpuPerFrame * 1e3;
  if (!unmanagedRuns.empty()) {
    state.counters["xUnmanaged"] = total / static_cast<double>(state.iterations()) / median(unmanagedRuns);
    state.counters["xUnmanagedCPU"] = cpuPerFrame / median(unmanagedCPURuns);
  }
}
void MatchOnly(benchmark::State& state) { matchOnly(state, 0); }
BENCHMARK(MatchOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
void MatchOnlyCalibrated(benchmark::State& state) { matchOnly(state, kCalibratedBlack); }
BENCHMARK(MatchOnlyCalibrated)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelora
