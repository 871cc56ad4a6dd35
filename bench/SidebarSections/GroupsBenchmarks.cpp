// What the Groups section's rows query costs when its observation re-runs it
// after a rating write, on 50,000 photos in 500 groups (two memberships
// each, 5 % rejected). Timed against a bare `SELECT count(*)` over every
// membership, stepped on the same connection in the same run; the ratio
// (rows query over bare count) is printed beside both times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Database/Connection.h"
#include "SidebarFeature/GroupsFeature.h"
#include "SidebarSectionsFixture/SidebarSectionsFixture.h"
#include "BenchSupport/Timing.h"

namespace {

using namespace pelora;

using bench::timed;

Connection& groupsProject() {
  static const auto connection = testing::makeSidebarSectionsProject();
  return *connection;
}

void GroupRowsAfterRatingWrite(benchmark::State& state) {
  const testing::SidebarSectionsShape shape;
  auto& c = groupsProject();
  const auto first = fetchGroupRows(c, 1);
  if (static_cast<std::int64_t>(first.size()) != shape.groups) {
    state.SkipWithError("the fixture's groups are not all in the rows");
    return;
  }
  double rows = 0, bare = 0;
  std::int64_t photo = 1;
  for (auto _ : state) {
    // A rating write is what makes the observation re-run the query.
    photo = photo % shape.photos + 1;
    c.execute("UPDATE projectItems SET rating = (rating + 1) % 6 WHERE id = ? AND rating >= 0", photo);
    const double seconds = timed([&] { benchmark::DoNotOptimize(fetchGroupRows(c, 1)); });
    rows += seconds;
    bare += timed([&] { benchmark::DoNotOptimize(c.fetchOne<std::int64_t>("SELECT count(*) FROM projectGroupsItems")); });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["rows_ms"] = 1000 * rows / iterations;
  state.counters["bare_count_ms"] = 1000 * bare / iterations;
  state.counters["ratio_to_bare"] = rows / bare;
}
BENCHMARK(GroupRowsAfterRatingWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
