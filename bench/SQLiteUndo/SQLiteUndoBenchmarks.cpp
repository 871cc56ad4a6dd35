// What capture and undo cost: 10,000 rows of a table without cascades
// deleted inside a barrier (the delete trigger logs every row), then the
// barrier undone (merged INSERTs of 500 rows, the insert trigger logging the
// redo). Anchors measured in the same run: the bare DELETE on a table without
// triggers, and the same INSERT statements into it. Prints both ratios and
// the number of statements the undo ran.
//
// RateUndoRedo/N: a project of N photos with seeded ratings from rejected to
// five stars, all of them selected, rated three stars as the rating key does
// ("★★★" through undoable on the project's writer, undo engine and a
// window's undo stack over an undo manager), then the window's Undo and Redo
// of that step (and an untimed Undo that brings the ratings back for the next
// round). The anchor is the rating step itself, measured in the same rounds:
// prints the medians of the three and undo and redo as ratios to the rating
// (goal: at most 2, and the same at every N).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport/Timing.h"
#include "BenchSupport/UndoableProject.h"
#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "PhotoGridFixture/PhotoGridFixture.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "SQLiteUndo/UndoHistory.h"
#include "SQLiteUndo/UndoLog.h"
#include "SQLiteUndo/Undoable.h"

namespace {

using namespace pelora;

constexpr std::int64_t rows = 10000;
constexpr const char* barrier = "00000000-0000-0000-0000-0000000000B1";

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DeleteAndUndoTenThousandRows(benchmark::State& state) {
  auto c = Connection::open(":memory:");
  for (const char* table : {"tracked", "plain"}) {
    c->execute(std::string("CREATE TABLE ") + table + " (name TEXT, value REAL, count INTEGER)");
    c->execute(std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) ") +
               "INSERT INTO " + table + " SELECT 'Photo ' || i, i / 7.0, i FROM n");
  }
  recreateUndoLog(*c);
  installUndoTriggers(*c, "tracked");

  double deleting = 0, undoing = 0, bareDelete = 0, bareInsert = 0;
  std::size_t statements = 0;
  for (auto _ : state) {
    c->beginTransaction(TransactionKind::immediate);
    auto start = std::chrono::steady_clock::now();
    currentBarrierID.withValue(std::string(barrier), [&] { c->execute("DELETE FROM tracked"); });
    double iteration = secondsSince(start);
    deleting += iteration;
    auto entries = fetchUndoLogEntries(*c,
                                       "SELECT seq, barrierID, tableName, trackedRowid, sql FROM undolog "
                                       "WHERE barrierID = ? ORDER BY seq DESC",
                                       barrier);
    auto undoStatements = mergedUndoStatements(entries);
    statements = undoStatements.size();
    start = std::chrono::steady_clock::now();
    replayBarrier(*c, barrier);
    double undo = secondsSince(start);
    undoing += undo;

    start = std::chrono::steady_clock::now();
    c->execute("DELETE FROM plain");
    bareDelete += secondsSince(start);
    start = std::chrono::steady_clock::now();
    for (auto& statement : undoStatements) {
      statement.replace(statement.find("\"tracked\""), 9, "\"plain\"");
      c->executeScript(statement);
    }
    bareInsert += secondsSince(start);
    c->rollback();
    state.SetIterationTime(iteration + undo);
  }
  state.counters["delete_ratio_to_bare"] = deleting / bareDelete;
  state.counters["undo_ratio_to_bare_insert"] = undoing / bareInsert;
  state.counters["undo_statements"] = static_cast<double>(statements);
  state.SetItemsProcessed(static_cast<std::int64_t>(rows * state.iterations()));
}
BENCHMARK(DeleteAndUndoTenThousandRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void RateUndoRedo(benchmark::State& state) {
  const std::int64_t photos = state.range(0);
  bench::UndoableProject project([&](Connection& c) {
    testing::seedPhotoGridProject(c, photos);
    c.execute("INSERT INTO itemSet (projectItemId, position) SELECT id, id - 1 FROM projectItems");
    c.execute("INSERT INTO itemSelection (projectItemId, isPrimary, position) SELECT id, id = 1, id FROM projectItems");
  });
  // The rating key's step: the selection's photos rated, the next unselected
  // photo selected (none here).
  const std::string name = ratingStars(Rating::three);
  const SQLFragment rate = SQLFragment("UPDATE \"projectItems\" SET ") + ProjectItem::setRating(Rating::three) +
                          " WHERE " + SQLFragment(projectItemInWorkingSetScope(WorkingSetScope::selected)) +
                          " RETURNING \"id\", \"rating\"";
  std::vector<double> writes, undos, redos;
  std::size_t rated = 0;
  withDependencies(project.values, [&] {
    for (auto _ : state) {
      const double write = bench::timed([&] {
        rated = pelora::undoable(name, [&] {
          return project.database.write([&](Connection& c) {
            auto rows = fetchAll<std::tuple<std::int64_t, std::int64_t>>(c, rate);
            if (!rows.empty()) WorkingSet::selectNextUnselected(c);
            return rows.size();
          });
        });
      });
      const double undo = bench::timed([&] { project.manager->undo(); });
      const double redo = bench::timed([&] { project.manager->redo(); });
      project.manager->undo();
      writes.push_back(write);
      undos.push_back(undo);
      redos.push_back(redo);
      state.SetIterationTime(write + undo + redo);
    }
  });
  const double write = median(writes), undo = median(undos), redo = median(redos);
  std::printf("rating %lld photos (%zu rated): write %.1f ms, undo %.1f ms (%.2fx the write), redo %.1f ms (%.2fx); "
              "goal <= 2x\n",
              static_cast<long long>(photos), rated, write * 1e3, undo * 1e3, undo / write, redo * 1e3, redo / write);
  state.counters["write_ms"] = write * 1e3;
  state.counters["undo_ms"] = undo * 1e3;
  state.counters["redo_ms"] = redo * 1e3;
  state.counters["undo_ratio_to_write"] = undo / write;
  state.counters["redo_ratio_to_write"] = redo / write;
}
BENCHMARK(RateUndoRedo)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
