// What rebuilding the working set costs: 50,000 photos grouped by rating with
// 1,000 of them selected, populated from the filter query (snapshot, fill,
// group keys, context, restore), and from the ids that query gave (as the
// window rebuilds, from the value it observed), against a bare INSERT ...
// SELECT of the same id statement into a plain table, measured in the same
// run. Prints the times and their ratios to the bare insert.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Database/Connection.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

constexpr std::int64_t photos = 50000;
constexpr std::int64_t selected = 1000;

template <class F>
double timed(Connection& c, F&& body) {
  c.beginTransaction(TransactionKind::immediate);
  auto start = std::chrono::steady_clock::now();
  body();
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.commit();
  return seconds;
}

void PopulateFiftyThousandPhotosGroupedByRating(benchmark::State& state) {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  c->inTransaction(TransactionKind::immediate, [&](Connection& t) {
    for (std::int64_t i = 0; i < photos; ++i) {
      t.execute("INSERT INTO importItems (importBatchId, contentType, originalDateTime) VALUES (1, 'public.jpeg', ?)",
                "2024-01-01 00:00:" + std::to_string(100000 + (i * 7919) % photos));
      const auto item = t.lastInsertedRowID();
      t.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", i % 6);
      const auto photo = t.lastInsertedRowID();
      t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
      t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
    }
  });
  const ProjectFilterQuery query{.projectId = 1, .grouping = WorkingSetGrouping::byRating};
  WorkingSetItem::populate(*c, query);
  c->execute("INSERT INTO itemSelection (projectItemId, position) SELECT projectItemId, position FROM itemSet "
             "WHERE position % 50 = 0 LIMIT ?",
             selected);
  const SQLFragment statement = query.sortedIdsQuery();
  c->execute("CREATE TABLE plainSet (projectItemId INTEGER NOT NULL PRIMARY KEY, position INTEGER NOT NULL)");

  const WorkingSetIds ids = c->fetchAll<std::int64_t>("SELECT projectItemId FROM itemSet ORDER BY position");
  double population = 0, fromIds = 0, bare = 0;
  for (auto _ : state) {
    const double seconds = timed(*c, [&] { WorkingSetItem::populate(*c, query); });
    population += seconds;
    fromIds += timed(*c, [&] { WorkingSetItem::populate(*c, query, ids); });
    bare += timed(*c, [&] {
      c->execute("DELETE FROM plainSet");
      c->execute("INSERT INTO plainSet (projectItemId, position) SELECT id, ROW_NUMBER() OVER () - 1 FROM (" +
                     statement.text + ")",
                 statement.arguments);
    });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["population_ms"] = 1000 * population / iterations;
  state.counters["bare_insert_ms"] = 1000 * bare / iterations;
  state.counters["ratio_to_bare"] = population / bare;
  state.counters["ids_population_ms"] = 1000 * fromIds / iterations;
  state.counters["ids_ratio_to_bare"] = fromIds / bare;
}
BENCHMARK(PopulateFiftyThousandPhotosGroupedByRating)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
