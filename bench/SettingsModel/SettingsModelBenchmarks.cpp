// Locating every import source of a settings database with 500 sources (400
// folders, 100 Lightroom Classic catalogs of 20 root folders each: 2,000
// roots), half of the registrations bound on the benchmark's machine. Reports
// the time per fetch and, as "ratioToAnchor", that time divided by the time
// of one bare SELECT * FROM importSources measured in the same run; the
// counter "statements" is the number of statements one fetch ran.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

#include "Dependencies/Dependencies.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/SettingsDatabase.h"

namespace {

using namespace pelora;

// Must match the machineId written into pathBindings by the seed script; with any other value no
// binding row would belong to the requested machine.
const MachineID kMachine{"bench-machine"};

// Migrated and seeded on the first call only; later calls return the same in-memory database,
// which lives until the program exits.
Database& settings() {
  static Database database = [] {
    Database made = Database::inMemory(settingsDatabaseConfiguration());
    settingsDatabaseMigrator().migrate(made);
    made.write([](Connection& c) {
      // Rows are linked by arithmetic on the counter, since ids come from the same printf
      // patterns. Registrations 1 to 500 belong to the sources and 501 to 2500 to the catalog
      // roots. Root i goes to source (i / 20 + 1) * 5 in integer division, which hits exactly the
      // sources marked as catalogs: root 45 gives (2 + 1) * 5 = 15 and registration 546, root 1999
      // gives source 500 and registration 2500. Positions fall as ids rise, so position order is
      // the reverse of insertion order.
      c.executeScript(R"sql(
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500)
          INSERT INTO pathRegistrations (id, originalUrl, machineId, createdAt)
          SELECT printf('00000000-0000-4000-8000-%012d', i), 'file:///photos/r' || i || '/', 'other',
                 '2025-01-01 00:00:00.000' FROM n;
        INSERT INTO pathBindings (id, pathRegistrationId, machineId, currentUrl, updatedAt)
          SELECT printf('00000000-0000-4000-9000-%012d', rowid), id, 'bench-machine',
                 'file:///moved/' || rowid || '/', '2025-01-01 00:00:00.000'
          FROM pathRegistrations WHERE rowid % 2 = 0;
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
          INSERT INTO importSources (id, kind, name, pathRegistrationId, position)
          SELECT printf('00000000-0000-4000-a000-%012d', i), CASE WHEN i % 5 = 0 THEN 'lightroomCatalog' ELSE 'folder' END,
                 'Source ' || i, printf('00000000-0000-4000-8000-%012d', i), 1000 - i FROM n;
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
          INSERT INTO lightroomCatalogRoots (importSourceId, absolutePath, pathRegistrationId)
          SELECT printf('00000000-0000-4000-a000-%012d', (i / 20 + 1) * 5), '/Volumes/Root' || i,
                 printf('00000000-0000-4000-8000-%012d', 501 + i) FROM n;
      )sql");
    });
    return made;
  }();
  return database;
}

// SQLite hands back the context pointer given at registration, here the address of the int to
// increment.
int traceStatement(unsigned, void* counter, void*, void*) {
  ++*static_cast<int*>(counter);
  return 0;
}

void LocatedImportSources(benchmark::State& state) {
  Database& database = settings();
  LocatedImportSourcesRequest request(kMachine);
  double measured = 0, anchored = 0;
  int statements = 0;
  std::size_t located = 0;
  for (auto _ : state) {
    // The clock starts and stops inside the closure, so the time database.read spends around it is
    // left out.
    double seconds = database.read([&](Connection& c) {
      auto start = std::chrono::steady_clock::now();
      located = request.fetch(c).size();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    state.SetIterationTime(seconds);
    measured += seconds;
    state.PauseTiming();
    // Runs once per fetch, so both sums cover the same number of iterations and their quotient is
    // the ratio of the means.
    anchored += database.read([](Connection& c) {
      auto start = std::chrono::steady_clock::now();
      auto statement = c.cachedStatement("SELECT * FROM importSources");
      // Rows are stepped without reading a column, which keeps value building out of the anchor.
      while (statement->step()) {
      }
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    state.ResumeTiming();
  }
  // Counted in one extra fetch after the loop, so the callback adds nothing to the measured times.
  database.read([&](Connection& c) {
    sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, traceStatement, &statements);
    request.fetch(c);
    // The connection outlives this function while the counter is a local, so the callback must be
    // removed before returning.
    sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
  });
  state.counters["ratioToAnchor"] = measured / anchored;
  state.counters["statements"] = statements;
  state.counters["sources"] = static_cast<double>(located);
}

// UseManualTime makes the reported time the one passed to SetIterationTime, which excludes the
// anchor query.
BENCHMARK(LocatedImportSources)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
