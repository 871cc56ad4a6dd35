/*
 * Counts the outstanding row upgrades of three tables, runs them on a task and streams their
 * progress. Each table supplies callbacks that count and migrate its rows; the runner passes over
 * the tables until a shared counter reaches the total counted at the start, or a pass adds
 * nothing. The progress callback raises that counter from within the migrations, and the loop
 * reads it under the same mutex. A second shared holder ties the end of the stream to the
 * cancelling of the task.
 */
#include "ProjectModel/DataMigrations/DataMigrations.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/DataMigrations/ImportItem_v0.h"
#include "ProjectModel/DataMigrations/ImportItem_v1.h"
#include "ProjectModel/DataMigrations/ProjectEdit_v0.h"
#include "ProjectModel/DataMigrations/ProjectEdit_v1.h"
#include "ProjectModel/DataMigrations/ProjectEdit_v2.h"
#include "ProjectModel/DataMigrations/ProjectEdit_v3.h"
#include "ProjectModel/DataMigrations/ProjectLook_v0.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"

namespace pelora {

namespace {

std::int64_t rowsAbove(Connection& connection, std::string_view table, std::int64_t current) {
  // An aggregate without grouping yields one row even for an empty table, so there is a value to
  // dereference. The table name is quoted into the text because SQL parameters cannot stand for
  // identifiers.
  return *connection.fetchOne<std::int64_t>(
      "SELECT count(*) FROM " + quoteIdentifier(table) + " WHERE \"dataVersion\" > ?", current);
}

// The import items of one version, slice by slice: read, then each row's
// step writes in a transaction of its own, so every row finished before an
// error or a cancellation stays converted.
template <class Legacy>
void migrateImportItems(const Database& database, const DataMigrationProgress& progress) {
  std::int64_t after = 0;
  while (true) {
    auto slice = database.read([&](Connection& connection) { return Legacy::fetchSlice(connection, after); });
    if (slice.empty()) return;
    for (const auto& row : slice) {
      // The cursor moves on whatever the step's outcome. A row left at its old version would
      // otherwise be fetched again by each slice, and the loop would not end.
      after = row.item.id;
      checkCancellation();
      // Progress is called after migrate returns, so a step that throws is not counted.
      progress(row.item.migrate(database, row.rootUrl));
    }
  }
}

}  // namespace

DataMigratable DataMigratable::importItem() {
  constexpr std::int64_t current = 2;
  return {std::string(ImportItem::tableName), [](Connection& c) { return ImportItem::countPendingMigrations(c); },
          [](Connection& c) { return rowsAbove(c, ImportItem::tableName, current); },
          [](const Database& database, const DataMigrationProgress& progress) {
            // Version 0 runs first, so a row it brings to version 1 can take its next step in the
            // same pass.
            migrateImportItems<ImportItem_v0>(database, progress);
            migrateImportItems<ImportItem_v1>(database, progress);
          }};
}

DataMigratable DataMigratable::projectEdit() {
  // Progress is passed into the transactions below, so steps can be reported before their version
  // commits. If one rolls back, its error leaves this callback and ends the run.
  constexpr std::int64_t current = 4;
  return {std::string(ProjectEdit::tableName), [](Connection& c) { return ProjectEdit::countPendingMigrations(c); },
          [](Connection& c) { return rowsAbove(c, ProjectEdit::tableName, current); },
          [](const Database& database, const DataMigrationProgress& progress) {
            // One transaction per version: a failure rolls back that
            // version's rows, the versions before it stay committed.
            database.write([&](Connection& c) { ProjectEdit_v0::upgradeAll(c, progress); });
            database.write([&](Connection& c) { ProjectEdit_v1::upgradeAll(c, progress); });
            database.write([&](Connection& c) { ProjectEdit_v2::upgradeAll(c, progress); });
            database.write([&](Connection& c) { ProjectEdit_v3::upgradeAll(c, progress); });
          }};
}

DataMigratable DataMigratable::projectLook() {
  constexpr std::int64_t current = 1;
  return {std::string(ProjectLook::tableName), [](Connection& c) { return ProjectLook::countPendingMigrations(c); },
          [](Connection& c) { return rowsAbove(c, ProjectLook::tableName, current); },
          [](const Database& database, const DataMigrationProgress& progress) {
            database.write([&](Connection& c) { ProjectLook_v0::upgradeAll(c, progress); });
          }};
}

PendingDataMigrationsCount::Value PendingDataMigrationsCount::fetch(Connection& connection) const {
  // Adds steps, not rows: one import item at version 0 (2 steps), one edit at version 1 (3) and
  // one look at version 0 (1) give 6.
  return ImportItem::countPendingMigrations(connection) + ProjectEdit::countPendingMigrations(connection) +
         ProjectLook::countPendingMigrations(connection);
}

double SchemaDataMigrator::Update::fractionCompleted() const {
  // An empty total would otherwise divide zero by zero.
  if (countTotal < 1) return 0;
  // The total is fixed before the work starts, so more steps than counted may complete: 5 of 4
  // gives 1, not 1.25.
  return std::min(1.0, static_cast<double>(countCompleted) / static_cast<double>(countTotal));
}

// Inside the initialisers the parameters hide the members of the same names, so both moves take
// from the arguments. The registry is asked only when no database is passed.
SchemaDataMigrator::SchemaDataMigrator(std::optional<Database> database, std::vector<DataMigratable> tables)
    : database(database ? std::move(*database) : dependency<DefaultDatabaseKey>()), tables(std::move(tables)) {}

std::vector<DataMigratable> SchemaDataMigrator::defaultTables() {
  // Import items lead because their version 0 step writes the input type into the projectEdits
  // rows.
  return {DataMigratable::importItem(), DataMigratable::projectEdit(), DataMigratable::projectLook()};
}

std::int64_t SchemaDataMigrator::countPending() const {
  auto counts = database.read([&](Connection& connection) {
    std::int64_t total = 0;
    // Collected during the read and reported after it, so reporting does not prolong the read.
    // These rows do not enter the total.
    std::vector<std::pair<std::string, std::int64_t>> ahead;
    for (const auto& table : tables) {
      total += table.pendingDataMigrationsCount(connection);
      if (table.rowsAheadCount) {
        if (auto count = table.rowsAheadCount(connection); count > 0) ahead.emplace_back(table.tableName, count);
      }
    }
    return std::make_pair(total, ahead);
  });
  for (const auto& [table, count] : counts.second)
    reportIssue(std::to_string(count) + (count == 1 ? " row" : " rows") + " of " + table +
                " stored by a newer release " + (count == 1 ? "lies" : "lie") +
                " above the current data version and " + (count == 1 ? "is" : "are") + " left as stored.");
  return counts.first;
}

AsyncStream<SchemaDataMigrator::Update> SchemaDataMigrator::run() const {
  // With a total of 0 the loop below is never entered, and the stream finishes without an update.
  const std::int64_t total = countPending();
  auto [stream, continuation] = AsyncStream<Update>::makeStream();

  // The completed counter; its lock makes each increment and its update one
  // step, so updates arrive in increasing order.
  struct Counter {
    std::mutex mutex;
    std::int64_t completed = 0;
  };
  auto counter = std::make_shared<Counter>();
  DataMigrationProgress progress = [counter, continuation, total](std::int64_t steps) {
    std::lock_guard lock(counter->mutex);
    counter->completed += steps;
    continuation.yield(Update{total, counter->completed});
  };
  auto completed = [counter] {
    std::lock_guard lock(counter->mutex);
    return counter->completed;
  };

  // The task is cancelled when the stream ends, also when that happens
  // before its handle is stored.
  struct Producer {
    std::optional<Task<void>> task;
    bool ended = false;
  };
  auto holder = std::make_shared<LockIsolated<Producer>>();
  continuation.onTermination([holder](AsyncStreamTermination how) {
    // The handle is copied out so that the wait happens after withValue has returned, not inside
    // it. A normal finish comes from the task itself, which must not wait for its own end.
    std::optional<Task<void>> task;
    holder->withValue([&](Producer& producer) {
      producer.ended = true;
      if (producer.task) producer.task->cancel();
      task = producer.task;
    });
    // Ended by its consumer (on the consumer's thread): the consumer goes on
    // only once the task's database work has stopped, so that nothing is
    // written after the consumer's owner is gone.
    if (how == AsyncStreamTermination::cancelled && task) task->wait();
  });
  // Captures copies of the database and tables instead of this, because the migrator may be gone
  // while the task runs; runDataMigrations calls run on a temporary.
  Task<void> task([database = database, tables = tables, total, progress, completed, continuation]() {
    try {
      // Several passes can be needed. A single import item whose file cannot be opened counts 2
      // steps but reports 1 per pass, so it is tried twice before the loop ends.
      while (completed() < total) {
        checkCancellation();
        const std::int64_t before = completed();
        for (const auto& table : tables) {
          checkCancellation();
          table.migrateData(database, progress);
        }
        // A pass that completes nothing would complete nothing again.
        if (completed() == before) break;
      }
      continuation.finish();
    } catch (...) {
      continuation.finish(std::current_exception());
    }
  });
  // Whichever of this block and the termination handler comes second sees what the other stored
  // and cancels the task.
  holder->withValue([&](Producer& producer) {
    producer.task = task;
    if (producer.ended) task.cancel();
  });
  // A structured binding is not moved implicitly on return, hence the explicit move.
  return std::move(stream);
}

AsyncStream<SchemaDataMigrator::Update> runDataMigrations(const Database& writer) {
  return SchemaDataMigrator(writer).run();
}

}  // namespace pelora
