// The walk that counts RAW files, over a generated tree of 200,000 files in
// 2,000 folders (one file in ten with a RAW extension), against
// `find <root> -type f` over the same tree, measured in the same run. It
// reports its time per run and, as "ratioToAnchor", that time divided by
// find's. Goal: 1.5.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchSupport/Timing.h"
#include "CatalogDiscovery/CatalogDiscovery.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr int kShoots = 20;
constexpr int kDaysPerShoot = 100;
constexpr int kFilesPerFolder = 100;

struct BenchTree {
  fs::path root = fs::temp_directory_path() / ("pelora-discovery-bench-" + std::to_string(::getpid()));

  BenchTree() {
    fs::remove_all(root);
    for (int shoot = 0; shoot < kShoots; ++shoot) {
      for (int day = 0; day < kDaysPerShoot; ++day) {
        const fs::path folder = root / ("Shoot " + std::to_string(shoot)) / ("Day " + std::to_string(day));
        fs::create_directories(folder);
        for (int file = 0; file < kFilesPerFolder; ++file) {
          std::ofstream(folder / ("IMG_" + std::to_string(file) + (file % 10 == 0 ? ".CR2" : ".JPG")));
        }
      }
    }
  }
  ~BenchTree() { fs::remove_all(root); }
};

const BenchTree& benchTree() {
  static const BenchTree tree;
  return tree;
}

void BM_RawFolders(benchmark::State& state) {
  const auto& tree = benchTree();
  const std::string command = "find '" + tree.root.string() + "' -type f > /dev/null";
  double measured = 0, anchored = 0;
  std::size_t folders = 0;
  for (auto _ : state) {
    const double walk = bench::timed([&] {
      CatalogDiscovery discovery;
      discovery.homeDirectory = tree.root.string();
      folders = discovery.rawFolders(100, 0.1, 5).size();
    });
    state.SetIterationTime(walk);
    measured += walk;
    state.PauseTiming();
    anchored += bench::timed([&] {
      if (std::system(command.c_str()) != 0) throw std::runtime_error("find failed");
    });
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(folders);
  state.counters["findSeconds"] = anchored / static_cast<double>(state.iterations());
  state.counters["ratioToAnchor"] = measured / anchored;
}
BENCHMARK(BM_RawFolders)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pelora
