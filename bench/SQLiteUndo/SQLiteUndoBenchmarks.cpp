// What capture and undo cost: 10,000 rows of a table without cascades
// deleted inside a barrier (the delete trigger logs every row), then the
// barrier undone (merged INSERTs of 500 rows, the insert trigger logging the
// redo). Anchors measured in the same run: the bare DELETE on a table without
// triggers, and the same INSERT statements into it. Prints both ratios and
// the number of statements the undo ran.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Database/Connection.h"
#include "SQLiteUndo/UndoHistory.h"
#include "SQLiteUndo/UndoLog.h"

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

}  // namespace
