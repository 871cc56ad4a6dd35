// Reading the 22 ExifTool-readable fields of 200 JPEG copies of the shared
// fixtures, file after file through a MetadataReader on a fresh stay-open
// runner (its start-up included). The anchor, measured in the same run, is a
// single one-shot ExifTool command with the same tags, "-b -s -json" and all
// 200 paths: the least ExifTool itself needs. "ratioToAnchor" is their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>
#include <filesystem>
#include <memory>

#include "CameraMetadata/MetadataFields.h"
#include "CameraMetadata/MetadataReader.h"
#include "ExifTool/ExifToolProcess.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

constexpr int kFiles = 200;

fs::path fixtures() {
  if (const char* shared = std::getenv("PELORA_SHARED_DIR")) return fs::path(shared) / "fixtures";
  return fs::path(PELORA_SOURCE_DIR) / ".." / "shared" / "fixtures";
}

// The copies live in a folder owned by one static object, so they are removed
// when it is destroyed at exit. (An at-exit handler that reached the list of
// copies through its accessor ran after the list's own destructor: handlers
// registered while a static is being built run after it is destroyed.)
struct Copies {
  fs::path folder;
  std::vector<std::string> files;
  Copies() {
    const fs::path sources[] = {fixtures() / "exifr/IMG_5910.jpg", fixtures() / "exiv2/exiv2-nikon-d70.jpg",
                                fixtures() / "exiftool/GPS.jpg"};
    for (const auto& source : sources)
      if (!fs::exists(source)) return;
    if (!fs::exists("/usr/bin/exiftool")) return;
    folder = fs::temp_directory_path() / ("pelora-exiftool-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
      const auto copy = folder / ("photo" + std::to_string(i) + ".jpg");
      fs::copy_file(sources[i % 3], copy, fs::copy_options::overwrite_existing);
      files.push_back(copy.string());
    }
  }
  ~Copies() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
  Copies(const Copies&) = delete;
  Copies& operator=(const Copies&) = delete;
};

// The copies, made once; empty when the fixtures or ExifTool are missing.
const std::vector<std::string>& copies() {
  static const Copies made;
  return made.files;
}

std::vector<AnyMetadataField> readableFields() {
  std::vector<AnyMetadataField> fields;
  for (const auto& field : allMetadataFields())
    if (exifToolReadable(field)) fields.push_back(field);
  return fields;
}

double secondsOfReader(const std::vector<AnyMetadataField>& fields) {
  const auto start = std::chrono::steady_clock::now();
  MetadataReader reader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript())));
  for (const auto& file : copies()) benchmark::DoNotOptimize(reader.read(fields, URL::fileURL(file)));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double secondsOfOneCommand(const std::vector<AnyMetadataField>& fields) {
  std::vector<std::string> arguments;
  for (const auto& field : fields)
    for (const auto& tag : exifToolReadable(field)->request->tags) arguments.push_back("-" + tag);
  arguments.insert(arguments.end(), {"-b", "-s", "-json"});
  arguments.insert(arguments.end(), copies().begin(), copies().end());
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(ExifToolProcess().execute(arguments));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadFieldsFileAfterFile(benchmark::State& state) {
  if (copies().empty()) {
    state.SkipWithError("shared fixtures or /usr/bin/exiftool missing");
    return;
  }
  const auto fields = readableFields();
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    const double seconds = secondsOfReader(fields);
    state.SetIterationTime(seconds);
    measured += seconds;
    state.PauseTiming();
    anchored += secondsOfOneCommand(fields);
    state.ResumeTiming();
  }
  state.counters["anchorSeconds"] = anchored / static_cast<double>(state.iterations());
  state.counters["ratioToAnchor"] = measured / anchored;
}
BENCHMARK(BM_ReadFieldsFileAfterFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
