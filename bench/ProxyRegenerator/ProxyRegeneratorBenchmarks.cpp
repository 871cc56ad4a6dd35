// What paging, decoding and the bounded task group cost a proxy regeneration
// run over 10,000 processed photos with a render service that answers at
// once, against one bare SELECT of the same joined rows and columns (no
// paging, no decoding) in the same run. Prints both times and their ratio
// (run over bare select).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <tuple>

#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "ProjectFeature/Internal/ProxyRegenerator.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

constexpr std::int64_t photos = 10000;

void fill(Connection& t) {
  const std::string document = encodeJSON(PipelineDocument::sample(PipelineDescriptor::libRAW2499()));
  const std::string metadata = encodeJSON(ImageRenderingMetadata{});
  t.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  t.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  t.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/Shoot/')");
  const auto folder = t.lastInsertedRowID();
  for (std::int64_t i = 0; i < photos; ++i) {
    t.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status, "
              "pipelineDocument, pipelineImageMetadata) VALUES (1, ?, ?, 'com.canon.cr3-raw-image', 'processed', ?, ?)",
              folder, "IMG_" + std::to_string(i) + ".CR3", document, metadata);
    const auto item = t.lastInsertedRowID();
    t.execute("INSERT INTO projectItems (projectId) VALUES (1)");
    const auto photo = t.lastInsertedRowID();
    t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
    t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
  }
}

template <class F>
double timed(F&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RegenerateTenThousandProcessedPhotos(benchmark::State& state) {
  Database database = testing::openProjectFixtureDatabase();
  database.write([](Connection& t) { fill(t); });
  PhotoRenderingClient renderer;
  renderer.generateNativeDomainDiskProxies = [](const GenerateNativeDomainDiskProxiesRequest& request) {
    benchmark::DoNotOptimize(&request);
  };
  const ProxyRegenerator regenerator(database, renderer, 50);

  using Row = std::tuple<std::int64_t, std::optional<std::string>, std::optional<std::int64_t>,
                         std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                         std::string, std::optional<std::string>, std::optional<std::string>,
                         std::optional<std::string>, std::optional<std::string>>;
  const SQLFragment bareSelect(
      "SELECT projectItems.id, importFolders.rootUrl, importItems.importFolderId, importItems.relativeUrl, "
      "importItems.assetLocalIdentifier, importItems.assetCloudIdentifier, importItems.contentType, "
      "importItems.pipelineDocument, importItems.pipelineImageMetadata, importItems.availableColorMatrices, "
      "importItems.lensCorrectionsSupport "
      "FROM projectItems "
      "JOIN projectImages ON projectImages.id = projectItems.primaryImageId "
      "JOIN importItems ON importItems.id = projectImages.importItemId "
      "LEFT JOIN importFolders ON importFolders.id = importItems.importFolderId "
      "WHERE projectItems.projectId = 1 AND importItems.status = 'processed' ORDER BY projectItems.id");

  double runSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    const double seconds = timed([&] { regenerator.run(1); });
    runSeconds += seconds;
    bareSeconds += timed([&] {
      auto rows = database.read([&](Connection& c) { return fetchAll<Row>(c, bareSelect); });
      benchmark::DoNotOptimize(rows);
    });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["run_ms"] = 1000 * runSeconds / iterations;
  state.counters["bare_select_ms"] = 1000 * bareSeconds / iterations;
  state.counters["ratio_to_bare_select"] = runSeconds / bareSeconds;
}
BENCHMARK(RegenerateTenThousandProcessedPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
