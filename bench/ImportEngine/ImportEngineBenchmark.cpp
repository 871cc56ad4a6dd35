// What importing a card's worth of photos costs, end to end, in three
// layouts: 200 DNGs of 3000 × 2000 photosites and 200 JPEGs of 3000 × 2000
// pixels with EXIF, in 4 folders and in one folder, and 1,000 small JPEGs
// (320 × 240) in 4 folders; each imported as one `files` batch of its folder
// by a live import client over a fresh project file (live metadata reader,
// live render service writing its disk proxies, decode total 4 + 2
// processing slots).
// Timed: (i) until the batch's `finished` event, (ii) until every item is
// processed. In the same run, the anchors: (a) `cp -r` of the folder on the
// same file system, (b) one `exiftool -json` process over the 400 files,
// (c) `dcraw_emu` on the 200 DNGs and `djpeg` on the 200 JPEGs, as many
// processes at once as the processing queue's limit. Prints every time and
// the ratios; goals (i) ≤ 1.5 × (b), (ii) ≤ 2 × (c). Also printed: the
// processor seconds the import took (iii), in this process and in its
// ExifTool children, the commands it asked of ExifTool, and the x265
// encoders its proxies opened and the proxies coded by encoders kept from
// earlier ones, which tell where a figure above its goal goes.
//
// The generated folders are kept in the build tree and written again only
// when missing. PELORA_IMPORT_BENCH_IMAGES (default 200) sets the number of
// images of each kind of the card layouts (and five times as many small JPEGs),
// for a quicker run. PELORA_IMPORT_BENCH_COPY_AGE (seconds, default 0) lets
// the copy each import reads lie that long back before the import starts,
// which tells what the import's wait for files that changed a moment ago
// costs. The log keeps errors alone unless PELORA_LOG_LEVEL names a level.
// Each layout runs three times; the medians are the figures to read.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>

#include "BenchSupport/CommitWait.h"
#include "BenchSupport/LiveImport.h"
#include "BenchSupport/Shell.h"
#include "BenchSupport/Timing.h"
#include "Concurrency/Executor.h"
#include "Database/Database.h"
#include "Database/Observation.h"
#include "ImageEngine/KeptHEVCEncoders.h"
#include "ImageEngine/ProcessMemory.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ImportClient/ImportClient.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "Logging/Logger.h"
#include "ParallelLoops/ParallelLoops.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

constexpr int kWidth = 3000, kHeight = 2000, kFolders = 4;
constexpr std::int64_t kDecodeTotal = 4, kSlotsAboveDecodes = 2;

int imagesOfEachKind() {
  const char* text = std::getenv("PELORA_IMPORT_BENCH_IMAGES");
  return text ? std::max(1, std::atoi(text)) : 200;
}

std::chrono::duration<double> copyAge() {
  const char* text = std::getenv("PELORA_IMPORT_BENCH_COPY_AGE");
  return std::chrono::duration<double>(text ? std::max(0.0, std::atof(text)) : 0.0);
}

enum Layout : int { cardInFolders = 0, cardInOneFolder = 1, smallJPEGs = 2 };

testing::ImportFolderLayout layout(Layout kind) {
  const int images = imagesOfEachKind();
  switch (kind) {
    case cardInFolders:
      return {.dngs = images, .jpegs = images, .folders = kFolders, .dngWidth = kWidth, .dngHeight = kHeight,
              .jpegWidth = kWidth, .jpegHeight = kHeight};
    case cardInOneFolder:
      return {.dngs = images, .jpegs = images, .folders = 1, .dngWidth = kWidth, .dngHeight = kHeight,
              .jpegWidth = kWidth, .jpegHeight = kHeight};
    case smallJPEGs:
      return {.dngs = 0, .jpegs = 5 * images, .folders = kFolders, .jpegWidth = 320, .jpegHeight = 240};
  }
  throw std::logic_error("no such layout");
}

// The generated folder, written once per layout.
fs::path corpus(const testing::ImportFolderLayout& layout) {
  const std::string name = "import-corpus-" + std::to_string(layout.dngs) + "-" + std::to_string(layout.jpegs) +
                           "-" + std::to_string(layout.folders) + "-" + std::to_string(layout.jpegWidth);
  const fs::path root = fs::path(PELORA_BENCH_CACHE) / name;
  const fs::path done = root / ".complete";
  if (fs::exists(done)) return root;
  fs::remove_all(root);
  testing::writeImportFolder(root, layout);
  std::ofstream(done) << "written\n";
  return root;
}

struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    char pattern[] = "/tmp/import-engine-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// The processor seconds of this process so far.
double processorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The processor seconds of this process's living children so far (the
// shared ExifTool runner's processes), from /proc.
double childrenProcessorSeconds() {
  double total = 0;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  DIR* processes = ::opendir("/proc");
  if (!processes) return 0;
  while (const dirent* entry = ::readdir(processes)) {
    std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(file, line)) continue;
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) continue;
    // After the name: state, parent, then 9 fields before utime and stime.
    std::istringstream fields(line.substr(nameEnd + 2));
    std::string state, skipped;
    long parent = 0, user = 0, system = 0;
    fields >> state >> parent;
    if (parent != ::getpid()) continue;
    for (int i = 0; i < 9; ++i) fields >> skipped;
    fields >> user >> system;
    total += static_cast<double>(user + system) / tick;
  }
  ::closedir(processes);
  return total;
}

using bench::run;
using bench::shellQuoted;

using bench::waitFor;

