// What the photo writer costs an import: 100,000 found images in 1,000
// folders, half of them in RAW and JPEG pairs, handed to a batch's writer
// one `add` per file (the RAW with its JPEG as related) and committed at
// the end, into a fresh project database file. In the same run, the anchor:
// the same importFolders, projectItems, importItems and projectImages rows
// (roles and primary images included) inserted with prepared statements in
// one transaction on a bare sqlite3 connection to another fresh project
// file. Prints both times and their ratio (writer over bare).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport/Timing.h"
#include "Clocks/Clock.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "ImportCorpus/ImportCorpus.h"
#include "Logging/Logger.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

// Generates one list of corpus files outside the clock and drives it through two ways of filling a
// project. `foundImages` turns the list into the writer's input, while `bareInserts` walks the
// same list and binds the values itself. In each iteration both sides get their own file from
// `freshProject` in one scratch folder, so neither sees the other's rows. Both depend on the
// corpus order: a `partner` that isn't negative is the index of an earlier file, and the bare side
// also needs the two files of a pair to be adjacent.
constexpr std::int64_t kImages = 100000;
constexpr std::int64_t kFolders = 1000;
// Both sides derive their folder URLs from this root.
const RootURL kRoot = RootURL::fromFileSystemPath("/media/bench/Photos");

// Owns a uniquely named directory and deletes it with all its contents on destruction. Declare it
// before any database opened inside it, so that the database is destroyed first.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    // `mkdtemp` replaces the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/photo-writer-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() { fs::remove_all(path); }
};

// A prepared project file with project 1 and an importing batch 1.
Database freshProject(const fs::path& path) {
  auto database = Database::openPool(path.string(), projectDatabaseConfiguration());
  prepareProjectDatabase(database);
  database.write([](Connection& c) {
    c.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
    // The ids are set explicitly because the bare inserts name project 1 and batch 1 as literals.
    c.execute(R"(INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'importing', '{}'))");
  });
  return database;
}

struct Found {
  FoundImage image;
  std::vector<ImageKey> related;
};

// Keeps `found` index for index with `corpus`, which is what lets `partner` address it. With a
// JPEG at 6 and its RAW at 7 (`partner` 6), entry 7 gets the key of entry 6 as its related image,
// while entry 6 gets an empty list.
std::vector<Found> foundImages(const std::vector<testing::CorpusImage>& corpus) {
  std::vector<Found> found;
  found.reserve(corpus.size());
  for (const auto& file : corpus) {
    RootURL folder = kRoot.appendingDirectory(file.folder);
    auto relative = *RelativeURL::fromPath(file.fileName);
    FoundImage image{ImageKey::file(AbsoluteURL::fromRelative(relative, folder)),
                     NewImportedImage{.location = NewImageLocation::file(folder, relative, {NewImportFolder{folder, {}}}),
                                      .contentType = file.isRaw ? UTType("com.adobe.raw-image") : UTType::jpeg(),
                                      .originalFileName = file.fileName},
                     std::nullopt};
    std::vector<ImageKey> related;
    if (file.partner >= 0) related.push_back(found[static_cast<std::size_t>(file.partner)].image.key);
    found.push_back({std::move(image), std::move(related)});
  }
  return found;
}

// Accepts the success codes of all the calls used here: prepare and exec return SQLITE_OK, a step
// returns SQLITE_DONE or SQLITE_ROW.
void check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// Finalizes its statement on destruction. In `bareInserts` the statements live inside the timed
// lambda, so they are gone before `sqlite3_close`, which refuses to close a connection that still
// has statements.
struct Prepared {
  sqlite3_stmt* statement = nullptr;
  Prepared(sqlite3* db, const char* sql) { check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), db); }
  ~Prepared() { sqlite3_finalize(statement); }
  // The reset makes the statement ready for new bindings but keeps the old ones, so a caller has
  // to bind every parameter whose value changes.
  void run(sqlite3* db) {
    check(sqlite3_step(statement), db);
    sqlite3_reset(statement);
  }
};

