// A folder tree of 2,000 JPEGs with EXIF capture dates and ratings in 40
// folders, plus 100 XMP sidecars: (i) the first sync into a fresh index,
// with 8 reads at once and batches of 100, against one `exiftool -json
// -DateTimeOriginal -Rating -r` over the tree; (ii) a second, unchanged sync,
// against `find <root> -type f`; (iii) the photos of the whole root sorted by
// file name, against the bare photo-id SELECT of that query (ordered by
// bytes) on a plain sqlite3 connection. Each reports its time per run and,
// as "ratioToAnchor", its time divided by its anchor's time in the same run.
// Goals: (i) 1, (ii) 3, (iii) 5.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "BenchSupport/Timing.h"
#include "FolderCatalog/FolderCatalogReader.h"
#include "FolderCatalog/FolderScanner.h"
#include "FolderCatalogFixture/FolderCatalogFixture.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

struct BenchTree {
  fs::path folder = fs::temp_directory_path() / ("pelora-folder-catalog-bench-" + std::to_string(::getpid()));
  fs::path tree = folder / "Photos";

  BenchTree() {
    fs::remove_all(folder);
    testing::writeFolderTree(tree, {});
  }
  ~BenchTree() { fs::remove_all(folder); }

  RootURL root() const { return RootURL::fromFileSystemPath(tree.string()); }
  AbsoluteURL index(int run) const {
    return AbsoluteURL::fromFileSystemPath((folder / ("Index " + std::to_string(run)) / "FolderCatalog.sqlite").string());
  }
};

const BenchTree& benchTree() {
  static const BenchTree tree;
  return tree;
}

void run(const std::string& command) {
  if (std::system((command + " > /dev/null").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void BM_FirstSync(benchmark::State& state) {
  setMinimumLogLevel(LogLevel::error);
  const auto& tree = benchTree();
  const FolderCatalog::FolderScanner scanner(tree.root());
  const std::string exiftool = "exiftool -json -DateTimeOriginal -Rating -r '" + tree.tree.string() + "'";
  double measured = 0, anchored = 0;
  int runs = 0;
  std::int64_t read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FolderCatalogReader reader(tree.index(runs++));
    state.ResumeTiming();
    const double sync = bench::timed([&] { read = reader.sync(scanner, 8, 100, {}).read; });
    state.SetIterationTime(sync);
    measured += sync;
    state.PauseTiming();
    anchored += bench::timed([&] { run(exiftool); });
    state.ResumeTiming();
  }
  state.counters["ratioToAnchor"] = measured / anchored;
  state.counters["filesRead"] = static_cast<double>(read);
}
BENCHMARK(BM_FirstSync)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_UnchangedSync(benchmark::State& state) {
  setMinimumLogLevel(LogLevel::error);
  const auto& tree = benchTree();
  const FolderCatalog::FolderScanner scanner(tree.root());
  FolderCatalogReader reader(tree.index(1000));
  reader.sync(scanner, 8, 100, {});
  const std::string find = "find '" + tree.tree.string() + "' -type f";
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    const double sync = bench::timed([&] { benchmark::DoNotOptimize(reader.sync(scanner, 8, 100, {})); });
    state.SetIterationTime(sync);
    measured += sync;
    state.PauseTiming();
    anchored += bench::timed([&] { run(find); });
    state.ResumeTiming();
  }
  state.counters["ratioToAnchor"] = measured / anchored;
}
BENCHMARK(BM_UnchangedSync)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The photo-id SELECT of the photos query, ordered by bytes in place of the
// localized collation.
constexpr const char* kBareSelect =
    R"(SELECT "photos"."id" FROM "photos" WHERE ("photos"."rootId" = ?) )"
    R"(ORDER BY "photos"."fileName" ASC, "photos"."path" ASC)";

double bareSelect(sqlite3* connection, std::int64_t rootId) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, kBareSelect, -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(connection));
  }
  sqlite3_bind_int64(statement, 1, rootId);
  std::size_t rows = 0;
  const double seconds = bench::timed([&] {
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
  });
  sqlite3_finalize(statement);
  benchmark::DoNotOptimize(rows);
  return seconds;
}

void BM_PhotosByFileName(benchmark::State& state) {
  setMinimumLogLevel(LogLevel::error);
  const auto& tree = benchTree();
  const FolderCatalog::FolderScanner scanner(tree.root());
  const auto file = tree.index(2000);
  FolderCatalogReader reader(file);
  reader.sync(scanner, 8, 100, {});
  const auto root = reader.root(tree.root());
  sqlite3* bare = nullptr;
  if (sqlite3_open_v2(file.path().c_str(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot open the index");
  }
  const FolderCatalog::Sort byFileName{FolderCatalog::Sort::Field::fileName, true};
  double measured = 0, anchored = 0;
  std::size_t photos = 0;
  for (auto _ : state) {
    const double read =
        bench::timed([&] { photos = reader.photos(root, FolderCatalog::Scope::all(), {}, byFileName).size(); });
    state.SetIterationTime(read);
    measured += read;
    state.PauseTiming();
    anchored += bareSelect(bare, root.id);
    state.ResumeTiming();
  }
  sqlite3_close(bare);
  state.counters["ratioToAnchor"] = measured / anchored;
  state.counters["photos"] = static_cast<double>(photos);
}
BENCHMARK(BM_PhotosByFileName)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pelora
