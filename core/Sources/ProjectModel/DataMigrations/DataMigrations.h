// The upgrade of a project's rows to their current data versions, run while
// the project opens, with progress. Three tables carry a data version in
// every row (`importItems`, `projectEdits`, `projectLooks`); each takes part
// through a `DataMigratable` value that counts the row steps its rows still
// need and runs them, one version after the other. The migrator counts the
// work of every table, runs them in order until nothing is left, and reports
// each completed row step on a stream.
//
// A row whose stored data does not read is reported as a runtime issue
// ("<record> migration error for id=<id>: <description>") and left at its
// version with every column as it was; the run goes on, so one damaged row
// never locks the user out of the project, and the next opening tries it
// again. Database errors and cancellation end the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Database/Database.h"

namespace pelora {

class Connection;

// Called with a number of row steps just completed; from any thread, also
// from inside the database writer's transactions.
using DataMigrationProgress = std::function<void(std::int64_t)>;

// A table that takes part in the data migrations.
struct DataMigratable {
  // The table's name, for reports.
  std::string tableName;
  // The row steps still to do in the table, on a connection inside a read.
  std::function<std::int64_t(Connection&)> pendingDataMigrationsCount;
  // The rows whose data version lies above the table's current one: written
  // by a newer release, they are neither counted nor touched.
  std::function<std::int64_t(Connection&)> rowsAheadCount;
  // Brings every row it can through all its versions, reporting each row
  // step; throws database errors and the cancellation error.
  std::function<void(const Database&, const DataMigrationProgress&)> migrateData;

  // The three tables, in the order their steps depend on: the import-item
  // steps write what the edit steps read.
  static DataMigratable importItem();
  static DataMigratable projectEdit();
  static DataMigratable projectLook();
};

// The upgrade steps still pending in the project: every row of import
// items, edits and looks below its table's current data version counts once
// per version it lacks. Observed by the toolbar, which re-counts after every
// commit to those tables.
struct PendingDataMigrationsCount {
  using Value = std::int64_t;
  Value fetch(Connection& connection) const;
  bool operator==(const PendingDataMigrationsCount&) const = default;
};

struct SchemaDataMigrator {
  // How far the upgrade has come, in row steps.
  struct Update {
    std::int64_t countTotal = 0;
    std::int64_t countCompleted = 0;

    // completed / total, at most 1; 0 while the total is below 1.
    double fractionCompleted() const;
    bool operator==(const Update&) const = default;
  };

  Database database;
  std::vector<DataMigratable> tables;

  // Without a writer, the registry's default database; the default tables
  // are import items, edits and looks, in this order.
  explicit SchemaDataMigrator(std::optional<Database> database = std::nullopt,
                              std::vector<DataMigratable> tables = defaultTables());
  static std::vector<DataMigratable> defaultTables();

  // The row steps pending in every table, in one read. Tables holding rows
  // above their current version are reported, once per call, with the count
  // of such rows.
  std::int64_t countPending() const;

  // Counts the work here (throwing its error), then runs it on a task of its
  // own: passes over every table, in order, until the completed steps reach
  // the count or a pass completes none. One update per progress report, in
  // increasing order; nothing before the first. The stream ends normally when
  // the work is done, with the error of a table or with the cancellation
  // error; ending or dropping the stream cancels the task.
  AsyncStream<Update> run() const;
};

// The updates of the upgrade of the project database `writer`, with the
// default tables.
AsyncStream<SchemaDataMigrator::Update> runDataMigrations(const Database& writer);

}  // namespace pelora

template <>
struct std::hash<pelora::PendingDataMigrationsCount> {
  std::size_t operator()(const pelora::PendingDataMigrationsCount&) const noexcept { return 0; }
};
