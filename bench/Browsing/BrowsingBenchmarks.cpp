// The photo-list statements of a project window over 50,000 generated photos
// with facts, ratings, folders and group memberships. Each benchmark reports
// its time per run and, as "ratioToAnchor", its time divided by the time of
// the plainest list of the same photos (SELECT id FROM projectItems ORDER BY
// id) measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "DatabaseTables/SQLFragment.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

constexpr int kPhotos = 50000;

// Photos spread over two years, five makes of three models, four lenses,
// seven ratings, ten folders and 20 groups (most photos in one, some in two).
std::unique_ptr<Connection> makeProject() {
  // Held in memory, so no disk access gets into the timings.
  auto connection = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*connection);
  connection->inTransaction(TransactionKind::immediate, [](Connection& c) {
    testing::createProjectFixtureSchema(c);
    // With the triggers in place before the inserts, whatever they maintain is filled in for the
    // generated rows too.
    testing::createProjectFixtureTriggers(c);
    // Photo 61 is Make1, Model1 and Lens1, in folder 2 and group 2, with rating 61 % 7 - 1 = 4.
    // Photo 50 has no date, like each fiftieth. Steps of 1261 seconds spread 50,000 photos over
    // about 730 days. The second group lies 7 further on, modulo 20, so it can't repeat the first.
    // Items and images refer to each other, so `primaryImageId` is set once both exist. ANALYZE
    // comes last, so that the query planner's statistics describe the full tables.
    c.executeScript(R"sql(
      INSERT INTO projects (id, name) VALUES (1, 'Bench');
      INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'completed', '{"files":{}}');
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
        INSERT INTO importFolders (id, projectId, rootUrl) SELECT i, 1, 'file:///photos/f' || i || '/' FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
        INSERT INTO projectGroups (id, projectId, name) SELECT i, 1, 'Group ' || i FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
        INSERT INTO importItems (id, importBatchId, contentType, extractedMetadata, originalDateTime,
                                 originalFileName, importFolderId, relativeUrl)
        SELECT i, 1, CASE i % 3 WHEN 0 THEN 'public.jpeg' ELSE 'com.adobe.raw-image' END,
               json_object('imageMetadata', json_object('cameraMake', 'Make' || (i % 5),
                           'cameraModel', 'Model' || (i % 3), 'lensModel', 'Lens' || (i % 4))),
               CASE WHEN i % 50 = 0 THEN NULL
                    ELSE strftime('%Y-%m-%d %H:%M:%S.000', 1640995200 + i * 1261, 'unixepoch') END,
               'IMG_' || i || '.CR3', 1 + i % 10, 'day' || (i % 30) || '/IMG_' || i || '.CR3'
        FROM n;
      INSERT INTO projectItems (id, projectId, rating) SELECT id, 1, (id % 7) - 1 FROM importItems;
      INSERT INTO projectImages (id, importItemId, projectItemId) SELECT id, id, id FROM importItems;
      UPDATE projectItems SET primaryImageId = id;
      INSERT INTO projectGroupsItems (projectGroupId, projectItemId) SELECT 1 + id % 20, id FROM projectItems;
      INSERT INTO projectGroupsItems (projectGroupId, projectItemId)
        SELECT 1 + (id + 7) % 20, id FROM projectItems WHERE id % 4 = 0;
      ANALYZE;
    )sql");
  });
  return connection;
}

// Generated on the first call and shared by all the benchmarks, which just read from it.
Connection& project() {
  static auto connection = makeProject();
  return *connection;
}

// Times the statement together with stepping through all its rows. The callback is empty, so
// reading column values is not included. The first call to `project()` would add the generation of
// the data, so callers must have made it before.
double secondsOf(const SQLFragment& statement) {
  auto start = std::chrono::steady_clock::now();
  forEachRow(project(), statement, [](RowReader&) {});
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(benchmark::State& state, const SQLFragment& statement) {
  const SQLFragment anchor("SELECT id FROM projectItems ORDER BY id");
  project();  // generated once, outside any measurement
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    double seconds = secondsOf(statement);
    // The time reported is the statement's alone. The anchor below does not enter it.
    state.SetIterationTime(seconds);
    measured += seconds;
    state.PauseTiming();
    // Run once per iteration, right after the statement, so both meet similar conditions on the
    // machine.
    anchored += secondsOf(anchor);
    state.ResumeTiming();
  }
  // Both sums cover the same number of runs, so their quotient is also that of the averages. With
  // 3 iterations of 12 ms against 4 ms it is 36 / 12 = 3.
  state.counters["ratioToAnchor"] = measured / anchored;
}

ProjectFilterQuery filteredAllPhotos() {
  ProjectFilterQuery query;
  query.projectId = 1;
  // Ratings run from -1 to 5, so this leaves the photos whose id % 7 is 3 to 6, four in seven.
  query.filter.rating = RatingFilter::atLeast(Rating::two);
  // A photo has one make and one model, so the entries are alternatives. The one without a model
  // takes in all three models of Make2. Photo 61 passes on rating, camera and group.
  query.filter.cameras = {{"Make1", "Model1"}, {"Make2", std::nullopt}, {"Make3", "Model0"}};
  query.filter.groups = {2, 5, 9};
  query.sortOrder = WorkingSetSort::originalDateTime;
  return query;
}

ProjectFilterQuery folderItem() {
  ProjectFilterQuery query;
  query.projectId = 1;
  // Must be spelled exactly as in the generated folders, with the final slash. Folder 3 holds the
  // photos whose id % 10 is 2, 5,000 in all.
  query.sidebarItemId = SidebarItemID::folder(*RootURL::fromRawValue("file:///photos/f3/"));
  // Seven ratings over 5,000 photos give the sort long runs of equal values.
  query.sortOrder = WorkingSetSort::rating;
  return query;
}

// The query is built once, as the argument, so composing it is not part of the time.
void SortedIds_AllPhotosFiltered(benchmark::State& state) { measure(state, filteredAllPhotos().sortedIdsQuery()); }
void FilteredCount_AllPhotosFiltered(benchmark::State& state) {
  measure(state, filteredAllPhotos().filteredCountQuery());
}
void SortedIds_Folder(benchmark::State& state) { measure(state, folderItem().sortedIdsQuery()); }
void FilteredCount_Folder(benchmark::State& state) { measure(state, folderItem().filteredCountQuery()); }
// Has only the project set, so it covers all the photos. Of these lists it is the nearest to the
// anchor.
void SortedIds_AllPhotosUnfiltered(benchmark::State& state) {
  ProjectFilterQuery query;
  query.projectId = 1;
  measure(state, query.sortedIdsQuery());
}

// UseManualTime is needed wherever `measure` is used. Without it the library would report its own
// clock and not the times passed to `SetIterationTime`.
BENCHMARK(SortedIds_AllPhotosFiltered)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FilteredCount_AllPhotosFiltered)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SortedIds_Folder)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FilteredCount_Folder)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SortedIds_AllPhotosUnfiltered)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
