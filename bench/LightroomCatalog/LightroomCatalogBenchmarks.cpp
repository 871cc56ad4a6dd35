// A catalog of 100,000 photos in 2,000 folders with 500 collections:
// (i) making a reader (the copy of the catalog, the journal change, the
// read-only open), against `cp` of the catalog file within the same file
// system; (ii) reading every photo by capture time, against the same SELECT
// ordered by bytes on a bare read-only sqlite3 connection. Each reports its
// time per run and, as "ratioToAnchor", its time divided by its anchor's
// time measured in the same run. Goals: (i) 1.5, (ii) 3.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "BenchSupport/Timing.h"
#include "LightroomCatalog/LightroomCatalogReader.h"
#include "LightroomCatalogFixture/LightroomCatalogFixture.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 100000;
constexpr int kFolders = 2000;
constexpr int kCollections = 500;

// The catalog lies in the temporary directory the snapshots use, so that the
// anchor copies within the same file system as the reader does.
struct BenchCatalog {
  // Must be declared before the file path, which is built from it, because members are initialised
  // in declaration order. The process id keeps simultaneous runs apart.
  fs::path folder = LightroomCatalogReader::temporaryDirectory() / ("pelora-lrcat-bench-" + std::to_string(::getpid()));
  fs::path file = folder / "Catalog.lrcat";

  BenchCatalog() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    testing::LightroomCatalogFixture catalog;
    for (int root = 1; root <= 4; ++root) {
      catalog.roots.push_back({root, "Photos " + std::to_string(root), "/Volumes/Photos " + std::to_string(root) + "/"});
    }
    // Root ids cycle through 1 to 4 and years through 2010 to 2021: folder 13 lies in root 2 with
    // the path "2011/13 Shoot/". The folder's number keeps the paths distinct.
    for (int folder = 1; folder <= kFolders; ++folder) {
      catalog.folders.push_back({folder, 1 + folder % 4,
                                 std::to_string(2010 + folder % 12) + "/" + std::to_string(folder) + " Shoot/"});
    }
    for (int i = 1; i <= kPhotos; ++i) {
      // Bursts of three frames within one second, as cameras shoot them.
      const long seconds = 1420070400L / 3 * 3 + static_cast<long>(i) * 97 - i % 3 * 96;
      const long day = seconds / 86400, rest = seconds % 86400;
      const long year = 2015 + day / 365, yearDay = day % 365;
      char time[40];
      // The calendar is rough, but the month stays within 1 to 12 and the day within 1 to 28, so
      // each string names a date that exists.
      std::snprintf(time, sizeof time, "%04ld-%02ld-%02ldT%02ld:%02ld:%02ld.%02d", year, 1 + yearDay / 31 % 12,
                    1 + yearDay % 28, rest / 3600, rest / 60 % 60, rest % 60, i % 100);
      testing::LightroomCatalogFixture::Photo photo;
      // Every 50th photo has no capture time, which gives the IS NULL term of the bare SELECT's
      // order rows to place last.
      photo.captureTime = i % 50 == 0 ? DatabaseValue() : DatabaseValue(std::string(time));
      photo.rating = i % 3 == 0 ? DatabaseValue() : DatabaseValue(static_cast<double>(i % 6));
      // Sevens are tested before elevens, so photo 77 gets 1, not -1.
      photo.pick = static_cast<double>(i % 7 == 0 ? 1 : i % 11 == 0 ? -1 : 0);
      photo.colorLabels = i % 5 == 0 ? std::string("Red") : std::string();
      // Fifty photos go to a folder: 1 to 50 to folder 1, 51 to folder 2, 100,000 to folder 2,000.
      // Keep kPhotos a multiple of kFolders, or the last photos can be given a folder id past the
      // last folder.
      catalog.addPhoto(i, 1 + (i - 1) / (kPhotos / kFolders), "IMG_" + std::to_string(10000 + i),
                       i % 4 == 0 ? "JPG" : "CR3", photo);
      // This has to follow addPhoto, as back() is then the file of the photo just added.
      catalog.files.back().sidecarExtensions = i % 4 == 1 ? DatabaseValue("xmp,JPG") : DatabaseValue("xmp");
    }
    for (int c = 1; c <= kCollections; ++c) {
      // Ids 1 to 50 are groups without a parent. The other 450 are collections spread over them:
      // 51 goes under group 2, 100 under group 1.
      const bool set = c <= 50;
      catalog.collections.push_back({c, set ? std::nullopt : std::optional<std::int64_t>(1 + c % 50),
                                     "Collection " + std::to_string(c),
                                     set ? "com.adobe.ag.library.group" : "com.adobe.ag.library.collection",
                                     c == 51 ? 1.0 : 0.0});
    }
    std::int64_t membership = 0;
    for (int i = 1; i <= kPhotos; ++i) {
      // The remainder is below 450, so the target lies in 51 to 500 and is never a group. Each
      // photo gets one membership and every fourth a second, 125,000 in all.
      catalog.memberships.push_back({++membership, 51 + i % (kCollections - 50), i});
      if (i % 4 == 0) catalog.memberships.push_back({++membership, 51 + (i / 4) % (kCollections - 50), i});
    }
    catalog.write(file);
  }
  ~BenchCatalog() { fs::remove_all(folder); }
};

