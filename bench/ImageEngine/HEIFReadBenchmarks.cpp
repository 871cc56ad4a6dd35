// What reading a HEIF's coded pictures before its decode costs and saves:
// that reading alone of a phone's 12-megapixel HEIC (some microseconds, by
// a decode of a second and more), the HEIC read whole, and a file of under
// 900 bytes that declares 64 × 48 pixels and codes 16384 × 12288, refused
// before its decode (which took the process to 6 GB). The reads report the
// growth of the process's peak resident memory over one read ("peak_MB":
// the kernel's high-water mark, reset before the read); the refused file's
// stays within a few megabytes.
//
// HeldByADecode reads a picture of 6144 × 6144 pixels in each layout of
// heif-enc and avifenc (where they are installed) and sets what its read
// held at its peak ("held_B_px", bytes a pixel) beside the bound the reader
// holds the decode to ("bound_B_px", HEIFCodedPictures.h), which must not
// be below it: the planes are past the size glibc takes from the heap, so
// that what the decode frees leaves the resident memory.
#include <benchmark/benchmark.h>
#include <png.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport/ProcessStatus.h"
#include "ImageEngine/HEIFCodedPictures.h"
#include "ImageEngine/ImageAllocation.h"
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

constexpr int kHeldSide = 6144;

// A smooth RGB or RGBA picture of 8 or 16 bits a sample, as a PNG.
void writeSmoothPNG(const fs::path& path, int depth, bool alpha) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("no source picture");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("no source picture");
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, kHeldSide, kHeldSide, depth, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = alpha ? 4 : 3, bytes = depth / 8;
  std::vector<png_byte> row(static_cast<std::size_t>(kHeldSide) * channels * bytes);
  for (int y = 0; y < kHeldSide; ++y) {
    for (int x = 0; x < kHeldSide; ++x) {
      const double values[4] = {double(x) / kHeldSide, double(y) / kHeldSide, 1.0 - double(x + y) / (2 * kHeldSide),
                                0.25 + 0.75 * x / kHeldSide};
      for (int c = 0; c < channels; ++c) {
        const auto value = static_cast<unsigned>(values[c] * (depth == 16 ? 65535 : 255));
        png_byte* at = &row[(static_cast<std::size_t>(x) * channels + c) * bytes];
        if (depth == 16) {
          at[0] = static_cast<png_byte>(value >> 8);
          at[1] = static_cast<png_byte>(value);
        } else {
          at[0] = static_cast<png_byte>(value);
        }
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// One layout: the encoder's command ({source} and {file}), the source's
// depth and alpha.
struct HeldLayout {
  const char* name;
  std::string command;
  int depth;
  bool alpha;
};

void HeldByADecode(benchmark::State& state, const HeldLayout& layout) {
  const std::string tool = layout.command.substr(0, layout.command.find(' '));
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError((tool + " is not installed").c_str());
    return;
  }
  const fs::path source = scratch().path / (std::string(layout.name) + ".png");
  const fs::path file = scratch().path / (std::string(layout.name) + (tool == "avifenc" ? ".avif" : ".heic"));
  if (!fs::exists(file)) {
    writeSmoothPNG(source, layout.depth, layout.alpha);
    std::string command = layout.command;
    command.replace(command.find("{source}"), 8, "'" + source.string() + "'");
    command.replace(command.find("{file}"), 6, "'" + file.string() + "'");
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    fs::remove(source);
    if (status != 0) {
      state.SkipWithError(("the encoder failed: " + command).c_str());
      return;
    }
  }
  // The bound, as the check that refuses a picture over the limit reports
  // it for the image's pixels.
  const std::uint64_t pixelBytes = (layout.alpha ? 4 : 3) * (layout.depth > 8 ? 2 : 1);
  double bound = 0;
  setImageAllocationPixelsAllowed(1);
  try {
    checkHEIFCodedPictures(file, pixelBytes);
  } catch (const ImageAllocationError& error) {
    bound = static_cast<double>(error.bytes()) / (double(kHeldSide) * kHeldSide);
  } catch (const std::exception&) {
  }
  setImageAllocationPixelsAllowed(512'000'000);
  if (bound == 0) {
    state.SkipWithError("the picture's check gave no bound");
    return;
  }
  double held = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t before = bench::statusField("VmRSS");
    const ImagePtr image = readImageFile(file);
    if (!image) {
      state.SkipWithError("the picture was not read");
      return;
    }
    benchmark::DoNotOptimize(image);
    held = static_cast<double>(bench::statusField("VmHWM") - before) * 1024.0 / (double(kHeldSide) * kHeldSide);
  }
  state.counters["held_B_px"] = held;
  state.counters["bound_B_px"] = bound;
}

const std::string kHEIFEnc = "heif-enc -q 50 -p preset=ultrafast ";
const std::string kAVIFEnc = "avifenc -s 10 -j 8 ";

BENCHMARK_CAPTURE(HeldByADecode, HEVC_8bit_420, {"HEVC_8bit_420", kHEIFEnc + "-o {file} {source}", 8, false});
BENCHMARK_CAPTURE(HeldByADecode, HEVC_8bit_444_alpha,
                  {"HEVC_8bit_444_alpha", kHEIFEnc + "-p chroma=444 -o {file} {source}", 8, true});
BENCHMARK_CAPTURE(HeldByADecode, HEVC_10bit_420_alpha,
                  {"HEVC_10bit_420_alpha", kHEIFEnc + "-b 10 -o {file} {source}", 16, true});
BENCHMARK_CAPTURE(HeldByADecode, HEVC_10bit_444,
                  {"HEVC_10bit_444", kHEIFEnc + "-b 10 -p chroma=444 -o {file} {source}", 16, false});
BENCHMARK_CAPTURE(HeldByADecode, AV1_8bit_420, {"AV1_8bit_420", kAVIFEnc + "-d 8 -y 420 {source} -o {file}", 8, false});
BENCHMARK_CAPTURE(HeldByADecode, AV1_8bit_444, {"AV1_8bit_444", kAVIFEnc + "-d 8 -y 444 {source} -o {file}", 8, false});
BENCHMARK_CAPTURE(HeldByADecode, AV1_10bit_420_alpha,
                  {"AV1_10bit_420_alpha", kAVIFEnc + "-d 10 -y 420 {source} -o {file}", 16, true});
BENCHMARK_CAPTURE(HeldByADecode, AV1_10bit_444, {"AV1_10bit_444", kAVIFEnc + "-d 10 -y 444 {source} -o {file}", 16, false});
BENCHMARK_CAPTURE(HeldByADecode, AV1_12bit_444_alpha,
                  {"AV1_12bit_444_alpha", kAVIFEnc + "-d 12 -y 444 {source} -o {file}", 16, true});
BENCHMARK_CAPTURE(HeldByADecode, AV1_8bit_monochrome,
                  {"AV1_8bit_monochrome", kAVIFEnc + "-d 8 -y 400 {source} -o {file}", 8, false});

BENCHMARK(TinyFileCodingAHugePicture)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PhoneHEIC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CodedPicturesOfPhoneHEIC)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace pelora
