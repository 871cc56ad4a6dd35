// What the window's "Paste Adjustments" costs over the plain write: 1,000
// selected photos pasted through the primary area's reduce (the undo engine
// recording the step, the toast sent), against the same UPDATE of the same
// columns on a connection without undo triggers, measured in the same run.
// Prints both times and their ratio (reduce over bare).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSupport/Timing.h"
#include "BenchSupport/UndoableProject.h"
#include "Database/Connection.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;
using bench::timed;

constexpr std::int64_t photos = 1000;

// The photos with a current edit each, all in the working set and selected.
void fill(Connection& t) {
  t.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  t.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  WorkingSetIds ids;
  for (std::int64_t i = 0; i < photos; ++i) {
    t.execute("INSERT INTO importItems (importBatchId, contentType) VALUES (1, 'public.jpeg')");
    const auto item = t.lastInsertedRowID();
    t.execute("INSERT INTO projectItems (projectId) VALUES (1)");
    const auto photo = t.lastInsertedRowID();
    t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
    const auto image = t.lastInsertedRowID();
    t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", image, photo);
    t.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status, balanceContextType, "
              "defaultTemperature, defaultTint, balanceEnabled) VALUES (4, ?, 'current', 'display', 0, 0, 1)",
              image);
    ids.push_back(photo);
  }
  WorkingSetItem::populateFromIds(t, ids, WorkingSetContext{});
  WorkingSetSelectedItem::replaceAll(t, ids, ids.front());
}

// An edit with every pasted part set.
EditingComponents copiedEdit(double exposure) {
  EditingComponents components;
  BalanceContext context = *BalanceContext::make(BalanceContextType::display, 0.0, 0.0);
  components.balance = {context, BalanceValues::make(true, context, 0.1, exposure, 0.2, 0.3, 0.4, std::nullopt,
                                                     std::nullopt)};
  return components;
}

void PasteAdjustmentsIntoAThousandSelectedPhotos(benchmark::State& state) {
  bench::UndoableProject project(fill);
  DependencyValues& values = project.values;
  Connection* bare = project.bare.get();

  PrimaryFeature::State area = withDependencies(values, [] { return PrimaryFeature::State(); });
  const PrimaryFeature feature;
  const EditingScopes scopes = area.pasteConfig.get().scope;
  const SQLFragment condition =
      ProjectEdit::isCurrent() + " AND " + SQLFragment(projectEditInWorkingSetScope(WorkingSetScope::selected));

  double reduceSeconds = 0, bareSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    // A different edit each round, so every round changes every row.
    area.copiedEditingComponents = copiedEdit(0.1 * (round++ % 5));
    const double seconds = timed([&] {
      withDependencies(values, [&] { feature.reduce(area, PrimaryFeature::pasteSelectedAdjustmentsCommand{}); });
    });
    reduceSeconds += seconds;
    const EditingComponents components = *area.copiedEditingComponents;
    bareSeconds += timed([&] {
      bare->inTransaction(TransactionKind::immediate, [&](Connection& t) {
        auto images = fetchAll<std::int64_t>(
            t, updateStatement<ProjectEdit>(ProjectEdit::Updates::setComponents(components, scopes), condition) +
                   " RETURNING \"projectImageId\"");
        auto items = fetchAll<std::int64_t>(t, ProjectImage::projectItemIds(images));
        benchmark::DoNotOptimize(items);
      });
    });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["reduce_ms"] = 1000 * reduceSeconds / iterations;
  state.counters["bare_update_ms"] = 1000 * bareSeconds / iterations;
  state.counters["ratio_to_bare"] = reduceSeconds / bareSeconds;
}
BENCHMARK(PasteAdjustmentsIntoAThousandSelectedPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

}  // namespace
