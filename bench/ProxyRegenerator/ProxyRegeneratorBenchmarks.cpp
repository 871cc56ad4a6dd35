// What paging, decoding and the bounded task group cost a proxy regeneration
// run over 10,000 processed photos with a render service that answers at
// once, against one bare SELECT of the same joined rows and columns (no
// paging, no decoding) in the same run. Prints both times and their ratio
// (run over bare select).
//
// RegenerateTwoThousandDNGsWithTheLiveRenderer: a run over 2,000 photos
// (hard links to one 12-megapixel DNG, so every photo is a file of its own)
// through the live render service, disk proxy cache and decode limiter, the
// limiter's total and the memory budget those of this machine's defaults.
// Prints the photos a second, the peak number of threads (goal: at most
// twice the cores plus 16, plus the 6 threads the HEIC encoder of a proxy
// keeps for each decode running at once, so at most 2 x cores + 112) and the
// peak resident memory (VmHWM from the
// start of the run; goal: within the memory budget), against the render
// service called directly for a tenth as many further photos, as many at a
// time as the limiter lets background work decode (ratio of rates; goal:
// about 1). PELORA_REGENERATION_PHOTOS sets another number of photos.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "BenchSupport/ProcessStatus.h"
#include "CacheBudgetClient/CacheBudgets.h"
#include "CacheBudgetClient/CacheBudgetsObserver.h"
#include "Coding/Coding.h"
#include "Concurrency/TaskGroup.h"
#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "Dependencies/Dependencies.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "ProjectFeature/Internal/ProxyRegenerator.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

constexpr std::int64_t photos = 10000;

void fill(Connection& t) {
  const std::string document = encodeJSON(PipelineDocument::sample(PipelineDescriptor::libRAW2499()));
  const std::string metadata = encodeJSON(ImageRenderingMetadata{});
  t.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  t.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  t.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/Shoot/')");
  const auto folder = t.lastInsertedRowID();
  for (std::int64_t i = 0; i < photos; ++i) {
    t.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status, "
              "pipelineDocument, pipelineImageMetadata) VALUES (1, ?, ?, 'com.canon.cr3-raw-image', 'processed', ?, ?)",
              folder, "IMG_" + std::to_string(i) + ".CR3", document, metadata);
    const auto item = t.lastInsertedRowID();
    t.execute("INSERT INTO projectItems (projectId) VALUES (1)");
    const auto photo = t.lastInsertedRowID();
    t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
    t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
  }
}

