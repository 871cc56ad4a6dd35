// What reading a HEIF's coded pictures before its decode costs and saves:
// that reading alone of a phone's 12-megapixel HEIC (some microseconds, by
// a decode of a second and more), the HEIC read whole, and a file of under
// 900 bytes that declares 64 × 48 pixels and codes 16384 × 12288, refused
// before its decode (which took the process to 6 GB). The reads report the
// growth of the process's peak resident memory over one read ("peak_MB":
// the kernel's high-water mark, reset before the read); the refused file's
// stays within a few megabytes.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchSupport/ProcessStatus.h"
#include "ImageEngine/HEIFCodedPictures.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Beside the benchmark, in the build tree; removed when the run ends.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    std::string pattern = (fs::path(PELORA_BENCH_CACHE) / "heif-read-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path = pattern;
    testing::writeHEIC(phone(), {.width = 4032, .height = 3024, .containerOrientation = 6, .exifOrientation = 6,
                                 .textured = true});
    testing::writeMisdeclaredHEIF(damaged(), {.declaredWidth = 64, .declaredHeight = 48, .codedWidth = 16384,
                                              .codedHeight = 12288});
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path phone() const { return path / "IMG_0001.HEIC"; }
  fs::path damaged() const { return path / "IMG_0885.HEIC"; }
};

const ScratchFolder& scratch() {
  static const ScratchFolder folder;
  return folder;
}

// Reads `path` every iteration; the peak's growth is that of the last read.
void readHEIF(benchmark::State& state, const fs::path& path) {
  double peakGrowth = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark back to the resident size
    const std::int64_t before = bench::statusField("VmRSS");
    const ImagePtr image = readImageFile(path);
    benchmark::DoNotOptimize(image);
    peakGrowth = static_cast<double>(bench::statusField("VmHWM") - before) / 1024.0;
  }
  state.counters["peak_MB"] = peakGrowth;
}

void PhoneHEIC(benchmark::State& state) { readHEIF(state, scratch().phone()); }

void CodedPicturesOfPhoneHEIC(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(heifCodedPictures(scratch().phone()));
}
void TinyFileCodingAHugePicture(benchmark::State& state) { readHEIF(state, scratch().damaged()); }

BENCHMARK(TinyFileCodingAHugePicture)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PhoneHEIC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CodedPicturesOfPhoneHEIC)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace pelora
