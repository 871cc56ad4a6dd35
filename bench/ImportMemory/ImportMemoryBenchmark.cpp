// What importing 1,000 photos holds in memory while it runs and keeps after
// it has ended, in two layouts: the card (500 DNGs of 3000 × 2000 photosites
// and 500 JPEGs of 3000 × 2000 pixels in 4 folders) and 1,000 small JPEGs
// (320 × 240) in 4 folders. Each layout is imported twice in one process,
// each time as one `files` batch over a fresh project, a fresh proxy folder
// and a fresh set of hard links to the generated files, by a live import
// client set up as a project window sets it up (live metadata reader, live
// render service writing its disk proxies with the memory budget's cache
// limits, this machine's default decode total plus 2 processing slots).
//
// Printed for each import: the resident memory before it started, its peak
// (the kernel's high-water mark from the start of the import to 10 s after
// its end), the resident memory 10 s after every item was processed with the
// engine still running, after the engine's run ended, and after the render
// service's memory caches were cleared; beside them the process's starting
// size and the anchor, the memory budget in force on this machine. Goals:
// peak within the budget; 10 s after an import at most 300 MB above the
// process's starting size; the second import's after-figure at most 10 %
// above the first's. The allocator's own account (bytes in use and free
// bytes held by malloc's arenas, their number, pixel blocks kept for reuse)
// is printed beside the after-figures, to tell held data from held free
// memory.
//
// PELORA_IMPORT_MEMORY_PHOTOS (default 1000) sets the number of photos of
// each layout, half DNGs and half JPEGs in the card. The generated folders
// are shared with the import engine benchmark and written when missing (in a
// child process, so the writing leaves nothing in this one).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "CacheBudgetClient/CacheBudgets.h"
#include "CacheBudgetClient/CacheBudgetsObserver.h"
#include "BenchSupport/CommitWait.h"
#include "BenchSupport/LiveImport.h"
#include "BenchSupport/ProcessStatus.h"
#include "BenchSupport/Shell.h"
#include "Concurrency/Executor.h"
#include "Database/Database.h"
#include "Database/Observation.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/PixelMemory.h"
#include "ImageEngine/ProcessMemory.h"
#include "ImportClient/ImportClient.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

constexpr double MB = 1e6;
constexpr std::int64_t kSlotsAboveDecodes = 2;  // as a project window runs its engine
constexpr auto kSettle = std::chrono::seconds(10);

int photos() {
  const char* text = std::getenv("PELORA_IMPORT_MEMORY_PHOTOS");
  return text ? std::max(2, std::atoi(text)) : 1000;
}

enum Layout : int { card = 0, smallJPEGs = 1 };

testing::ImportFolderLayout layout(Layout kind) {
  const int count = photos();
  if (kind == card)
    return {.dngs = count / 2, .jpegs = count - count / 2, .folders = 4, .dngWidth = 3000, .dngHeight = 2000,
            .jpegWidth = 3000, .jpegHeight = 2000};
  return {.dngs = 0, .jpegs = count, .folders = 4, .jpegWidth = 320, .jpegHeight = 240};
}

// The generated folder (named as the import engine benchmark names it),
// written by a child process when missing.
fs::path corpus(const testing::ImportFolderLayout& shape) {
  const std::string name = "import-corpus-" + std::to_string(shape.dngs) + "-" + std::to_string(shape.jpegs) + "-" +
                           std::to_string(shape.folders) + "-" + std::to_string(shape.jpegWidth);
  const fs::path root = fs::path(PELORA_BENCH_CACHE) / name;
  const fs::path done = root / ".complete";
  if (fs::exists(done)) return root;
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("no child process to write the photos");
  if (child == 0) {
    int code = 0;
    try {
      fs::remove_all(root);
      testing::writeImportFolder(root, shape);
      std::ofstream(done) << "written\n";
    } catch (...) {
      code = 1;
    }
    std::_Exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(done))
    throw std::runtime_error("the photos could not be written");
  return root;
}

struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    char pattern[] = "/tmp/import-memory-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    // A removal that meets a file still being closed stops there: again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::error_code error;
      fs::remove_all(path, error);
      if (!error && !fs::exists(path)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
};

using bench::run;
using bench::shellQuoted;

// One size field of /proc/self/status, as bytes.
std::int64_t statusBytes(const char* name) { return bench::statusField(name) * 1024; }
std::int64_t residentBytes() { return statusBytes("VmRSS"); }
std::int64_t peakResidentBytes() { return statusBytes("VmHWM"); }
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What malloc holds: bytes handed out, free bytes its arenas keep, and the
// number of arenas.
struct HeapFigures {
  double inUseMB = 0, freeHeldMB = 0;
  int arenas = 0;
};
HeapFigures heapFigures() {
  const struct mallinfo2 info = ::mallinfo2();
  HeapFigures figures{static_cast<double>(info.uordblks + info.hblkhd) / MB, static_cast<double>(info.fordblks) / MB};
  char* text = nullptr;
  std::size_t length = 0;
  if (FILE* stream = ::open_memstream(&text, &length)) {
    ::malloc_info(0, stream);
    std::fclose(stream);
    for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++figures.arenas;
    std::free(text);
  }
  return figures;
}

using bench::waitFor;

struct ImportFigures {
  double startMB = 0, peakMB = 0, afterMB = 0, stoppedMB = 0, clearedMB = 0, seconds = 0;
  std::int64_t processed = 0;
  HeapFigures heap;
  double pixelKeptMB = 0;
};

