// What an availability pass of the imports observer costs: 100,000 file
// items in 500 folders of empty files, 1 % of them deleted, classified by
// one pass of an observer that holds the project's folder snapshot (the
// database read of every item in slices, the volume test of every folder,
// a readability check of every file). In the same run, the anchor: `find
// <root> -type f -readable` over the same tree, its output discarded.
// Prints both times and their ratio (pass over find).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport/Timing.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "ImportClient/Observer/ImportsObserver.h"
#include "ImportCorpus/ImportCorpus.h"
#include "Logging/Logger.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "VolumeClient/VolumeClient.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

constexpr std::int64_t kItems = 100000;
constexpr std::int64_t kFolders = 500;

struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    char pattern[] = "/tmp/imports-observer-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() { fs::remove_all(path); }
};

void AvailabilityPass(benchmark::State& state) {
  setMinimumLogLevel(LogLevel::error);
  ScratchFolder scratch;
  const auto root = scratch.path / "Photos";
  const auto corpus = testing::importCorpus(kItems, kFolders, 0, 20261219);
  const auto paths = testing::writeEmptyFiles(root.string(), corpus);

  auto database = Database::openPool((scratch.path / "project.peloradb").string(), projectDatabaseConfiguration());
  prepareProjectDatabase(database);
  database.write([&](Connection& c) {
    c.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
    c.execute(R"(INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'completed', '{}'))");
    std::string folder;
    std::int64_t folderId = 0;
    for (const auto& image : corpus) {
      if (image.folder != folder) {
        folder = image.folder;
        c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)",
                  RootURL::fromFileSystemPath((root / folder).string()).rawValue());
        folderId = c.lastInsertedRowID();
      }
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status) "
                "VALUES (1, ?, ?, 'public.jpeg', 'processed')",
                folderId, *RelativeURL::fromPath(image.fileName));
    }
  });
  for (std::size_t i = 0; i < paths.size(); i += 100) fs::remove(root / paths[i]);

  VolumeClient volumes{.mountedVolumePaths = [] { return std::set<std::string>{"/"}; },
                       .changes = [] { return AsyncStream<VolumeChange>::finished(); }};
  auto observer = withDependencies([&](DependencyValues& values) { values.set<VolumeClient>(volumes); },
                                   [&] { return ImportsObserver::make(database); });
  // The first pass comes with the snapshot and records the missing files.
  observer->receiveSnapshot(database.read([](Connection& c) { return ImportsObserver::fetchSnapshot(c); }));

  double passSeconds = 0, findSeconds = 0;
  for (auto _ : state) {
    double seconds = bench::timed([&] { observer->refreshAvailability(); });
    passSeconds += seconds;
    state.SetIterationTime(seconds);
    const std::string command = "find '" + root.string() + "' -type f -readable > /dev/null";
    findSeconds += bench::timed([&] {
      if (std::system(command.c_str()) != 0) throw std::runtime_error("find failed");
    });
  }
  state.counters["missing"] = static_cast<double>(observer->missingItems().size());
  state.counters["pass_s"] = passSeconds / static_cast<double>(state.iterations());
  state.counters["find_s"] = findSeconds / static_cast<double>(state.iterations());
  state.counters["ratio_to_find"] = passSeconds / findSeconds;
  observer->stop();
}
BENCHMARK(AvailabilityPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
