// What a balance key costs over the plain write: 200 "Step Balance" presses
// over 5,000 selected photos through the photo editor panel's reduce (each
// one undo step the undo engine records), against 200 bare UPDATEs of the
// same column on a plain connection of the same schema without undo
// triggers, measured in the same run. Prints both times and their ratio
// (reduce over bare); the goal is at most 4.
#include <benchmark/benchmark.h>

#include "BenchSupport/Timing.h"
#include "BenchSupport/UndoableProject.h"
#include "Database/Connection.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace {

using namespace pelora;
using bench::timed;

constexpr std::int64_t photos = 5000;
constexpr int presses = 200;

// The photos with a current edit each, all in the working set and selected.
void fill(Connection& t) {
  t.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  t.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  t.executeScript("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(photos) +
                  ") INSERT INTO importItems (importBatchId, contentType) SELECT 1, 'public.jpeg' FROM n;"
                  "INSERT INTO projectItems (id, projectId) SELECT id, 1 FROM importItems;"
                  "INSERT INTO projectImages (id, importItemId, projectItemId) SELECT id, id, id FROM importItems;"
                  "UPDATE projectItems SET primaryImageId = id;"
                  "INSERT INTO projectEdits (dataVersion, projectImageId, status, balanceContextType, "
                  "defaultTemperature, defaultTint, balanceEnabled) "
                  "SELECT 4, id, 'current', 'display', 0, 0, 1 FROM projectImages;");
  WorkingSetIds ids;
  for (std::int64_t i = 1; i <= photos; ++i) ids.push_back(i);
  WorkingSetItem::populateFromIds(t, ids, WorkingSetContext{});
  WorkingSetSelectedItem::replaceAll(t, ids, ids.front());
}

void StepBalanceTwoHundredTimesOverFiveThousandSelectedPhotos(benchmark::State& state) {
  bench::UndoableProject project(fill);
  DependencyValues& values = project.values;
  Connection* bare = project.bare.get();

  PhotoEditorPanelFeature::State panel = withDependencies(values, [] { return PhotoEditorPanelFeature::State(); });
  const PhotoEditorPanelFeature feature;
  const BalanceConfigs configs = panel.balanceConfigs.get();
  const SQLFragment condition =
      ProjectEdit::isCurrent() + " AND " + SQLFragment(projectEditInWorkingSetScope(WorkingSetScope::selected));

  double reduceSeconds = 0, bareSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    // Up in one round, down in the next: every press changes every row.
    const BalanceDirection direction = round++ % 2 ? BalanceDirection::down : BalanceDirection::up;
    const double seconds = timed([&] {
      withDependencies(values, [&] {
        for (int i = 0; i < presses; ++i)
          feature.reduce(panel, PhotoEditorPanelFeature::stepBalanceCommand{BalanceID::exposure, direction,
                                                                            BalanceModifier::small});
      });
    });
    reduceSeconds += seconds;
    bareSeconds += timed([&] {
      for (int i = 0; i < presses; ++i)
        bare->inTransaction(TransactionKind::immediate, [&](Connection& t) {
          execute(t, updateStatement<ProjectEdit>(ProjectEdit::Updates::stepBalance(BalanceID::exposure, configs,
                                                                                    direction, BalanceModifier::small),
                                                  condition));
        });
    });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["reduce_ms"] = 1000 * reduceSeconds / iterations;
  state.counters["bare_update_ms"] = 1000 * bareSeconds / iterations;
  state.counters["ratio_to_bare"] = reduceSeconds / bareSeconds;
}
BENCHMARK(StepBalanceTwoHundredTimesOverFiveThousandSelectedPhotos)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace
