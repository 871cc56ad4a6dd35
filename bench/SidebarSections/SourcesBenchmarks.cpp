// What the Lightroom Classic and Apple Photos trees cost to fetch on 50,000
// photos from 20 catalogs of 200 collections each, half of them library
// assets in 500 albums and folders. Each fetch is timed against a bare
// `SELECT count(*) FROM lrcatCollectionItems` stepped on the same connection
// in the same run; the ratio (tree fetch over bare count) is printed beside
// both times.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Database/Connection.h"
#include "SidebarFeature/LightroomFeature.h"
#include "SidebarFeature/PhotosLibraryFeature.h"
#include "SidebarSectionsFixture/SidebarSectionsFixture.h"
#include "SidebarSectionsFixture/SidebarSectionsSources.h"
#include "BenchSupport/Timing.h"

namespace {

using namespace pelora;

using bench::timed;

Connection& sourcesProject() {
  static const auto connection = [] {
    const testing::SidebarSectionsShape shape;
    auto c = testing::makeSidebarSectionsProject(shape);
    c->inTransaction(TransactionKind::immediate, [&](Connection& t) {
      testing::seedSidebarSectionsCatalogs(t, shape.photos);
      testing::seedSidebarSectionsAlbums(t, shape.photos);
    });
    return c;
  }();
  return *connection;
}

template <class Fetch>
void againstBareCount(benchmark::State& state, Fetch fetch) {
  auto& c = sourcesProject();
  double tree = 0, bare = 0;
  for (auto _ : state) {
    const double seconds = timed([&] { benchmark::DoNotOptimize(fetch(c)); });
    tree += seconds;
    bare += timed(
        [&] { benchmark::DoNotOptimize(c.fetchOne<std::int64_t>("SELECT count(*) FROM lrcatCollectionItems")); });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["tree_ms"] = 1000 * tree / iterations;
  state.counters["bare_count_ms"] = 1000 * bare / iterations;
  state.counters["ratio_to_bare"] = tree / bare;
}

void LightroomCatalogTreesFetch(benchmark::State& state) {
  const LightroomCatalogTreesRequest request{1};
  const auto first = request.fetch(sourcesProject());
  if (first.size() != 20 || first[0].nodes.size() != 20) {
    state.SkipWithError("the fixture's catalogs are not all in the trees");
    return;
  }
  againstBareCount(state, [&](Connection& c) { return request.fetch(c); });
}
BENCHMARK(LightroomCatalogTreesFetch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void PhotosCollectionTreeFetch(benchmark::State& state) {
  const PhotosCollectionTreeRequest request{1};
  const auto first = request.fetch(sourcesProject());
  if (!first || first->nodes.size() != 50 || first->count == 0) {
    state.SkipWithError("the fixture's albums are not all in the tree");
    return;
  }
  againstBareCount(state, [&](Connection& c) { return request.fetch(c); });
}
BENCHMARK(PhotosCollectionTreeFetch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