ImportFigures importInto(const ScratchFolder& scratch, const fs::path& generated, std::int64_t memoryBudget,
                         std::int64_t decodeTotal) {
  ImportFigures figures;
  fs::create_directories(scratch.path / "proxies");
  // Files of their own names: nothing the program read of the first import
  // (the metadata reader's answers, the proxies) serves the second.
  const fs::path root = scratch.path / "card";
  run("cp -al " + shellQuoted(generated) + " " + shellQuoted(root));
  auto database = Database::openPool((scratch.path / "project.peloradb").string(), projectDatabaseConfiguration());
  prepareProjectDatabase(database);
  database.write([&](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')"); });

  const bench::LiveImportDependencies engine(scratch.path / "proxies", decodeTotal);
  const PhotoRenderingClient& renderer = engine.renderer();
  // The split the cache-budget observer gives the render service's tiers.
  const std::int64_t quarter = memoryBudget / 4;
  renderer.setCacheLimits({.working1k = quarter, .larger = memoryBudget - 2 * quarter});
  const ImportClient client =
      ImportClient::forProject(database, 1, std::numeric_limits<std::int64_t>::max(), kSlotsAboveDecodes);

  figures.startMB = residentBytes() / MB;
  resetPeakResident();
  const auto start = std::chrono::steady_clock::now();
  bench::insertFolderBatch(database, root);
  auto events = engine.run(client);
  while (auto event = events.next())
    if (std::holds_alternative<ImportEvent::Finished>(event->value)) break;
  // The batch has ended: every item it added is waited for (a file the
  // adding could not read has none).
  waitFor(database, [](Connection& c) {
    return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status IN ('notStarted', 'processing')")
               .value_or(1) == 0;
  });
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.processed = database.read([](Connection& c) {
    return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processed'").value_or(0);
  });

  // The engine stays up, as it does while the project is open.
  std::this_thread::sleep_for(kSettle);
  figures.afterMB = residentBytes() / MB;
  figures.peakMB = peakResidentBytes() / MB;
  figures.heap = heapFigures();
  figures.pixelKeptMB = PixelMemory::statistics().keptBytes / MB;
  events.cancel();
  while (events.next()) {
  }
  figures.stoppedMB = residentBytes() / MB;
  renderer.clearCache();
  figures.clearedMB = residentBytes() / MB;
  return figures;
}

// The project, its engine and render service are gone before their folder.
ImportFigures importOnce(const fs::path& generated, std::int64_t memoryBudget, std::int64_t decodeTotal) {
  ScratchFolder scratch;
  return importInto(scratch, generated, memoryBudget, decodeTotal);
}

// The resident size of the process before its first import.
double processStartMB() {
  static const double figure = residentBytes() / MB;
  return figure;
}

void ImportMemory(benchmark::State& state) {
  // As the application sets it up before anything else.
  static const bool configured = (configureProcessAllocator(), true);
  (void)configured;
  setMinimumLogLevel(LogLevel::error);
  const auto shape = layout(static_cast<Layout>(state.range(0)));
  const fs::path generated = corpus(shape);
  registerNativeDomainLiveValues();
  const std::int64_t physical = systemPhysicalMemoryBytes();
  const std::int64_t budget = MemoryCacheBudgeter{physical}.budget(std::nullopt).currentValue;
  const std::int64_t decodes = ConcurrencyBudgeter{physical}.budget(std::nullopt).currentValue;
  const std::int64_t expected = shape.dngs + shape.jpegs;
  const double processStart = processStartMB();

  ImportFigures first, second;
  for (auto _ : state) {
    first = importOnce(generated, budget, decodes);
    second = importOnce(generated, budget, decodes);
    state.SetIterationTime(first.seconds + second.seconds);
  }
  const double budgetMB = budget / MB;
  state.counters["photos"] = static_cast<double>(expected);
  state.counters["processed_1"] = static_cast<double>(first.processed);
  state.counters["processed_2"] = static_cast<double>(second.processed);
  state.counters["import_s_1"] = first.seconds;
  state.counters["import_s_2"] = second.seconds;
  state.counters["anchor_budget_MB"] = budgetMB;
  state.counters["process_start_MB"] = processStart;
  state.counters["start_MB_1"] = first.startMB;
  state.counters["start_MB_2"] = second.startMB;
  state.counters["peak_MB_1"] = first.peakMB;
  state.counters["peak_MB_2"] = second.peakMB;
  state.counters["after10s_MB_1"] = first.afterMB;
  state.counters["after10s_MB_2"] = second.afterMB;
  state.counters["stopped_MB_2"] = second.stoppedMB;
  state.counters["cleared_MB_2"] = second.clearedMB;
  state.counters["heap_in_use_MB"] = second.heap.inUseMB;
  state.counters["heap_free_held_MB"] = second.heap.freeHeldMB;
  state.counters["heap_arenas"] = second.heap.arenas;
  state.counters["pixel_blocks_kept_MB"] = second.pixelKeptMB;
  // Goals: ≤ 1, ≤ 300 and ≤ 1.1.
  state.counters["peak_over_budget_goal_1"] = std::max(first.peakMB, second.peakMB) / budgetMB;
  state.counters["after_above_start_MB_goal_300"] = std::max(first.afterMB, second.afterMB) - processStart;
  state.counters["after_2_over_1_goal_1.1"] = second.afterMB / first.afterMB;
}
BENCHMARK(ImportMemory)
    ->ArgName("layout")  // 0: the card, 500 DNGs and 500 JPEGs; 1: 1,000 small JPEGs
    ->DenseRange(card, smallJPEGs)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
