// What the filter bar's two reads cost over 50,000 photos in groups: the
// facet values every chip observes (five value lists of the whole project)
// and the counts a chip's popover reads when it opens (five grouped counts,
// each without its own facet's selection, here with a camera and a lens
// selected and a rating filter). Each is printed with its ratio to stepping
// `SELECT id FROM projectItems ORDER BY id` on the same connection in the
// same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Database/Connection.h"
#include "FiltersFeature/FilterValues.h"
#include "ProjectModel/Browsing/FilterValueCounts.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/Project.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

constexpr std::int64_t photos = 50000;
constexpr std::int64_t groups = 40;

template <class F>
double timed(F&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void stepAnchor(Connection& c) {
  auto prepared = c.cachedStatement("SELECT id FROM projectItems ORDER BY id");
  while (prepared->step()) {
  }
}

// Photos of 12 cameras, 30 lenses, 400 days and 3 file types; each in one
// of 40 groups, every tenth in a second one.
std::unique_ptr<Connection> makeProject() {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute(R"(INSERT INTO projects (id, name, cameraFilter, lensFilter, ratingFilter)
                VALUES (1, 'Bench', '[{"make":"Make 3","model":"Model 3"}]', '["Lens 7 mm"]', '{"atLeast":{"_0":2}}'))");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  const char* types[] = {"public.jpeg", "com.adobe.raw-image", "public.heic"};
  c->inTransaction(TransactionKind::immediate, [&](Connection& t) {
    for (std::int64_t g = 0; g < groups; ++g)
      t.execute("INSERT INTO projectGroups (projectId, name, position) VALUES (1, ?, ?)", "Group " + std::to_string(g),
                g);
    for (std::int64_t i = 0; i < photos; ++i) {
      const std::int64_t camera = i % 12;
      const std::string metadata = R"({"imageMetadata":{"cameraMake":"Make )" + std::to_string(camera) +
                                   R"(","cameraModel":"Model )" + std::to_string(camera) + R"(","lensModel":"Lens )" +
                                   std::to_string(i % 30) + R"( mm"}})";
      const std::int64_t day = (i * 7919) % 400;
      char date[32];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d 10:00:00.000", static_cast<int>(2023 + day / 336),
                    static_cast<int>(1 + (day / 28) % 12), static_cast<int>(1 + day % 28));
      t.execute("INSERT INTO importItems (importBatchId, contentType, extractedMetadata, originalDateTime) "
                "VALUES (1, ?, ?, ?)",
                std::string(types[i % 3]), metadata, std::string(date));
      const auto item = t.lastInsertedRowID();
      t.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", i % 6);
      const auto photo = t.lastInsertedRowID();
      t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
      t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
      t.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)", 1 + i % groups, photo);
      if (i % 10 == 0)
        t.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)",
                  1 + (i + 1) % groups, photo);
    }
  });
  return c;
}

template <class Body>
void measure(benchmark::State& state, Connection& c, Body&& body) {
  double work = 0, anchor = 0;
  for (auto _ : state) {
    const double seconds = timed(body);
    work += seconds;
    anchor += timed([&] { stepAnchor(c); });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["ms"] = 1000 * work / iterations;
  state.counters["anchor_ms"] = 1000 * anchor / iterations;
  state.counters["ratio_to_anchor"] = work / anchor;
}

void FacetValuesOfFiftyThousandPhotos(benchmark::State& state) {
  auto c = makeProject();
  const FilterValuesRequest request{1};
  const FilterValues values = request.fetch(*c);
  if (values.cameras.size() != 12 || values.lenses.size() != 30 || values.groups.size() != groups) {
    state.SkipWithError("the fixture does not hold the expected facet values");
    return;
  }
  measure(state, *c, [&] { benchmark::DoNotOptimize(request.fetch(*c)); });
}
BENCHMARK(FacetValuesOfFiftyThousandPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void PopoverCountsOfFiftyThousandPhotos(benchmark::State& state) {
  auto c = makeProject();
  // As the popover reads them: the stored settings, then the five counts.
  auto counts = [&] {
    const NavConfig config = NavConfig::projectQuery().fetchOne(*c).value_or(NavConfig());
    return fetchFilterCounts(ProjectFilterQuery::fromNavConfig(config, 1), *c);
  };
  if (counts().lenses.size() < 2) {
    state.SkipWithError("the lens counts should ignore the lens selection");
    return;
  }
  measure(state, *c, [&] { benchmark::DoNotOptimize(counts()); });
}
BENCHMARK(PopoverCountsOfFiftyThousandPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
