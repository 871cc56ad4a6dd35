// What the facts triggers cost an import: 10,000 import items inserted in one
// transaction on a prepared project connection (each insert also writes the
// item's facts row), against the same rows inserted into a table of the same
// columns without triggers, measured in the same run. Prints both rates and
// their ratio (triggered time over plain time).
//
// OpenAHundredThousandPhotoProject: preparing a project package of 100,000
// photos for its window, as the storage client does (migrations, the check
// that the file holds what they made, the per-opening tables and triggers,
// the session's attachment), against the same preparation without the
// schema check, in alternating rounds of the same run; each keeps its best
// round. Prints both and their ratio (goal: at most 1.1), the check alone
// on an open project (best of 40) against the bare read of sqlite_master it
// makes, and what building the schema of a new project, which the check
// compares with, costs once per process. Then the look at the file that
// every opening takes before it opens it (this user's rights, the kinds of
// the files, the schema, the record of the migrations and the small tables
// opened immutable), against the opening without it (goal: at most 1.1), and
// the full examination that confirms damage an opening meets, which reads
// every page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Database/Connection.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/Schema/ProjectSchemaCheck.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "ProjectStorageClient/Service.h"
#include "ScratchFolder.h"
#include "URL/URL.h"

namespace {

using namespace pelora;

constexpr std::int64_t rows = 10000;

std::string metadataFor(std::int64_t i) {
  return R"({"imageMetadata":{"cameraMake":" Maker ","cameraModel":"Model )" + std::to_string(i % 7) +
         R"(","lensModel":"Lens 50"}})";
}