double bareInserts(const fs::path& path, const std::vector<testing::CorpusImage>& corpus) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.string().c_str(), &db), db);
  double seconds = bench::timed([&] {
    Prepared folder(db, "INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)");
    // The primary image starts as NULL because the two rows refer to each other: the projectImages
    // row needs the item's id first, and only then is there an image id to store.
    Prepared item(db, "INSERT INTO projectItems (projectId, primaryImageId, rating) VALUES (1, NULL, 0)");
    Prepared importItem(db,
                        "INSERT INTO importItems (dataVersion, importBatchId, importFolderId, relativeUrl, "
                        "contentType, status, originalFileName) VALUES (2, 1, ?, ?, ?, 'notStarted', ?)");
    Prepared image(db, "INSERT INTO projectImages (importItemId, projectItemId, role) VALUES (?, ?, ?)");
    Prepared primary(db, "UPDATE projectItems SET primaryImageId = ? WHERE id = ?");
    // Without an explicit transaction each insert would commit on its own. The COMMIT is inside
    // the timed lambda too, as the writer's `commit` is on its side.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    std::map<std::string, sqlite3_int64> folders;
    std::vector<sqlite3_int64> itemOf(corpus.size()), imageOf(corpus.size());
    for (std::size_t i = 0; i < corpus.size(); ++i) {
      const auto& file = corpus[i];
      // The 0 is a placeholder; the first file of a folder inserts the row and stores its real id,
      // which later files reuse.
      auto [entry, inserted] = folders.try_emplace(file.folder, 0);
      if (inserted) {
        auto root = kRoot.appendingDirectory(file.folder).rawValue();
        sqlite3_bind_text(folder.statement, 1, root.c_str(), -1, SQLITE_TRANSIENT);
        folder.run(db);
        entry->second = sqlite3_last_insert_rowid(db);
      }
      // Only the second file of a pair carries `partner`, so the first is recognised by looking
      // one ahead. With `corpus[7].partner` equal to 6, both 6 and 7 count as paired and get a
      // role; a lone file gets NULL.
      const bool paired = file.partner >= 0 || (i + 1 < corpus.size() && corpus[i + 1].partner == std::int64_t(i));
      if (file.partner < 0) {
        item.run(db);
        itemOf[i] = sqlite3_last_insert_rowid(db);
      } else {
        itemOf[i] = itemOf[static_cast<std::size_t>(file.partner)];
      }
      auto relative = RelativeURL::fromPath(file.fileName)->rawValue();
      sqlite3_bind_int64(importItem.statement, 1, entry->second);
      sqlite3_bind_text(importItem.statement, 2, relative.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(importItem.statement, 3, file.isRaw ? "com.adobe.raw-image" : "public.jpeg", -1, SQLITE_STATIC);
      sqlite3_bind_text(importItem.statement, 4, file.fileName.c_str(), -1, SQLITE_TRANSIENT);
      importItem.run(db);
      // Has to be read before `image.run`, which replaces the last row id with that of the
      // projectImages row.
      sqlite3_bind_int64(image.statement, 1, sqlite3_last_insert_rowid(db));
      sqlite3_bind_int64(image.statement, 2, itemOf[i]);
      if (paired)
        sqlite3_bind_text(image.statement, 3, file.isRaw ? "raw" : "sooc", -1, SQLITE_STATIC);
      else
        sqlite3_bind_null(image.statement, 3);
      image.run(db);
      imageOf[i] = sqlite3_last_insert_rowid(db);
      // Runs once per project item. For the pair at 6 and 7 it skips 6 and, at 7, makes the RAW's
      // image the primary one of the item that 6 created.
      if (file.partner >= 0 || !paired) {  // the RAW of a pair, or a lone JPEG
        sqlite3_bind_int64(primary.statement, 1, imageOf[i]);
        sqlite3_bind_int64(primary.statement, 2, itemOf[i]);
        primary.run(db);
      }
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  });
  sqlite3_close(db);
  return seconds;
}

void PhotoWriterAddsAndCommits(benchmark::State& state) {
  // Keeps messages below error level from adding to the measured time.
  setMinimumLogLevel(LogLevel::error);
  const auto corpus = testing::importCorpus(kImages, kFolders, 0.5, 20261219);
  const auto found = foundImages(corpus);
  double writerSeconds = 0, bareSeconds = 0;
  std::int64_t photos = 0;
  for (auto _ : state) {
    ScratchFolder scratch;
    auto database = freshProject(scratch.path / "writer.peloradb");
    double seconds = withDependencies(
        [&](DependencyValues& values) {
          values.set<DefaultDatabaseKey>(database);
          values.set<ContinuousClockKey>(std::static_pointer_cast<Clock>(ContinuousClock::make()));
        },
        [&] {
          // The writer is constructed inside the dependency scope but outside the timed lambda, so
          // neither its construction nor its destruction is counted.
          PhotoWriter writer(1, 1, std::nullopt, nullptr, nullptr, {});
          return bench::timed([&] {
            for (const auto& image : found) writer.add({image.image}, image.related);
            writer.commit();
          });
        });
    // Counted after the clock has stopped. Files joined into pairs share an item, so the count
    // falls below the number of images.
    photos = database.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems"); });
    writerSeconds += seconds;
    state.SetIterationTime(seconds);

    auto barePath = scratch.path / "bare.peloradb";
    freshProject(barePath);  // closed again before the bare connection opens it
    bareSeconds += bareInserts(barePath, corpus);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["photos"] = static_cast<double>(photos);
  state.counters["writer_s"] = writerSeconds / runs;
  state.counters["bare_s"] = bareSeconds / runs;
  state.counters["ratio_to_bare"] = writerSeconds / bareSeconds;
}
BENCHMARK(PhotoWriterAddsAndCommits)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
