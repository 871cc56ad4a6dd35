// Fetching the resolved photos of 1,000 photos, each with a current edit of
// every component and a project look (plus two comparison edits per photo
// that the statement must skip). Reports its time per run and, as
// "ratioToAnchor", that time divided by the time of a plain select of the
// same joined rows and raw columns, without the decoding functions and
// without reading records, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "DatabaseTables/SQLFragment.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

// The recursive query in makeProject repeats this number as its literal 1000. Raise only this one
// and the edits name image ids the script never inserted; raise only the literal and the count
// check in ResolvedPhotos_FetchAll fails.
constexpr int kPhotos = 1000;
constexpr int kLooks = 10;

// The index picks the look and decides whether the edit has its own formation; image only names
// the owner. Index 7 gives look 8 with a formation, index 10 gives look 1 with empty formation
// fields.
ProjectEdit::Draft sampleEdit(std::int64_t image, int index) {
  InputComponent input{PipelineInputType::usingLibRAW()};
  FormationComponent formation;
  formation.formationType = PipelineFormationType::usingLUT();
  GeometryComponent geometry;
  geometry.crop.settings.value.scaleAfterFit = 0.8;
  geometry.orientation.settings.value = CropOrientation(CropOrientation::right);
  return ProjectEdit::Draft{
      .projectImageId = image,
      .status = AdjustmentVersionStatus::current,
      .lookId = 1 + index % kLooks,
      .balanceComponentFields = balanceComponentFields(BalanceContext::libRAW(5500, 10)),
      // Half the photos carry a formation of their own.
      .formationComponentFields = index % 2 ? formationComponentFields(formation) : FormationComponentFields{},
      .geometryComponentFields = geometryComponentFields(geometry),
      .inputComponentFields = inputComponentFields(input),
      .intermediateComponentFields = intermediateComponentFields(IntermediateComponent{}),
  };
}

std::unique_ptr<Connection> makeProject() {
  auto connection = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*connection);
  // One transaction spans the script and the 3,000 edit inserts, so SQLite commits once instead of
  // after each statement.
  connection->inTransaction(TransactionKind::immediate, [](Connection& c) {
    // Items and images point at each other, so primaryImageId is filled by a last UPDATE. Photo i
    // has id i as import item, project item and image, which the edit loop relies on. Odd ids fall
    // into the offline folder 2, and every tenth photo is marked missing.
    c.executeScript(R"sql(
      INSERT INTO projects (id, name) VALUES (1, 'Bench');
      INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'completed', '{"files":{}}');
      INSERT INTO importFolders (id, projectId, rootUrl) VALUES (1, 1, 'file:///photos/a/'), (2, 1, 'file:///photos/b/');
      INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (2, 'Archive');
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
        INSERT INTO importItems (id, importBatchId, status, contentType, originalFileName, importFolderId, relativeUrl,
                                 pipelineDocument)
        SELECT i, 1, 'processed', 'com.adobe.raw-image', 'IMG_' || i || '.CR3', 1 + i % 2, 'IMG_' || i || '.CR3',
               '{"current":{"openDomain":{"input":"usingLibRAW","formation":"using2499"}},'
               || '"options":[{"orientedNativeSize":{"width":6000,"height":4000},'
               || '"pipelineInput":{"openDomain":"usingLibRAW"}}]}'
        FROM n;
      INSERT INTO missingImportItems (importItemId) SELECT id FROM importItems WHERE id % 10 = 0;
      INSERT INTO projectItems (id, projectId) SELECT id, 1 FROM importItems;
      INSERT INTO projectImages (id, importItemId, projectItemId) SELECT id, id, id FROM importItems;
      UPDATE projectItems SET primaryImageId = id;
    )sql");
    ResolvedLook look;
    look.formationType = PipelineFormationType::using2499();
    // sampleEdit expects look ids 1 to 10, which the empty table hands out in this order, so the
    // looks go in before the edits.
    for (int i = 0; i < kLooks; ++i)
      insert(c, ProjectLook::Draft{.projectId = 1, .name = "Look " + std::to_string(i), .position = double(i),
                                   .lookComponentFields = lookComponentFields(look)});
    for (int i = 1; i <= kPhotos; ++i) {
      insert(c, sampleEdit(i, i));
      for (int k = 0; k < 2; ++k) {
        // Photo 4 has look 5 in its current edit, and looks 5 and 6 in its comparisons. A join
        // that ignored the status would return three rows per photo.
        auto compare = sampleEdit(i, i + k);
        compare.status = AdjustmentVersionStatus::compare;
        insert(c, compare);
      }
    }
    // Gathers the query planner's statistics, so it has to follow the inserts.
    c.execute("ANALYZE");
  });
  return connection;
}

