// What the undo engine adds to a window's Reject: 20,000 selected photos
// rejected (and un-rejected, alternately) as one undoable write with its
// toast, against the same UPDATE on a connection without undo triggers,
// measured in the same run. Prints both times and their ratio (undoable
// over bare).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSupport/Timing.h"
#include "BenchSupport/UndoableProject.h"
#include "Database/Connection.h"
#include "ProjectFeature/PhotoFlows.h"
#include "ProjectModel/Browsing/ProjectItemConditions.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;
using bench::timed;

// The seeding function and the benchmark share this count. The project is filled once, before the
// timing loop, and then each iteration times the undoable flow first and the bare statement
// second, adding each to its own total.
constexpr std::int64_t photos = 20000;

// The photos, all in the working set and all selected.
void fill(Connection& t) {
  t.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  t.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  WorkingSetIds ids;
  for (std::int64_t i = 0; i < photos; ++i) {
    t.execute("INSERT INTO importItems (importBatchId, contentType) VALUES (1, 'public.jpeg')");
    const auto item = t.lastInsertedRowID();
    // Ratings cycle through 0 to 5, so the selection starts with mixed values: 0 and 1 occur 3,334
    // times each, 2 to 5 occur 3,333 times each.
    t.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", i % 6);
    const auto photo = t.lastInsertedRowID();
    t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
    // The photo and its image refer to each other, so the link back has to wait until both rows
    // exist. The last inserted row here is the image; the photo's id was saved before that insert
    // replaced it.
    t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
    ids.push_back(photo);
  }
  WorkingSetItem::populateFromIds(t, ids, WorkingSetContext{});
  WorkingSetSelectedItem::replaceAll(t, ids, ids.front());
}

void RejectTwentyThousandSelectedPhotos(benchmark::State& state) {
  bench::UndoableProject project(fill);
  const Database& database = project.database;
  DependencyValues& values = project.values;
  Connection* bare = project.bare.get();
  // Built once outside the timers, so composing the SQL does not count towards the bare time.
  const SQLFragment update = SQLFragment("UPDATE \"projectItems\" SET ") +
                             projectItemSQL::toggleRejectedInScope(WorkingSetScope::selected) + " WHERE " +
                             SQLFragment(projectItemInWorkingSetScope(WorkingSetScope::selected)) +
                             " RETURNING \"id\", \"rating\"";

  double undoableSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    const double seconds =
        timed([&] { withDependencies(values, [&] { projectFlows::rejectPhotos(database, WorkingSetScope::selected); }); });
    undoableSeconds += seconds;
    bareSeconds += timed([&] {
      bare->inTransaction(TransactionKind::immediate, [&](Connection& t) {
        // Fetching the RETURNING rows makes the bare side also pay for reading back 20,000 ids and
        // ratings.
        auto rows = fetchAll<std::tuple<std::int64_t, std::int64_t>>(t, update);
        benchmark::DoNotOptimize(rows);
      });
    });
    // Only the undoable write becomes the benchmark's reported time; the bare one shows up in the
    // counters alone.
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["undoable_ms"] = 1000 * undoableSeconds / iterations;
  state.counters["bare_update_ms"] = 1000 * bareSeconds / iterations;
  // The iteration count cancels out, so the totals are divided directly.
  state.counters["ratio_to_bare"] = undoableSeconds / bareSeconds;
}
// An even count gives three rejections and three reversals.
BENCHMARK(RejectTwentyThousandSelectedPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

}  // namespace