// Built on first use and shared by both benchmarks, so neither may change the file. The folder is
// deleted when the static is destroyed at normal program exit.
const BenchCatalog& benchCatalog() {
  static const BenchCatalog catalog;
  return catalog;
}

void BM_OpenReader(benchmark::State& state) {
  setMinimumLogLevel(LogLevel::error);
  const auto& catalog = benchCatalog();
  const AbsoluteURL url = AbsoluteURL::fromFileSystemPath(catalog.file.string());
  const fs::path copy = catalog.folder / "Copy.lrcat";
  const std::string command = "cp '" + catalog.file.string() + "' '" + copy.string() + "'";
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    // The reader lives and dies inside the closure, so its destruction is timed along with the
    // opening.
    const double open = bench::timed([&] { LightroomCatalogReader reader(url); });
    state.SetIterationTime(open);
    measured += open;
    state.PauseTiming();
    // Removing any earlier copy makes cp create a new file rather than overwrite one. If there is
    // none, fs::remove just returns false.
    fs::remove(copy);
    anchored += bench::timed([&] {
      if (std::system(command.c_str()) != 0) throw std::runtime_error("cp failed");
    });
    fs::remove(copy);
    state.ResumeTiming();
  }
  state.counters["ratioToAnchor"] = measured / anchored;
  state.counters["catalogMB"] = static_cast<double>(fs::file_size(catalog.file)) / 1e6;
}
// With a minimum time the library chooses the iteration count and may call the function several
// times to find it. The totals are locals, so each call's ratio covers its own iterations.
BENCHMARK(BM_OpenReader)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The SELECT the reader runs for every photo by capture time, with byte-wise
// text order in place of the localized collation.
constexpr const char* kBareSelect =
    R"(SELECT "Adobe_images"."id_local", "AgLibraryFolder"."rootFolder", "AgLibraryFolder"."pathFromRoot", )"
    R"("AgLibraryFile"."baseName", "AgLibraryFile"."extension", "AgLibraryFile"."sidecarExtensions", )"
    R"("Adobe_images"."captureTime", "Adobe_images"."rating", "Adobe_images"."pick", "Adobe_images"."colorLabels" )"
    R"(FROM "Adobe_images" JOIN "AgLibraryFile" ON "Adobe_images"."rootFile" = "AgLibraryFile"."id_local" )"
    R"(JOIN "AgLibraryFolder" ON "AgLibraryFile"."folder" = "AgLibraryFolder"."id_local" )"
    R"(WHERE ("Adobe_images"."masterImage" IS NULL) AND ("Adobe_images"."pick" IN (?, ?, ?)) )"
    R"(ORDER BY "Adobe_images"."captureTime" IS NULL ASC, "Adobe_images"."captureTime" ASC, )"
    R"("AgLibraryFolder"."pathFromRoot" ASC, "AgLibraryFile"."baseName" ASC, "AgLibraryFile"."extension" ASC, )"
    R"("Adobe_images"."id_local" ASC)";

// Returns the time of stepping alone, which includes the sort; preparing, binding and finalizing
// lie outside it. Rows are counted, but no column is read.
double bareSelect(sqlite3* connection) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, kBareSelect, -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(connection));
  }
  // These are the three pick values the fixture writes, so the pick condition drops no photo. They
  // stand beside the three flags of everyFlag, which keeps the two reads comparable.
  sqlite3_bind_double(statement, 1, 1.0);
  sqlite3_bind_double(statement, 2, -1.0);
  sqlite3_bind_double(statement, 3, 0.0);
  std::size_t rows = 0;
  const double seconds = bench::timed([&] {
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
  });
  sqlite3_finalize(statement);
  benchmark::DoNotOptimize(rows);
  return seconds;
}

void BM_PhotosByCaptureTime(benchmark::State& state) {
  setMinimumLogLevel(LogLevel::error);
  const auto& catalog = benchCatalog();
  // Opened before the loop, so the cost that BM_OpenReader measures stays out of this one.
  LightroomCatalogReader reader(AbsoluteURL::fromFileSystemPath(catalog.file.string()));
  sqlite3* bare = nullptr;
  if (sqlite3_open_v2(catalog.file.c_str(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot open the catalog");
  }
  const LightroomCatalog::Filter everyFlag{
      {LightroomCatalog::Flag::picked, LightroomCatalog::Flag::rejected, std::nullopt}, std::nullopt, std::nullopt};
  const LightroomCatalog::Sort byCaptureTime{LightroomCatalog::Sort::Field::captureTime, true};
  double measured = 0, anchored = 0;
  std::size_t photos = 0;
  for (auto _ : state) {
    // The list is both built and freed inside the closure, so both are timed; just its size is
    // kept for the counter.
    const double read = bench::timed([&] { photos = reader.photos(LightroomCatalog::Scope::all(), everyFlag, byCaptureTime).size(); });
    state.SetIterationTime(read);
    measured += read;
    state.PauseTiming();
    anchored += bareSelect(bare);
    state.ResumeTiming();
  }
  sqlite3_close(bare);
  state.counters["ratioToAnchor"] = measured / anchored;
  state.counters["photos"] = static_cast<double>(photos);
}
BENCHMARK(BM_PhotosByCaptureTime)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pelora
