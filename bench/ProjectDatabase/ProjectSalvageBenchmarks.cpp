// SalvageAHundredThousandPhotoProject: the salvage of a damaged project of
// 100,000 photos (each with its file, image and edit; the sample project's
// rows), three of its pages overwritten as a failing disk leaves them (a
// leaf of the files, the root of the photos, a leaf of the edits): set
// aside, a fresh file made, every table read through SQLite as far as it
// reads, the rest from the file's pages, the stand-ins and the references
// settled. Against the anchor of the same run: a bare SQLite read of every
// row and column of every table of the sound file. Prints both and their
// ratio (goal: the salvage well under a minute).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "DatabasePages/DatabasePages.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectStorageClient/Service.h"
#include "ScratchFolder.h"
#include "URL/URL.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

constexpr std::int64_t salvagedPhotos = 100000;

template <class F>
double secondsOf(F&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SalvageAHundredThousandPhotoProject(benchmark::State& state) {
  const bench::ScratchFolder scratch("pelora-salvage-bench-");
  const fs::path& root = scratch.root;
  const ProjectPackage package{*RootURL::fromURL(URL::fileURL((root / "Bench.peloraproject").string(), true))};
  const ProjectDatabaseReference reference(package);
  const fs::path path = reference.fileUrl.fileSystemPath();
  fs::create_directories(package.url.path());
  {
    Database database = Database::openPool(path.string(), projectDatabaseConfiguration());
    projectDatabaseMigrator().migrate(database);
    database.write([](Connection& c) {
      seedProjectWithJPGFiles(c, salvagedPhotos);
      c.execute("UPDATE projectItems SET rating = id % 6 - 1");
    });
  }
  const std::string sound = bytesOf(path);

  // The anchor: every row and column of every table, as SQLite reads them.
  const auto bareRead = [&] {
    auto c = Connection::open(path.string(), {.readonly = true});
    std::int64_t values = 0;
    for (const auto& table : c->fetchAll<std::string>("SELECT name FROM sqlite_master WHERE type = 'table'")) {
      auto select = c->prepare("SELECT * FROM \"" + table + "\"");
      while (select.step()) benchmark::DoNotOptimize(values += select.columnInteger(0));
    }
  };

  // Three pages damaged.
  std::string damaged = sound;
  {
    const DatabasePages pages(path.string());
    std::map<std::string, std::uint32_t> roots;
    for (const auto& entry : pages.schema()) roots[entry.name] = entry.rootPage;
    const auto files = pages.tableTree(roots.at("importItems")).leaves;
    const auto edits = pages.tableTree(roots.at("projectEdits")).leaves;
    std::mt19937 random(5);
    for (std::uint32_t page : {files[files.size() / 2], roots.at("projectItems"), edits[edits.size() / 3]})
      for (std::size_t i = 0; i < pages.pageSize(); ++i)
        damaged[std::size_t(page - 1) * pages.pageSize() + i] = static_cast<char>(random() & 0xff);
  }
  const auto placeDamaged = [&] {
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
      if (entry.path().filename().string().rfind("Project.sqlite", 0) == 0) fs::remove(entry.path());
    std::ofstream(path, std::ios::binary) << damaged;
  };

  double best = 1e30, bestBare = 1e30;
  std::int64_t kept = 0;
  for (auto _ : state) {
    std::ofstream(path, std::ios::binary) << sound;
    bestBare = std::min(bestBare, secondsOf(bareRead));
    placeDamaged();
    const ApplicationDatabaseFile file = salvageableProjectFile(reference);
    SetAsideDatabase notice;
    const double seconds = secondsOf([&] { notice = replaceDamagedDatabaseFile(file, "three pages overwritten"); });
    best = std::min(best, seconds);
    kept = notice.carriedOver ? notice.carriedOver->carried : 0;
    state.SetIterationTime(seconds);
  }
  std::printf("salvaging a project of %lld photos (%.1f MB, 3 pages damaged): %.2f s, %lld rows kept; a bare SQLite "
              "read of every row of the sound file: %.3f s; ratio %.1f (goal: the salvage under 60 s)\n",
              static_cast<long long>(salvagedPhotos), double(sound.size()) / 1e6, best, static_cast<long long>(kept),
              bestBare, best / bestBare);
  state.counters["salvage_s"] = best;
  state.counters["bare_read_s"] = bestBare;
  state.counters["ratio_to_bare_read"] = best / bestBare;
}
BENCHMARK(SalvageAHundredThousandPhotoProject)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