Connection& project() {
  // Built on the first call and kept until the process ends, so both benchmarks and the anchor
  // read the same in-memory database.
  static auto connection = makeProject();
  return *connection;
}

const SQLQuery& everyItem() {
  static const SQLQuery query = SQLQuery::from("projectItems");
  return query;
}

// The same joins and rows, every column as stored.
SQLFragment plainJoinedSelect() {
  // The status test sits in the ON clause, so a photo without a current edit would still give a
  // row, with nulls; in a WHERE clause it would drop the photo.
  return SQLFragment(
      "SELECT projectItems.*, importItems.*, missingImportItems.*, importFolders.*, offlineImportFolders.*, "
      "projectEdits.*, projectLooks.* FROM projectItems "
      "JOIN projectImages ON projectItems.primaryImageId = projectImages.id "
      "JOIN importItems ON projectImages.importItemId = importItems.id "
      "LEFT JOIN missingImportItems ON missingImportItems.importItemId = importItems.id "
      "LEFT JOIN importFolders ON importItems.importFolderId = importFolders.id "
      "LEFT JOIN offlineImportFolders ON importItems.importFolderId = offlineImportFolders.importFolderId "
      "LEFT JOIN projectEdits ON projectEdits.projectImageId = projectImages.id AND projectEdits.status = 'current' "
      "LEFT JOIN projectLooks ON projectEdits.lookId = projectLooks.id");
}

double secondsOfPlainSelect() {
  const SQLFragment statement = plainJoinedSelect();
  // The clock starts after the statement text is built, and the callback only counts, so no column
  // is read into a value here.
  auto start = std::chrono::steady_clock::now();
  std::size_t rows = 0;
  forEachRow(project(), statement, [&](RowReader&) { ++rows; });
  benchmark::DoNotOptimize(rows);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Body>
void measure(benchmark::State& state, Body&& body) {
  project();  // generated once, outside any measurement
  double measured = 0, anchored = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    body(state);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    measured += seconds;
    state.PauseTiming();
    // Runs right after the body in each iteration, so a busy machine slows both sums alike.
    anchored += secondsOfPlainSelect();
    state.ResumeTiming();
  }
  // A ratio of sums over the same iterations: 30 and 34 ms against 10 and 10 ms give 64 / 20 =
  // 3.2.
  state.counters["ratioToAnchor"] = measured / anchored;
}

// Every photo read into a record.
void ResolvedPhotos_FetchAll(benchmark::State& state) {
  measure(state, [](benchmark::State& s) {
    // The query is built inside the timed body here but once beforehand in
    // ResolvedPhotos_StatementOnly, so the gap between the two holds that work as well as the
    // reading of records.
    auto photos = fetchAll<ResolvedPhoto>(project(), ResolvedPhoto::query(everyItem()));
    if (photos.size() != static_cast<std::size_t>(kPhotos)) s.SkipWithError("wrong number of photos");
    benchmark::DoNotOptimize(photos);
  });
}

// The statement alone: its SQL functions run, no record is read.
void ResolvedPhotos_StatementOnly(benchmark::State& state) {
  const SQLFragment statement = ResolvedPhoto::query(everyItem());
  measure(state, [&](benchmark::State&) {
    std::size_t rows = 0;
    forEachRow(project(), statement, [&](RowReader&) { ++rows; });
    benchmark::DoNotOptimize(rows);
  });
}

// UseManualTime makes the library report the seconds given to SetIterationTime instead of its own
// clock.
BENCHMARK(ResolvedPhotos_FetchAll)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ResolvedPhotos_StatementOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
