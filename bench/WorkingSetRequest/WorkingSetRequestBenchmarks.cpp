// What the grid's working-set request costs: its fetch over 50,000 photos of
// the Starred item (grouped by rating, so ratings are read too), against its
// three statements (ids with ratings, sorted ids, unfiltered count) stepped
// bare on the same connection in the same run, without building a value.
// Prints both times and their ratio (fetch over bare statements).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "ProjectFeature/Primary/WorkingSetRequest.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

constexpr std::int64_t photos = 50000;

template <class F>
double timed(F&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void stepBare(Connection& c, const SQLFragment& statement) {
  auto prepared = c.cachedStatement(statement.text);
  prepared->bindArguments(statement.arguments);
  while (prepared->step()) {
  }
}

void FetchFiftyThousandStarredPhotos(benchmark::State& state) {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name, sidebarItemId) VALUES (1, 'Bench', '{\"starred\":{}}')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  c->inTransaction(TransactionKind::immediate, [&](Connection& t) {
    for (std::int64_t i = 0; i < photos; ++i) {
      t.execute("INSERT INTO importItems (importBatchId, contentType, originalDateTime) VALUES (1, 'public.jpeg', ?)",
                "2024-01-01 00:00:" + std::to_string(100000 + (i * 7919) % photos));
      const auto item = t.lastInsertedRowID();
      t.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", 1 + i % 5);
      const auto photo = t.lastInsertedRowID();
      t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
      t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
    }
  });
  const WorkingSetRequest request{.projectId = 1};
  const ProjectFilterQuery query = *request.fetch(*c).query;
  if (!query.grouping || request.fetch(*c).filteredIds->size() != photos) {
    state.SkipWithError("the fixture does not show every photo grouped by rating");
    return;
  }

  double fetch = 0, bare = 0;
  for (auto _ : state) {
    const double seconds = timed([&] { benchmark::DoNotOptimize(request.fetch(*c)); });
    fetch += seconds;
    bare += timed([&] {
      stepBare(*c, query.idsAndRatingsQuery());
      stepBare(*c, query.sortedIdsQuery());
      stepBare(*c, query.unfilteredCountQuery());
    });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["fetch_ms"] = 1000 * fetch / iterations;
  state.counters["bare_statements_ms"] = 1000 * bare / iterations;
  state.counters["ratio_to_bare"] = fetch / bare;
}
BENCHMARK(FetchFiftyThousandStarredPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