template <class F>
double timed(F&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RegenerateTenThousandProcessedPhotos(benchmark::State& state) {
  Database database = testing::openProjectFixtureDatabase();
  database.write([](Connection& t) { fill(t); });
  PhotoRenderingClient renderer;
  renderer.generateNativeDomainDiskProxies = [](const GenerateNativeDomainDiskProxiesRequest& request) {
    benchmark::DoNotOptimize(&request);
  };
  const ProxyRegenerator regenerator(database, renderer, 50);

  using Row = std::tuple<std::int64_t, std::optional<std::string>, std::optional<std::int64_t>,
                         std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                         std::string, std::optional<std::string>, std::optional<std::string>,
                         std::optional<std::string>, std::optional<std::string>>;
  const SQLFragment bareSelect(
      "SELECT projectItems.id, importFolders.rootUrl, importItems.importFolderId, importItems.relativeUrl, "
      "importItems.assetLocalIdentifier, importItems.assetCloudIdentifier, importItems.contentType, "
      "importItems.pipelineDocument, importItems.pipelineImageMetadata, importItems.availableColorMatrices, "
      "importItems.lensCorrectionsSupport "
      "FROM projectItems "
      "JOIN projectImages ON projectImages.id = projectItems.primaryImageId "
      "JOIN importItems ON importItems.id = projectImages.importItemId "
      "LEFT JOIN importFolders ON importFolders.id = importItems.importFolderId "
      "WHERE projectItems.projectId = 1 AND importItems.status = 'processed' ORDER BY projectItems.id");

  double runSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    const double seconds = timed([&] { regenerator.run(1); });
    runSeconds += seconds;
    bareSeconds += timed([&] {
      auto rows = database.read([&](Connection& c) { return fetchAll<Row>(c, bareSelect); });
      benchmark::DoNotOptimize(rows);
    });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["run_ms"] = 1000 * runSeconds / iterations;
  state.counters["bare_select_ms"] = 1000 * bareSeconds / iterations;
  state.counters["ratio_to_bare_select"] = runSeconds / bareSeconds;
}
BENCHMARK(RegenerateTenThousandProcessedPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// ---------------------------------------------------------------- live

namespace fs = std::filesystem;

int livePhotos() {
  static const int photos = [] {
    const char* text = std::getenv("PELORA_REGENERATION_PHOTOS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : 2000;
  }();
  return photos;
}
int directPhotos() { return std::max(20, livePhotos() / 10); }

using bench::statusField;

// Samples the thread count every few milliseconds while it lives; the
// memory peak comes from the kernel's own high-water mark, reset at the
// start.
class PeakSampler {
 public:
  PeakSampler() {
    std::ofstream("/proc/self/clear_refs") << "5";
    thread_ = std::thread([this] {
      while (!stop_) {
        peakThreads_ = std::max<std::int64_t>(peakThreads_, statusField("Threads"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~PeakSampler() { finish(); }
  void finish() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
  }
  std::int64_t peakThreads() const { return peakThreads_; }
  static std::int64_t peakResidentBytes() { return statusField("VmHWM") * 1024; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> peakThreads_{0};
  std::thread thread_;
};

fs::path liveDNG(const fs::path& folder) {
  const fs::path file = folder / "Source.dng";
  testing::DNGDescription d;
  d.width = 4000;
  d.height = 3000;
  d.scene = testing::colourWaves;
  testing::writeDNG(file, d);
  return file;
}

void RegenerateTwoThousandDNGsWithTheLiveRenderer(benchmark::State& state) {
  registerNativeDomainLiveValues();
  const fs::path root = fs::temp_directory_path() / ("pelora-regeneration-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Photos");
  struct Cleanup {
    fs::path root;
    ~Cleanup() {
      std::error_code error;
      fs::remove_all(root, error);
    }
  } cleanup{root};
  const fs::path source = liveDNG(root);
  for (int i = 0; i < livePhotos() + directPhotos(); ++i)
    fs::create_hard_link(source, root / "Photos" / ("IMG_" + std::to_string(i) + ".dng"));

  const std::int64_t physical = systemPhysicalMemoryBytes();
  const std::int64_t memoryBudget = MemoryCacheBudgeter{physical}.budget(std::nullopt).currentValue;
  const std::int64_t decodes = ConcurrencyBudgeter{physical}.budget(std::nullopt).currentValue;
  const DecodeLimiterClient limiter = DecodeLimiterClient::liveValue();
  limiter.setTotal(decodes);
  const std::int64_t backgroundWidth = decodes > 2 ? decodes - 1 : decodes;

  DependencyValues values = DependencyValues::current();
  values.set<DecodeLimiterClient>(limiter);
  values.set<NativeDomainRenderingProxyClient>(
      NativeDomainRenderingProxyClient::live(URL::fileURL((root / "Proxies").string(), true)));
  withDependencies(values, [&] {
    const LiveRenderServices services = LiveRenderServices::make();
    const PhotoRenderingClient renderer = makePhotoRenderingClient(services);
    const auto reference = [&](int i) {
      return ImageSourceReference::fromFileURL(
          URL::fileURL((root / "Photos" / ("IMG_" + std::to_string(i) + ".dng")).string()));
    };
    // What an import stores for the file; every photo is the same file.
    const auto info = renderer.fetchInfo(reference(0));
    if (!info || !info->pipelineDocument.current) {
      state.SkipWithError("the DNG gave no rendering information");
      return;
    }
    Database database = testing::openProjectFixtureDatabase();
    database.write([&](Connection& t) {
      const std::string document = encodeJSON(info->pipelineDocument);
      const std::string metadata = encodeJSON(info->metadata);
      const std::string matrices = encodeJSON(info->availableColorMatrices);
      t.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
      t.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
      t.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)",
                URL::fileURL((root / "Photos").string(), true).absoluteString());
      const auto folder = t.lastInsertedRowID();
      for (int i = 0; i < livePhotos(); ++i) {
        t.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status, "
                  "pipelineDocument, pipelineImageMetadata, availableColorMatrices) "
                  "VALUES (1, ?, ?, 'com.adobe.raw-image', 'processed', ?, ?, ?)",
                  folder, "IMG_" + std::to_string(i) + ".dng", document, metadata, matrices);
        const auto item = t.lastInsertedRowID();
        t.execute("INSERT INTO projectItems (projectId) VALUES (1)");
        const auto photo = t.lastInsertedRowID();
        t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
        t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
      }
    });

    // The anchor: the render service itself, as many photos at a time as
    // the limiter lets background work decode.
    const double direct = timed([&] {
      withTaskGroup<void>([&](TaskGroup<void>& group) {
        std::int64_t running = 0;
        for (int i = livePhotos(); i < livePhotos() + directPhotos(); ++i) {
          if (running == backgroundWidth) {
            group.next();
            --running;
          }
          const GenerateNativeDomainDiskProxiesRequest request{reference(i), info->pipelineDocument.current->inputType(),
                                                               info->metadata, info->availableColorMatrices,
                                                               std::nullopt};
          group.addTask([&renderer, request] { renderer.generateNativeDomainDiskProxies(request); });
          ++running;
        }
        group.waitForAll();
      });
    });

    const ProxyRegenerator regenerator(database, renderer, 50);  // the limiter from `values`
    double seconds = 0;
    std::int64_t threads = 0, resident = 0;
    for (auto _ : state) {
      PeakSampler sampler;
      seconds = timed([&] { regenerator.run(1); });
      sampler.finish();
      threads = sampler.peakThreads();
      resident = PeakSampler::peakResidentBytes();
      state.SetIterationTime(seconds);
    }
    const double rate = livePhotos() / seconds, directRate = directPhotos() / direct;
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("proxy regeneration of %d 12 MP DNGs: %.2f photos/s (render service alone, %lld at a time: %.2f "
                "photos/s; ratio %.2f); peak threads %lld (goal <= %lld = 2 x %u cores + 16 + 6 x %lld decodes); "
                "peak resident %.0f MB (memory budget %.0f MB; ratio %.2f); decodes at once: total %lld, background %lld\n",
                livePhotos(), rate, static_cast<long long>(backgroundWidth), directRate, rate / directRate,
                static_cast<long long>(threads), static_cast<long long>(2 * cores + 16 + 6 * decodes), cores,
                static_cast<long long>(decodes), resident / 1048576.0,
                memoryBudget / 1048576.0, static_cast<double>(resident) / static_cast<double>(memoryBudget),
                static_cast<long long>(decodes), static_cast<long long>(backgroundWidth));
    state.counters["photos_per_s"] = rate;
    state.counters["direct_photos_per_s"] = directRate;
    state.counters["ratio_to_direct"] = rate / directRate;
    state.counters["peak_threads"] = static_cast<double>(threads);
    state.counters["peak_resident_MB"] = resident / 1048576.0;
    state.counters["memory_budget_MB"] = memoryBudget / 1048576.0;
  });
}
BENCHMARK(RegenerateTwoThousandDNGsWithTheLiveRenderer)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
