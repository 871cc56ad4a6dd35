// Reading the metadata fields of the three shared fixture JPEGs, 300 reads in
// all, through the "ImageIO" backend (exiv2 properties, pixel size, field
// decoding). The anchor, measured in the same run, is bare exiv2: open and
// readMetadata of the same files, the least the backend needs.
// "ratioToAnchor" is backend time over anchor time; both rates are printed.
#include <benchmark/benchmark.h>

#include <exiv2/exiv2.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CameraMetadata/MetadataFields.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

// With the three files that files() returns, this is 100 reads of each. Both timed loops use it,
// so their times compare directly.
constexpr int kReads = 300;

fs::path fixtures() {
  if (const char* shared = std::getenv("PELORA_SHARED_DIR")) return fs::path(shared) / "fixtures";
  return fs::path(PELORA_SOURCE_DIR) / ".." / "shared" / "fixtures";
}

// All or nothing: one missing file empties the list. The caller must check for that before timing,
// because the read loops take an index modulo the list's size.
std::vector<std::string> files() {
  std::vector<std::string> found;
  for (const char* name : {"exifr/IMG_5910.jpg", "exiv2/exiv2-nikon-d70.jpg", "exiftool/GPS.jpg"}) {
    const auto path = fixtures() / name;
    if (!fs::exists(path)) return {};
    found.push_back(path.string());
  }
  return found;
}

std::vector<AnyMetadataField> readableFields() {
  std::vector<AnyMetadataField> fields;
  for (const auto& field : allMetadataFields())
    if (imageIOReadable(field)) fields.push_back(field);
  return fields;
}

double secondsOfBackend(const std::vector<std::string>& paths, const std::vector<AnyMetadataField>& fields) {
  // Built before the clock starts, so its construction is not counted.
  const ImageIOMetadataBackend backend;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kReads; ++i)
    benchmark::DoNotOptimize(backend.read(fields, URL::fileURL(paths[static_cast<std::size_t>(i) % paths.size()])));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double secondsOfExiv2(const std::vector<std::string>& paths) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kReads; ++i) {
    // Opened anew on every pass, so the cost of opening is part of the anchor, not just the
    // parsing.
    auto image = Exiv2::ImageFactory::open(paths[static_cast<std::size_t>(i) % paths.size()]);
    image->readMetadata();
    benchmark::DoNotOptimize(image->exifData().count());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadFieldsThroughTheCodecBackend(benchmark::State& state) {
  const auto paths = files();
  if (paths.empty()) {
    state.SkipWithError("shared fixtures missing");
    return;
  }
  prepareExiv2();
  const auto fields = readableFields();
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    const double seconds = secondsOfBackend(paths, fields);
    // Only the backend's seconds become the reported time; the anchor shows in the counters alone.
    state.SetIterationTime(seconds);
    measured += seconds;
    // Manual time ignores this pause, but it keeps the anchor's work out of the CPU column.
    state.PauseTiming();
    anchored += secondsOfExiv2(paths);
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  // Five iterations make 1500 reads; if they took 0.5 s in total, the rate is 3000 a second.
  state.counters["backendReadsPerSecond"] = kReads * iterations / measured;
  state.counters["exiv2ReadsPerSecond"] = kReads * iterations / anchored;
  // Both sums cover the same number of reads, so the counts cancel: 0.6 s over 0.4 s gives 1.5.
  state.counters["ratioToAnchor"] = measured / anchored;
}
// The fixed count also bounds the anchor's runs, which the manual time does not show to the
// library.
BENCHMARK(BM_ReadFieldsThroughTheCodecBackend)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
