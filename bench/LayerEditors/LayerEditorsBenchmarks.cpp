// What a committed balance change costs: 500 commits of a changed exposure
// through the layer editors' reducer (an undo step and one UPDATE of the
// photo's edit row each) on a project database file, against 500 bare
// UPDATEs of the same columns (the balance switch, the seven values and the
// edit version), each its own transaction, on a plain sqlite3 connection to
// a copy of that file, in the same run. Prints both and their ratio
// (goal: at most 4).
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Database/Database.h"
#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
// The undo stack has a member named `emit`, which Qt defines as a macro.
#pragma push_macro("emit")
#undef emit
#include "SQLiteUndo/UndoStack.h"
#pragma pop_macro("emit")
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int commits = 500;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_BalanceCommitsAgainstBareUpdates(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("LayerEditorsBench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "Project.sqlite").string();
  const std::string copy = (folder / "Copy.sqlite").string();

  DependencyValues values = DependencyValues::current();
  values.set<EditVersionGenerator>(EditVersionGenerator::previewValue());
  Database database = appDatabase(path);
  bootstrapDefaultProjectDatabase(values, database);
  auto manager = std::make_shared<UndoManager>();
  installDefaultUndoStack(values, manager);
  std::int64_t editId = 0;
  // The literal ids of 1 rely on the project's tables being empty, as they are in a freshly made
  // folder. Rows go in parents first, and primaryImageId needs its own UPDATE because the item
  // must exist before its image, and the image before the item can point at it.
  database.write([&](Connection& c) {
    c.executeScript(
        "INSERT INTO projects (id, name) VALUES (1, 'Trip');"
        "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}');"
        "INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/');"
        "INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
        "VALUES (1, 1, 'a.dng', 'com.adobe.raw-image');"
        "INSERT INTO projectItems (projectId, rating) VALUES (1, 0);"
        "INSERT INTO projectImages (importItemId, projectItemId) VALUES (1, 1);"
        "UPDATE projectItems SET primaryImageId = 1;"
        "INSERT INTO projectEdits (dataVersion, projectImageId, status) VALUES (4, 1, 'current');");
    // The script ends with the projectEdits insert, so this is that row's id. The photo below and
    // the bare UPDATE's WHERE clause both use it.
    editId = c.lastInsertedRowID();
  });
  // Taken after the seeding and before any commit, so the copy holds the same edit row under the
  // same id and none of the reducer's writes.
  database.backup(copy);

  ResolvedPhoto photo;
  photo.projectItemId = 1;
  photo.projectEditId = editId;
  const BalanceContext context = BalanceContext::libRAW(5000, 0);
  photo.balanceComponent = {context, BalanceValues::defaultValue(context)};

  sqlite3* bare = nullptr;
  if (sqlite3_open(copy.c_str(), &bare) != SQLITE_OK) {
    state.SkipWithError("the copy did not open");
    return;
  }
  sqlite3_stmt* update = nullptr;
  // Prepared once outside the timed loop, so the bare side does not pay for parsing the SQL again
  // on each pass.
  sqlite3_prepare_v2(bare,
                     "UPDATE projectEdits SET balanceEnabled = ?, balanceContrast = ?, balanceExposure = ?, "
                     "balanceHighlights = ?, balanceSaturation = ?, balanceShadows = ?, balanceTemperature = ?, "
                     "balanceTint = ?, editVersion = ? WHERE id = ?",
                     -1, &update, nullptr);

  double reducerSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    withDependencies(values, [&] {
      // The state and the feature are made before the clock is read, and reducerSeconds is set
      // before they are destroyed, so the time covers the commits alone.
      LayerEditorsFeature::State editors(SharedReader<std::optional<ResolvedPhoto>>::constant(photo));
      const LayerEditorsFeature feature;
      const auto start = Clock::now();
      for (int i = 1; i <= commits; ++i) {
        // Each pass starts from what was last committed and changes the exposure alone. The values
        // run 0.001, 0.002 and so on up to 0.5, so no pass repeats the exposure before it.
        CommittedEdits edits = editors.lastCommitted;
        edits.balance->exposure.value = 0.001 * i;
        LayerEditorsFeature::Action action = LayerEditorsFeature::commitIfNeeded{edits, 0};
        benchmark::DoNotOptimize(feature.reduce(editors, action));
      }
      reducerSeconds = secondsSince(start);
    });
    const auto start = Clock::now();
    for (int i = 1; i <= commits; ++i) {
      sqlite3_bind_int(update, 1, 1);
      sqlite3_bind_double(update, 2, 1.0);
      // Position 3 is balanceExposure and takes the same series as the reducer's loop. With the
      // edit version bound at position 9, it makes each UPDATE change the row.
      sqlite3_bind_double(update, 3, 0.001 * i);
      sqlite3_bind_double(update, 4, 0);
      sqlite3_bind_double(update, 5, 1.0);
      sqlite3_bind_double(update, 6, 0);
      sqlite3_bind_double(update, 7, 5000);
      sqlite3_bind_double(update, 8, 0);
      sqlite3_bind_int64(update, 9, i);
      sqlite3_bind_int64(update, 10, editId);
      // An UPDATE returns no rows here, so SQLITE_DONE is its success result. No BEGIN is issued,
      // so the commit happens inside this step. On failure the break leaves just the inner loop,
      // and the cleanup below still runs.
      if (sqlite3_step(update) != SQLITE_DONE) {
        state.SkipWithError(sqlite3_errmsg(bare));
        break;
      }
      // Without the reset, sqlite would refuse the next pass's binds with SQLITE_MISUSE.
      sqlite3_reset(update);
    }
    bareSeconds = secondsSince(start);
  }
  // A reducer that recorded no undo step would do less work and make the ratio look better than it
  // is, so the result counts only if the step is there.
  const bool undoable = manager->canUndo() && manager->undoActionName() == "Adjust Balance";
  sqlite3_finalize(update);
  sqlite3_close(bare);
  fs::remove_all(folder);
  if (!undoable) state.SkipWithError("the commits left no undo step");
  state.counters["reducer_ms"] = reducerSeconds * 1000;
  state.counters["bare_ms"] = bareSeconds * 1000;
  state.counters["ratio"] = bareSeconds > 0 ? reducerSeconds / bareSeconds : 0;
  std::printf("%d commits through the reducer: %.1f ms; %d bare UPDATEs: %.1f ms; ratio %.2f (goal <= 4)\n", commits,
              reducerSeconds * 1000, commits, bareSeconds * 1000, bareSeconds > 0 ? reducerSeconds / bareSeconds : 0);
}
// One iteration already holds 500 commits of each kind, and both totals are assigned rather than
// summed. The library's own time column covers both loops; the counters tell them apart.
BENCHMARK(BM_BalanceCommitsAgainstBareUpdates)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
