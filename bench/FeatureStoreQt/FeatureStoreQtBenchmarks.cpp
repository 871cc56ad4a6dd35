// The cost of following a photo grid's worth of rows in a list model: an
// update that changes nothing (the anchor: one pass over the rows), and
// re-sorts (reversed, shuffled) and scattered removals and insertions. Each
// line reports its time as a multiple of the anchor measured in this run
// ("xAnchor"): a linear or n log n diff stays a small constant there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FeatureStoreQt/IdentifiedListModel.h"

namespace pelora {
namespace {

struct Row {
  int id = 0;
  std::string title;
  bool operator==(const Row&) const = default;
};

IdentifiedArray<Row> rowsWithIDs(const std::vector<int>& ids) {
  IdentifiedArray<Row> rows;
  for (int id : ids) rows.append(Row{id, "photo " + std::to_string(id)});
  return rows;
}

std::vector<int> sequence(int count) {
  std::vector<int> ids(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ids[static_cast<std::size_t>(i)] = i;
  return ids;
}

double& anchorSecondsPerUpdate() {
  static double seconds = 0;
  return seconds;
}

// Times `model.setElements(to)` after `model.setElements(from)` (untimed).
void measureUpdate(benchmark::State& state, const IdentifiedArray<Row>& from, const IdentifiedArray<Row>& to,
                   bool anchor) {
  double total = 0;
  std::optional<IdentifiedListModel<Row>> model;
  for (auto _ : state) {
    state.PauseTiming();
    model.emplace([](const Row&, int) { return QVariant(); });
    model->setElements(from);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    model->setElements(to);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  const double perUpdate = total / static_cast<double>(state.iterations());
  if (anchor) anchorSecondsPerUpdate() = perUpdate;
  if (anchorSecondsPerUpdate() > 0) state.counters["xAnchor"] = perUpdate / anchorSecondsPerUpdate();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(to.size()));
}

void BM_ListModelUnchanged(benchmark::State& state) {
  const auto rows = rowsWithIDs(sequence(static_cast<int>(state.range(0))));
  measureUpdate(state, rows, rows, true);
}
BENCHMARK(BM_ListModelUnchanged)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ListModelReversed(benchmark::State& state) {
  auto ids = sequence(static_cast<int>(state.range(0)));
  const auto from = rowsWithIDs(ids);
  std::reverse(ids.begin(), ids.end());
  measureUpdate(state, from, rowsWithIDs(ids), false);
}
BENCHMARK(BM_ListModelReversed)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ListModelShuffled(benchmark::State& state) {
  auto ids = sequence(static_cast<int>(state.range(0)));
  const auto from = rowsWithIDs(ids);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  measureUpdate(state, from, rowsWithIDs(ids), false);
}
BENCHMARK(BM_ListModelShuffled)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every other row removed and a new one put in its place: 50,000 runs of
// removals and as many of insertions.
void BM_ListModelEveryOtherReplaced(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto ids = sequence(count);
  const auto from = rowsWithIDs(ids);
  for (int i = 1; i < count; i += 2) ids[static_cast<std::size_t>(i)] = count + i;
  measureUpdate(state, from, rowsWithIDs(ids), false);
}
BENCHMARK(BM_ListModelEveryOtherReplaced)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
