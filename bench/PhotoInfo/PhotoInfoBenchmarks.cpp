// What the photo information requests cost over a large selection: the image
// files of 50,000 selected photos (a RAW and its camera JPEG each, the scope
// `selected`), and the metadata detail of one photo among them. Each is
// timed against a bare SELECT of the same joined rows stepped on the same
// connection in the same run, without building values; the ratio
// (request over bare statement) is printed beside both times.
#include <benchmark/benchmark.h>

#include <string>

#include "Coding/Coding.h"
#include "BenchSupport/BareStatements.h"
#include "BenchSupport/Timing.h"
#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "PhotoInfoFeature/PhotoMetadataRequest.h"
#include "PhotoInfoFeature/SourceImages.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;
using bench::stepBare;
using bench::timed;

// Builds one in-memory project on first use and shares it between two benchmarks. Each benchmark
// first runs its request once outside the clock to check that the fixture holds what it looks for;
// then every iteration times the request and, right after it, the bare statement. Only the
// request's seconds become the reported iteration time, while both sums go to `report` for the
// counters. The bare SQL is written out by hand, so a change to a request's joins, columns or
// order has to be repeated there for the ratio to keep its meaning.
constexpr std::int64_t photos = 50000;

// The project: 50,000 photos of two files each (a RAW, then its JPEG, shown
// from the JPEG), each import item with extracted metadata and a pipeline
// document; all of them in the working set and selected.
std::unique_ptr<Connection> makeProject() {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  c->execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Card/')");
  const std::string metadata = encodeColumnJSON(ExtractedMetadataSamples::sampleRAW());
  const std::string document = encodeColumnJSON(PipelineDocument::sampleOpenDomain());
  WorkingSetIds ids;
  // One transaction covers all the inserts, so SQLite commits once instead of after each
  // statement.
  c->inTransaction(TransactionKind::immediate, [&](Connection& t) {
    for (std::int64_t i = 0; i < photos; ++i) {
      // Numbers run from IMG_10000 to IMG_59999, so every stem is distinct and equally long.
      const std::string stem = "2024/Trip/IMG_" + std::to_string(10000 + i);
      t.execute("INSERT INTO projectItems (projectId) VALUES (1)");
      const auto photo = t.lastInsertedRowID();
      ids.push_back(photo);
      for (const auto& [extension, role] : {std::pair{".CR3", "raw"}, std::pair{".JPG", "sooc"}}) {
        t.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, "
                  "extractedMetadata, pipelineDocument) VALUES (1, 1, ?, 'public.jpeg', ?, ?)",
                  stem + extension, metadata, document);
        // The row id read here is that of the importItems row just inserted, so no other insert
        // may come between the two statements.
        t.execute("INSERT INTO projectImages (importItemId, projectItemId, role) VALUES (?, ?, ?)",
                  t.lastInsertedRowID(), photo, std::string(role));
      }
      // The JPEG comes last in the pair list, so the last inserted row is its projectImages row.
      // Swapping the two extensions would make the RAW the primary image.
      t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
    }
    WorkingSetItem::populateFromIds(t, ids, WorkingSetContext{});
    WorkingSetSelectedItem::replaceAll(t, ids, ids.front());
  });
  return c;
}

// The static is built by whichever benchmark calls first, ahead of its timed loop, and lives until
// the process exits.
Connection& project() {
  static const auto connection = makeProject();
  return *connection;
}

// Takes seconds summed over all iterations. In the metadata benchmark one iteration is 100
// fetches, so a `request_ms` of 2 means 0.02 ms per fetch. The ratio needs no such scaling,
// because both sides ran equally often.
void report(benchmark::State& state, double request, double bare) {
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["request_ms"] = 1000 * request / iterations;
  state.counters["bare_select_ms"] = 1000 * bare / iterations;
  state.counters["ratio_to_bare"] = request / bare;
}

void SourceImagesOfFiftyThousandSelectedPhotos(benchmark::State& state) {
  auto& c = project();
  const auto request = SourceImagesRequest::scope(WorkingSetScope::selected);
  if (request.fetch(c).size() != 2 * photos) {
    state.SkipWithError("the fixture does not list two images per selected photo");
    return;
  }
  const std::string bare =
      "SELECT \"projectImages\".\"id\", \"projectImages\".\"projectItemId\", \"projectImages\".\"role\", "
      "\"projectItems\".\"primaryImageId\", \"importItems\".\"relativeUrl\", \"importItems\".\"assetLocalIdentifier\", "
      "\"importItems\".\"originalFileName\" FROM \"projectImages\" "
      "JOIN \"importItems\" ON \"projectImages\".\"importItemId\" = \"importItems\".\"id\" "
      "JOIN \"projectItems\" ON \"projectImages\".\"projectItemId\" = \"projectItems\".\"id\" WHERE " +
      projectImageInWorkingSetScope(WorkingSetScope::selected) + " ORDER BY \"projectImages\".\"id\"";

  double fetch = 0, select = 0;
  for (auto _ : state) {
    // The fetched list is also destroyed inside the lambda, so the request's time includes freeing
    // the values as well as building them.
    const double seconds = timed([&] { benchmark::DoNotOptimize(request.fetch(c)); });
    fetch += seconds;
    select += timed([&] { stepBare(c, bare); });
    state.SetIterationTime(seconds);
  }
  report(state, fetch, select);
}
BENCHMARK(SourceImagesOfFiftyThousandSelectedPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void MetadataOfOnePhotoAmongThem(benchmark::State& state) {
  auto& c = project();
  const std::int64_t photo = photos / 2;
  const auto request = PhotoMetadataRequest::projectItemId(photo);
  if (request.fetch(c).pipelineDocument.isLoading()) {
    state.SkipWithError("the fixture's photo has no metadata row");
    return;
  }
  const std::string bare =
      "SELECT \"projectItems\".\"id\", \"importItems\".\"status\", \"importItems\".\"extractedMetadata\", "
      "\"importItems\".\"pipelineDocument\", \"projectItems\".\"rating\" FROM \"projectItems\" "
      "JOIN \"projectImages\" ON \"projectItems\".\"primaryImageId\" = \"projectImages\".\"id\" "
      "JOIN \"importItems\" ON \"projectImages\".\"importItemId\" = \"importItems\".\"id\" "
      "WHERE \"projectItems\".\"id\" = ?";

  double fetch = 0, select = 0;
  for (auto _ : state) {
    // Timing 100 lookups as one spreads the cost of reading the clock over them; the bare side
    // repeats equally often.
    const double seconds = timed([&] {
      for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(request.fetch(c));
    });
    fetch += seconds;
    select += timed([&] {
      for (int i = 0; i < 100; ++i) stepBare(c, bare, photo);
    });
    state.SetIterationTime(seconds);
  }
  report(state, fetch, select);
}
BENCHMARK(MetadataOfOnePhotoAmongThem)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
