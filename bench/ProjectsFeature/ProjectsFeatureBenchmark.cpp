// The projects list after a catalog write: 5,000 catalog rows, an observed
// rows query with a search text, and one row's opening date written per
// iteration; the time from the write to the delivered list. Reports
// "ratioToAnchor": that time divided by the time of the same SELECT stepped
// through on a bare SQLite connection to the same file, in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>

#include "BenchSupport/Timing.h"
#include "CatalogDatabase/Schema.h"
#include "Database/DefaultDatabase.h"
#include "Database/Observation.h"
#include "DatabaseTables/TableStatements.h"
#include "Logging/Logger.h"
#include "ProjectsFeature/ProjectsFeature.h"

namespace pelora {
namespace {

// The observer callback and the benchmark body meet through one mutex, one condition variable and
// a delivery counter. The body writes, then sleeps until the counter passes the value it held
// before the write, so the measured time covers commit, change detection, fetch and decoding
// together.
void BM_ObservedRowsAfterWrite(benchmark::State& state) {
  setMinimumLogLevel(LogLevel::error);
  Database catalog = openTemporaryDatabase(catalogDatabaseConfiguration());
  catalogDatabaseMigrator().migrate(catalog);
  const int count = static_cast<int>(state.range(0));
  catalog.write([&](Connection& c) {
    for (int i = 0; i < count; ++i) {
      CatalogProject::Draft row;
      // Machine and registration are the same for each row, so the relative URL alone keeps the
      // keys distinct.
      row.key = {MachineID{"bench"}, PathRegistration::ID(UUID::fromInteger(1)),
                 *RelativeURL::fromRawValue("Shoot " + std::to_string(i) + ".peloraproject/")};
      row.currentPackageUrl = RootURL::fromFileSystemPath("/projects/Shoot " + std::to_string(i) + ".peloraproject");
      row.lastIndexedAt = Date::fromSecondsSince1970(1e9);
      // Rows whose index divides by three stay without an opening date, so the sort also meets
      // nulls: of 5,000 rows, 1,667 have none and 3,333 have one.
      if (i % 3) row.lastOpenedAt = Date::fromSecondsSince1970(1e9 + i);
      row.metadata.displayName = "Shoot " + std::to_string(i);
      row.metadata.imageCount = i;
      insert(c, row);
    }
  });

  // The text matches names whose number begins with 1: of 0 to 4999 these are 1, 10-19, 100-199
  // and 1000-1999, so the LIKE pattern below selects 1,111 rows. "Shoot 1", the row written in the
  // loop, is among them.
  const ProjectsFeature::RowsQuery query{ProjectsFeature::Order::lastOpened, false, "oot 1"};
  std::mutex mutex;
  std::condition_variable delivered;
  std::uint64_t deliveries = 0;
  std::size_t listed = 0;
  auto token = ValueObservation<std::vector<CatalogProject>>([query](Connection& c) { return query.fetch(c); })
                   .start(catalog, [](std::function<void()> deliver) { deliver(); },
                          [&](const std::vector<CatalogProject>& rows) {
                            std::lock_guard lock(mutex);
                            listed = rows.size();
                            ++deliveries;
                            delivered.notify_all();
                          });
  auto waitFor = [&](std::uint64_t n) {
    std::unique_lock lock(mutex);
    // The predicate tests the counter and not the wake-up itself, so a delivery that lands before
    // the wait begins is not missed and a spurious wake-up does no harm.
    delivered.wait(lock, [&] { return deliveries >= n; });
  };
  // The initial list has to arrive before the loop. Otherwise it could satisfy the first
  // iteration's wait without the update having been observed.
  waitFor(1);

  sqlite3* bare = nullptr;
  sqlite3_open_v2(catalog.path().c_str(), &bare, SQLITE_OPEN_READONLY, nullptr);
  // The ordering text comes from the observed query itself, so both sides sort by the same terms.
  const std::string sql = "SELECT * FROM \"catalogProjects\" WHERE \"displayName\" COLLATE NOCASE LIKE ? ORDER BY " +
                          query.orderingSQL();
  const std::string pattern = "%" + query.searchText + "%";

  double measured = 0, anchored = 0;
  std::int64_t stamp = 0;
  for (auto _ : state) {
    // Taken before the write, because the delivery may arrive while the write call is still
    // returning.
    const std::uint64_t next = deliveries + 1;
    double observed = bench::timed([&] {
      catalog.write([&](Connection& c) {
        // The growing stamp gives the row a new value each time, 2e9 + 1, then 2e9 + 2, later than
        // any seeded date, so no update writes back what is already stored.
        c.execute("UPDATE \"catalogProjects\" SET \"lastOpenedAt\" = ? WHERE \"displayName\" = 'Shoot 1'",
                  Date::fromSecondsSince1970(2e9 + double(++stamp)));
      });
      waitFor(next);
    });
    state.SetIterationTime(observed);
    measured += observed;
    anchored += bench::timed([&] {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(bare, sql.c_str(), -1, &statement, nullptr);
      sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
      int rows = 0;
      while (sqlite3_step(statement) == SQLITE_ROW) {
        // Reading each column as text makes SQLite fetch and convert the values; stepping alone
        // would leave much of that work undone.
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
          benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
        ++rows;
      }
      sqlite3_finalize(statement);
      benchmark::DoNotOptimize(rows);
    });
  }
  sqlite3_close(bare);
  // A ratio of sums over the iterations, so one slow pass weighs by its duration.
  state.counters["ratioToAnchor"] = measured / anchored;
  state.counters["listedRows"] = static_cast<double>(listed);
}
// With manual time, only the observed part counts towards the one-second minimum; the bare SELECT
// comes on top.
BENCHMARK(BM_ObservedRowsAfterWrite)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace pelora