void ImportEngine(benchmark::State& state) {
  // The allocator as the application configures it, so that allocations
  // and page faults cost here what they cost there.
  static const bool configured = (configureProcessAllocator(), true);
  (void)configured;
  // oneTBB's scheduler held for the whole process and its workers served
  // from their reserve, as the application's main holds them: without the
  // handle oneTBB ends its workers whenever no thread of ours is inside a
  // loop, and starts them anew for the next photo's render.
  static const auto* const scheduler = [] {
    auto* handle = new oneapi::tbb::task_scheduler_handle(oneapi::tbb::attach{});
    prepareParallelWorkers();
    return handle;
  }();
  (void)scheduler;
  if (!std::getenv("PELORA_LOG_LEVEL")) setMinimumLogLevel(LogLevel::error);
  registerNativeDomainLiveValues();
  const auto shape = layout(static_cast<Layout>(state.range(0)));
  const fs::path generated = corpus(shape);

  double finishedSeconds = 0, processedSeconds = 0, copySeconds = 0, exifToolSeconds = 0, decodeSeconds = 0;
  double processorOurs = 0, processorExifTool = 0;
  std::uint64_t exifToolCommands = 0;
  std::int64_t processed = 0;
  int encodersOpened = 0, encodersReused = 0;
  for (auto _ : state) {
    ScratchFolder scratch;
    fs::create_directories(scratch.path / "proxies");
    // Every repetition imports files the program has not read yet (the
    // shared ExifTool runner keeps the answers of the files it read).
    const fs::path root = scratch.path / "card";
    run("cp -r " + shellQuoted(generated) + " " + shellQuoted(root));
    std::this_thread::sleep_for(copyAge());
    auto database = Database::openPool((scratch.path / "project.peloradb").string(), projectDatabaseConfiguration());
    prepareProjectDatabase(database);
    database.write([&](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')"); });

    const bench::LiveImportDependencies engine(scratch.path / "proxies", kDecodeTotal);
    const ImportClient client = ImportClient::forProject(database, 1, 1, kSlotsAboveDecodes);

    const double oursBefore = processorSeconds(), exifToolBefore = childrenProcessorSeconds();
    const std::uint64_t commandsBefore = ExifToolStayOpen::shared()->commandsRun();
    const auto encodersBefore = keptHEVCEncoderCounts();
    const auto start = std::chrono::steady_clock::now();
    bench::insertFolderBatch(database, root);
    auto events = engine.run(client);
    while (auto event = events.next())
      if (std::holds_alternative<ImportEvent::Finished>(event->value)) break;
    finishedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::int64_t expected = shape.dngs + shape.jpegs;
    waitFor(database, [expected](Connection& c) {
      return c.fetchOne<std::int64_t>(
                 "SELECT count(*) FROM importItems WHERE status IN ('processed', 'processingFailed')")
                 .value_or(0) == expected;
    });
    processedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(processedSeconds);
    processorOurs = processorSeconds() - oursBefore;
    processorExifTool = childrenProcessorSeconds() - exifToolBefore;
    exifToolCommands = ExifToolStayOpen::shared()->commandsRun() - commandsBefore;
    encodersOpened = keptHEVCEncoderCounts().opened - encodersBefore.opened;
    encodersReused = keptHEVCEncoderCounts().reused - encodersBefore.reused;
    processed = database.read([](Connection& c) {
      return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processed'").value_or(0);
    });
    events.cancel();

    copySeconds = bench::timed([&] { run("cp -r " + shellQuoted(root) + " " + shellQuoted(scratch.path / "copy")); });
    exifToolSeconds = bench::timed([&] { run("exiftool -json -r -q -q " + shellQuoted(root) + " > /dev/null"); });
    const fs::path commands = scratch.path / "decodes.txt";
    {
      std::ofstream list(commands);
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (extension == ".DNG") list << "dcraw_emu -Z - " << shellQuoted(entry.path()) << " > /dev/null\n";
        if (extension == ".JPG") list << "djpeg " << shellQuoted(entry.path()) << " > /dev/null\n";
      }
    }
    decodeSeconds = bench::timed([&] {
      run("xargs -d '\\n' -P " + std::to_string(kDecodeTotal + kSlotsAboveDecodes) + " -I CMD sh -c CMD < " +
          shellQuoted(commands));
    });
  }
  state.counters["images"] = static_cast<double>(shape.dngs + shape.jpegs);
  state.counters["processed"] = static_cast<double>(processed);
  state.counters["i_finished_s"] = finishedSeconds;
  state.counters["ii_processed_s"] = processedSeconds;
  state.counters["a_cp_s"] = copySeconds;
  state.counters["b_exiftool_s"] = exifToolSeconds;
  state.counters["c_decode_s"] = decodeSeconds;
  state.counters["iii_cpu_s"] = processorOurs;
  state.counters["iii_exiftool_cpu_s"] = processorExifTool;
  state.counters["iii_exiftool_commands"] = static_cast<double>(exifToolCommands);
  state.counters["iii_hevc_opened"] = encodersOpened;
  state.counters["iii_hevc_reused"] = encodersReused;
  state.counters["i_over_b_goal_1.5"] = finishedSeconds / exifToolSeconds;
  state.counters["ii_over_c_goal_2"] = processedSeconds / decodeSeconds;
  state.counters["i_over_a"] = finishedSeconds / copySeconds;
}
BENCHMARK(ImportEngine)
    ->ArgName("layout")  // 0: card in 4 folders, 1: card in one folder, 2: 1,000 small JPEGs
    ->DenseRange(cardInFolders, smallJPEGs)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
