// Decoding a 24-megapixel Bayer DNG: our LibRaw open and unpack plus our
// demosaic on all cores, against LibRaw's own dcraw_emu -T -4 on the same
// file in the same run, fastest of three alternating rounds each. Ours must
// take at most half of dcraw_emu's time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "LibRAW/Demosaic.h"
#include "LibRAW/UnpackedImage.h"
#include "PreviewFixtureGenerator/DNGWriter.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

fs::path fixture() {
  const fs::path file = fs::path(PELORA_BENCH_CACHE) / "RAWDecoding24MP.dng";
  return testing::cachedDNG(file, testing::colourWavesDNG(6000, 4000));
}

// Tries the PATH entries from left to right and returns the first existing match, or an empty
// string when there is none. It checks existence only, not whether the file can be executed.
std::string findProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string paths = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The comparison includes the end position so that an empty entry after a trailing colon is
  // still tried; it yields the bare name, which resolves against the current directory.
  while (start <= paths.size()) {
    const std::size_t end = paths.find(':', start);
    // For the last entry, end is npos and the oversized length is cut to the rest of the string.
    const fs::path candidate = fs::path(paths.substr(start, end - start)) / name;
    if (fs::exists(candidate)) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_RAWDecoding24MP(benchmark::State& state) {
  const std::string dcrawEmu = findProgram("dcraw_emu");
  if (dcrawEmu.empty()) {
    state.SkipWithError("dcraw_emu not found: install libraw-bin (scripts/setup) to compare against LibRaw");
    return;
  }
  const fs::path file = fixture();
  // Rounds alternate ours and dcraw_emu; each side keeps its fastest round,
  // the one a shared machine disturbed least.
  constexpr int kRounds = 3;
  // Starting values far above any real duration, so the first round replaces them.
  double ours = 1e30, theirs = 1e30;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      auto start = std::chrono::steady_clock::now();
      {
        // The inner block destroys the image and the texture before the clock is read, so our time
        // includes releasing their memory.
        UnpackedImage image(file);
        const auto info = image.unpackedInfo();
        const auto mosaic = image.rawMosaicData();
        const Rect& f = info.rawVisibleFrame;
        // The pattern is dereferenced without a check, which relies on the fixture being a Bayer
        // file. The visible frame is passed as whole pixels.
        const Bitmap texture = demosaicOnGPU(mosaic.data, mosaic.blackLevels, mosaic.maxValue, *info.rawPattern,
                                             mosaic.width, mosaic.height,
                                             {int(f.x), int(f.y), int(f.width), int(f.height)}, ComputeDevice{});
        benchmark::DoNotOptimize(texture.data());
      }
      ours = std::min(ours, seconds(start));

      start = std::chrono::steady_clock::now();
      // The quotes keep a path with spaces together as one shell argument. The time taken around
      // this command includes starting the shell and the program and writing the TIFF.
      const std::string command = "'" + dcrawEmu + "' -T -4 '" + file.string() + "'";
      if (std::system(command.c_str()) != 0) {
        state.SkipWithError("dcraw_emu failed");
        return;
      }
      theirs = std::min(theirs, seconds(start));
      // The output name is the input name with ".tiff" appended. It is removed after the clock is
      // read, so deletion is not charged to dcraw_emu.
      fs::remove(file.string() + ".tiff");
    }
    // Reports the fastest round, not the sum of the three.
    state.SetIterationTime(ours);
  }
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  // Covers child processes that have ended and been waited for, which std::system does. The peak
  // is that of the largest child, not a total, while our own peak spans the whole process, fixture
  // preparation included.
  getrusage(RUSAGE_CHILDREN, &children);
  const double ratio = ours / theirs;
  std::printf("ours %.3fs (peak %.0f MB), dcraw_emu -T -4 %.3fs (peak %.0f MB), ratio %.3f\n", ours,
              self.ru_maxrss / 1024.0, theirs, children.ru_maxrss / 1024.0, ratio);
  state.counters["ours_s"] = ours;
  state.counters["dcraw_emu_s"] = theirs;
  state.counters["ratio"] = ratio;
  state.counters["peak_MB"] = self.ru_maxrss / 1024.0;
  // Runs after the counters are set. For example, 0.6 s against 1.0 s gives 0.6 and is reported as
  // an error, while exactly 0.5 passes.
  if (ratio > 0.5) state.SkipWithError("our decode takes more than half of dcraw_emu's time");
}
BENCHMARK(BM_RAWDecoding24MP)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