template <class F>
double timedSeconds(F&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double insertRows(Connection& c, const char* sql) {
  auto start = std::chrono::steady_clock::now();
  c.beginTransaction(TransactionKind::immediate);
  for (std::int64_t i = 0; i < rows; ++i) {
    c.execute(sql, metadataFor(i), "2024-03-09 07:05:03.000");
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.rollback();
  return seconds;
}

void ImportItemInsertsWithFactsTriggers(benchmark::State& state) {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  c->execute(
      "CREATE TABLE plainItems (id INTEGER PRIMARY KEY AUTOINCREMENT, importBatchId INTEGER NOT NULL, "
      "contentType TEXT, extractedMetadata TEXT, originalDateTime DATETIME)");
  double triggered = 0, plain = 0;
  for (auto _ : state) {
    double seconds = insertRows(*c,
                                "INSERT INTO importItems (importBatchId, contentType, extractedMetadata, "
                                "originalDateTime) VALUES (1, 'public.jpeg', ?, ?)");
    triggered += seconds;
    plain += insertRows(*c,
                        "INSERT INTO plainItems (importBatchId, contentType, extractedMetadata, originalDateTime) "
                        "VALUES (1, 'public.jpeg', ?, ?)");
    state.SetIterationTime(seconds);
  }
  auto total = static_cast<double>(rows) * static_cast<double>(state.iterations());
  state.counters["withTriggers_rows_per_s"] = total / triggered;
  state.counters["plain_rows_per_s"] = total / plain;
  state.counters["ratio_to_plain"] = triggered / plain;
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(ImportItemInsertsWithFactsTriggers)->Unit(benchmark::kMillisecond)->UseManualTime();

namespace fs = std::filesystem;

constexpr std::int64_t projectPhotos = 100000;

ProjectStorageService openingService(bool checksSchema, bool looksAtTheFile = false) {
  return ProjectStorageService(ProjectDatabaseEntryPoints{
      .configuration = &projectDatabaseConfiguration,
      .migrate = checksSchema ? std::function<void(const Database&)>(&migrateProjectDatabase)
                              : [](const Database& database) { projectDatabaseMigrator().migrate(database); },
      .recreateTransientTables = [](Connection& connection) { createProjectTemporaryTables(connection); },
      .installTemporaryTriggers = &createProjectTemporaryTriggers,
      .salvageableFile = looksAtTheFile
                             ? std::function<ApplicationDatabaseFile(const ProjectDatabaseReference&)>(&salvageableProjectFile)
                             : nullptr,
  });
}

void OpenAHundredThousandPhotoProject(benchmark::State& state) {
  const bench::ScratchFolder scratch("pelora-open-bench-");
  const fs::path& root = scratch.root;
  const ProjectPackage package{*RootURL::fromURL(URL::fileURL((root / "Bench.peloraproject").string(), true))};
  const ProjectDatabaseReference reference(package);
  fs::create_directories(package.url.path());
  {
    Database database = Database::openPool(reference.fileUrl.fileSystemPath(), projectDatabaseConfiguration());
    projectDatabaseMigrator().migrate(database);
    database.write([](Connection& t) {
      t.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
      t.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
      t.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/Shoot/')");
      const auto folder = t.lastInsertedRowID();
      for (std::int64_t i = 0; i < projectPhotos; ++i) {
        t.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status) "
                  "VALUES (1, ?, ?, 'com.canon.cr3-raw-image', 'processed')",
                  folder, "IMG_" + std::to_string(i) + ".CR3");
        const auto item = t.lastInsertedRowID();
        t.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", i % 6);
        const auto photo = t.lastInsertedRowID();
        t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
        t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
      }
    });
  }

  // The schema a new project gets, built by the first check of the process.
  const double reference_ms = 1000 * timedSeconds([&] {
    Database database = Database::openPool(reference.fileUrl.fileSystemPath(), projectDatabaseConfiguration());
    database.read([](Connection& c) { verifyProjectSchema(c); });
  });

  // The check alone on an open project, against the one read of
  // sqlite_master it needs when nothing differs: the share of an opening it
  // can take, free of the noise of opening files.
  double checkSeconds = 1e30, bareSeconds = 1e30;
  {
    Database database = Database::openPool(reference.fileUrl.fileSystemPath(), projectDatabaseConfiguration());
    for (int i = 0; i < 40; ++i) {
      checkSeconds = std::min(checkSeconds, timedSeconds([&] { database.read([](Connection& c) { verifyProjectSchema(c); }); }));
      bareSeconds = std::min(bareSeconds, timedSeconds([&] {
        database.read([](Connection& c) {
          c.forEachRow("SELECT type, name, sql FROM main.sqlite_master WHERE type IN ('table', 'index')",
                       [](RowReader&) {});
        });
      }));
    }
  }
  ProjectStorageService checking = openingService(true), plain = openingService(false);
  const auto open = [&](ProjectStorageService& service) {
    const double seconds = timedSeconds([&] { service.prepareProject(reference, [](const Database&) {}); });
    service.closeProjectDatabase(reference);
    return seconds;
  };
  double best = 1e30, bestPlain = 1e30;
  for (auto _ : state) {
    const double seconds = open(checking);
    best = std::min(best, seconds);
    bestPlain = std::min(bestPlain, open(plain));
    state.SetIterationTime(seconds);
  }
  std::printf("opening a project of %lld photos: %.2f ms with the schema check, %.2f ms without; ratio %.3f "
              "(goal <= 1.1); the check alone %.3f ms (a bare read of sqlite_master %.3f ms; %.1f %% of an opening); the new "
              "project's schema built once per process in %.2f ms\n",
              static_cast<long long>(projectPhotos), best * 1e3, bestPlain * 1e3, best / bestPlain, checkSeconds * 1e3,
              bareSeconds * 1e3, 100 * checkSeconds / bestPlain, reference_ms);
  state.counters["open_ms"] = best * 1e3;
  state.counters["open_without_check_ms"] = bestPlain * 1e3;
  state.counters["ratio_to_without_check"] = best / bestPlain;
  state.counters["reference_schema_ms"] = reference_ms;
  state.counters["check_alone_ms"] = checkSeconds * 1e3;

  ProjectStorageService looking = openingService(true, true);
  double bestLooking = 1e30, bestChecking = 1e30;
  for (int round = 0; round < 40; ++round) {
    bestLooking = std::min(bestLooking, open(looking));
    bestChecking = std::min(bestChecking, open(checking));
  }
  const ApplicationDatabaseFile file = salvageableProjectFile(reference);
  double examinationSeconds = 1e30;
  for (int round = 0; round < 5; ++round)
    examinationSeconds = std::min(examinationSeconds, timedSeconds([&] { replaceUnusableDatabaseFile(file, {}); }));
  std::printf("opening it with the look at the file first: %.2f ms, without: %.2f ms; ratio %.3f (goal <= 1.1); the "
              "full examination of its %.1f MB that confirms damage an opening meets: %.1f ms\n",
              bestLooking * 1e3, bestChecking * 1e3, bestLooking / bestChecking,
              double(fs::file_size(reference.fileUrl.fileSystemPath())) / 1e6, examinationSeconds * 1e3);
  state.counters["open_looking_ms"] = bestLooking * 1e3;
  state.counters["ratio_looking_to_without"] = bestLooking / bestChecking;
  state.counters["full_examination_ms"] = examinationSeconds * 1e3;
}
BENCHMARK(OpenAHundredThousandPhotoProject)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

}  // namespace
