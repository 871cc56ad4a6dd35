// What the Starred, Rejected, Last Added and metadata sections' fetches cost
// when their observations re-run them after a rating write, on 50,000 photos
// with facts (40 cameras, 30 lenses, 900 capture days). Each is timed against
// a bare `SELECT rating, count(*) FROM projectItems GROUP BY rating`, stepped
// on the same connection in the same run; the ratio (fetch over bare) is
// printed beside both times.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Database/Connection.h"
#include "SidebarFeature/LastImportFeature.h"
#include "SidebarFeature/MetadataFeature.h"
#include "SidebarFeature/RejectedFeature.h"
#include "SidebarFeature/StarredFeature.h"
#include "SidebarSectionsFixture/SidebarSectionsFacts.h"
#include "SidebarSectionsFixture/SidebarSectionsFixture.h"
#include "BenchSupport/Timing.h"

namespace {

using namespace pelora;

using bench::timed;

Connection& ratingProject() {
  static const auto connection = [] {
    auto c = testing::makeSidebarSectionsProject();
    c->inTransaction(TransactionKind::immediate, [](Connection& t) { testing::seedSidebarSectionsFacts(t); });
    return c;
  }();
  return *connection;
}

std::int64_t bareRatingCounts(Connection& c) {
  std::int64_t total = 0;
  c.forEachRow("SELECT rating, count(*) FROM projectItems GROUP BY rating",
               [&](RowReader& row) { total += std::get<1>(row.read<std::int64_t, std::int64_t>()); });
  return total;
}

template <class Request>
void fetchAfterRatingWrite(benchmark::State& state, const Request& request) {
  const testing::SidebarSectionsShape shape;
  auto& c = ratingProject();
  double fetch = 0, bare = 0;
  std::int64_t photo = 1;
  for (auto _ : state) {
    // A rating write is what makes the observations re-run their fetches.
    photo = photo % shape.photos + 1;
    c.execute("UPDATE projectItems SET rating = (rating + 1) % 6 WHERE id = ? AND rating >= 0", photo);
    const double seconds = timed([&] { benchmark::DoNotOptimize(request.fetch(c)); });
    fetch += seconds;
    bare += timed([&] { benchmark::DoNotOptimize(bareRatingCounts(c)); });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["fetch_ms"] = 1000 * fetch / iterations;
  state.counters["bare_ms"] = 1000 * bare / iterations;
  state.counters["ratio_to_bare"] = fetch / bare;
}

void StarredCountsAfterRatingWrite(benchmark::State& state) {
  if (StarredFeature::Counts{1}.fetch(ratingProject()).starred == 0) {
    state.SkipWithError("the fixture has no starred photo");
    return;
  }
  fetchAfterRatingWrite(state, StarredFeature::Counts{1});
}
void RejectedCountAfterRatingWrite(benchmark::State& state) {
  fetchAfterRatingWrite(state, RejectedFeature::Counts{1});
}
void LastAddedCountAfterRatingWrite(benchmark::State& state) {
  if (!LastImportFeature::Counts{1}.fetch(ratingProject())) {
    state.SkipWithError("the fixture has no import");
    return;
  }
  fetchAfterRatingWrite(state, LastImportFeature::Counts{1});
}
void FacetsAfterRatingWrite(benchmark::State& state) {
  const auto facets = MetadataFacetsRequest{1}.fetch(ratingProject());
  if (facets.cameras.size() != 40 || facets.lenses.size() != 30 || facets.captureDays.size() != 900) {
    state.SkipWithError("the fixture's facts are not all counted");
    return;
  }
  fetchAfterRatingWrite(state, MetadataFacetsRequest{1});
}

BENCHMARK(StarredCountsAfterRatingWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK(RejectedCountAfterRatingWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK(LastAddedCountAfterRatingWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(FacetsAfterRatingWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
