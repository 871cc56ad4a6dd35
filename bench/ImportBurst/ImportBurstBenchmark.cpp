// How many threads a burst of files costs an open project: 49,000 files (hard
// links of one small JPEG, made as fast as the file system takes them)
// appearing at once in one of the project's import folders, and, apart, in
// a watched import folder; and the same with one file. The project runs as
// its window runs it: the imports observer over its folders and a live
// import client (batches without a practical bound, 2 processing slots
// above the decodes) with its watches. A burst into the import folder is
// watched until the observer is done with it and then imported as a folder
// batch; a burst into the watched folder is imported by the watch. A run
// ends once every file is an item of the project (their processing goes on
// and is cancelled with the run).
//
// Counted: the most threads of the process (read from /proc/self/task every
// millisecond), the most worker threads of the task pool (exact), and how
// often each file became an import item. The anchor is the bound the work
// faces: the pool's ceiling plus 32 threads for everything else the process
// runs (toolkit, file watching, database workers, ExifTool's readers).
// Prints both beside it, and every file imported exactly once.
//
// PELORA_BURST_FILES sets the size of the large burst (default 49,000).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "BenchSupport/CommitWait.h"
#include "BenchSupport/LiveImport.h"
#include "BenchSupport/Timing.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskPool.h"
#include "Database/Database.h"
#include "Database/Observation.h"
#include "Dependencies/Dependencies.h"
#include "ImportClient/ImportClient.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int64_t kDecodeTotal = 4, kSlotsAboveDecodes = 2;

std::int64_t largeBurst() {
  const char* text = std::getenv("PELORA_BURST_FILES");
  return text ? std::max(1, std::atoi(text)) : 49000;
}

// Outside /tmp, which may be memory: below the build tree, removed after.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    std::string pattern = (fs::path(PELORA_BENCH_CACHE) / "burst-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::size_t processThreads() {
  std::size_t count = 0;
  std::error_code error;
  for (fs::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) ++count;
  return count;
}

// Reads the process's thread count every millisecond; keeps the most.
class ThreadSampler {
 public:
  ThreadSampler() {
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        const std::size_t now = processThreads();
        std::size_t seen = peak_.load();
        while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  ~ThreadSampler() {
    stop_ = true;
    thread_.join();
  }
  std::size_t peak() const { return peak_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> peak_{0};
  std::thread thread_;
};

using bench::waitFor;

// Until no job of the pool runs or waits for a whole second: the observer
// has handled the burst's reports.
void waitUntilThePoolRests() {
  auto restingSince = std::chrono::steady_clock::now();
  for (;;) {
    const auto pool = TaskPool::shared().statistics();
    const bool resting = pool.queued == 0 && pool.idle + pool.blocked == pool.threads;
    const auto now = std::chrono::steady_clock::now();
    if (!resting) restingSince = now;
    if (now - restingSince >= 1s) return;
    std::this_thread::sleep_for(5ms);
  }
}

std::int64_t count(const Database& database, const std::string& sql) {
  return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(0); });
}

enum Folder : int { importFolder = 0, watchedFolder = 1 };

void ImportBurst(benchmark::State& state) {
  setMinimumLogLevel(LogLevel::error);
  registerNativeDomainLiveValues();
  const auto kind = static_cast<Folder>(state.range(0));
  const std::int64_t files = state.range(1) == 0 ? largeBurst() : state.range(1);
  auto& pool = TaskPool::shared();

  std::size_t peakThreads = 0, peakPoolThreads = 0, baseline = 0;
  std::int64_t items = 0, distinct = 0;
  double seconds = 0;
  for (auto _ : state) {
    ScratchFolder scratch;
    fs::create_directories(scratch.path / "proxies");
    const fs::path seed =
        testing::writeImportFolder(scratch.path / "Photos", {.jpegs = 1, .jpegWidth = 320, .jpegHeight = 240})
            .front();
    const fs::path folder = seed.parent_path();
    auto database = Database::openPool((scratch.path / "project.peloradb").string(), projectDatabaseConfiguration());
    prepareProjectDatabase(database);
    const RootURL root = RootURL::fromFileSystemPath(folder.string());
    database.write([&](Connection& c) {
      c.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
      if (kind == watchedFolder) {
        findOrInsertImportFolder(c, root, 1, std::nullopt, FolderWatch::active);
      } else {
        insert(c, ImportBatch::Draft{.projectId = 1,
                                     .status = ImportBatchStatus::notStarted,
                                     .request = FilesImportRequest{.urls = {URL::fileURL(folder.string(), true)}}});
      }
    });

    const bench::LiveImportDependencies engine(scratch.path / "proxies", kDecodeTotal);
    const ImportClient client =
        ImportClient::forProject(database, 1, std::numeric_limits<std::int64_t>::max(), kSlotsAboveDecodes);
    const ImportsObserverProviderClient observer = ImportsObserverProviderClient::forDatabase(database);
    auto events = engine.run(client);
    Task<void> observing([observer] { observer.run(); });
    // The seed photo is in the project and processed, and the folder is the
    // project's: the window at rest.
    waitFor(database, [](Connection& c) {
      return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processed'").value_or(0) == 1;
    });
    waitUntilThePoolRests();
    baseline = processThreads();
    pool.resetPeakThreads();
    std::int64_t expected = files + 1;

    {
      ThreadSampler sampler;
      seconds = bench::timed([&] {
        for (std::int64_t i = 0; i < files; ++i) {
          const fs::path link = folder / ("BURST_" + std::to_string(100000 + i) + ".JPG");
          if (::link(seed.c_str(), link.c_str()) != 0) throw std::runtime_error("no link " + link.string());
        }
        if (kind == importFolder) {
          // The observer takes the burst's reports in; then the photographer
          // imports the folder.
          waitUntilThePoolRests();
          bench::insertFolderBatch(database, folder);
        }
        // Every file is an item of the project; their processing (a decode
        // each) goes on after, and is no part of the burst.
        waitFor(database, [expected](Connection& c) {
          return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems").value_or(0) >= expected;
        });
      });
      peakThreads = sampler.peak();
    }
    peakPoolThreads = pool.statistics().peakThreads;
    items = count(database, "SELECT count(*) FROM importItems");
    distinct = count(database, "SELECT count(DISTINCT importFolderId || '/' || relativeUrl) FROM importItems");
    state.SetIterationTime(seconds);
    events.cancel();
    observing.cancel();
    observing.wait();
    waitUntilThePoolRests();
  }
  const double ceiling = static_cast<double>(pool.ceiling());
  state.counters["files"] = static_cast<double>(files);
  state.counters["threads_before"] = static_cast<double>(baseline);
  state.counters["peak_threads"] = static_cast<double>(peakThreads);
  state.counters["peak_pool_threads"] = static_cast<double>(peakPoolThreads);
  state.counters["ceiling"] = ceiling;
  state.counters["anchor_ceiling_plus_32"] = ceiling + 32;
  state.counters["peak_over_anchor"] = static_cast<double>(peakThreads) / (ceiling + 32);
  state.counters["import_items"] = static_cast<double>(items);
  state.counters["distinct_files"] = static_cast<double>(distinct);
  state.counters["imported_once"] = items == files + 1 && distinct == files + 1 ? 1 : 0;
  state.SetLabel(kind == importFolder ? "import folder" : "watched folder");
}
BENCHMARK(ImportBurst)
    ->ArgsProduct({{importFolder, watchedFolder}, {0, 1}})
    ->ArgNames({"watched", "files"})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
