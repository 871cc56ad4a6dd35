// A rescan of a projects folder holding 1,000 packages (half of them in
// project folders, every one with a sidecar), against a catalog that
// already lists them: the steady cost of a rescan after a change. Reports
// its time per run and, as "ratioToAnchor", its time divided by the time of
// a plain recursive listing of the same tree measured in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "BenchSupport/Timing.h"
#include "CatalogDatabase/Internal/CatalogReconciler.h"
#include "Database/DefaultDatabase.h"
#include "Logging/Logger.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "SettingsModel/ProjectConfiguration.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

struct ProjectsFolder {
  fs::path root;
  ProjectConfiguration configuration;
  Database catalog = openTemporaryDatabase(catalogDatabaseConfiguration());

  explicit ProjectsFolder(int packages) {
    root = fs::temp_directory_path() / ("pelora-catalog-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (int i = 0; i < packages; ++i) {
      std::string name = "Shoot " + std::to_string(i);
      fs::path package = i % 2 == 0 ? root / (std::to_string(2000 + i % 20)) / (name + ".peloraproject")
                                    : root / name / (name + ".peloraproject");
      if (i % 2 == 1) fs::create_directories(root / name / "Exports");
      fs::create_directories(package);
      std::ofstream(package / "Project.sqlite") << "";
      auto bytes = ProjectSidecar{UUID::fromInteger(static_cast<std::uint64_t>(i + 1)), i, std::nullopt}.encoded();
      std::ofstream(package / "Project.json") << bytes.view();
    }
    catalogDatabaseMigrator().migrate(catalog);
    RootURL url = RootURL::fromFileSystemPath(root.string());
    configuration.machineId = {"bench"};
    configuration.pathRegistration.originalUrl = url;
    PathBinding binding;
    binding.currentUrl = url;
    configuration.pathBinding = binding;
  }
  ~ProjectsFolder() { fs::remove_all(root); }

  CatalogReconciler reconciler() const {
    auto machine = DistibutionClient::testValue();
    return {catalog, machine, ProjectFilesystemClient::liveValue(), DateGenerator{[] { return Date::now(); }}};
  }
};

void BM_RescanProjectsFolder(benchmark::State& state) {
  // The rescan logs a line per project at info level; the benchmark's
  // output stays readable without them.
  setMinimumLogLevel(LogLevel::error);
  ProjectsFolder folder(static_cast<int>(state.range(0)));
  auto reconciler = folder.reconciler();
  reconciler.rescan(folder.configuration);  // the catalog lists them all
  double measured = 0, anchored = 0;
  std::size_t entries = 0;
  for (auto _ : state) {
    double rescan = bench::timed([&] { reconciler.rescan(folder.configuration); });
    state.SetIterationTime(rescan);
    measured += rescan;
    state.PauseTiming();
    anchored += bench::timed([&] {
      entries = 0;
      for (const auto& entry : fs::recursive_directory_iterator(folder.root)) {
        benchmark::DoNotOptimize(entry.path());
        ++entries;
      }
    });
    state.ResumeTiming();
  }
  state.counters["ratioToAnchor"] = measured / anchored;
  state.counters["listedEntries"] = static_cast<double>(entries);
}
BENCHMARK(BM_RescanProjectsFolder)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pelora
