// The upgrade of a project's rows to their current data versions, run while
// the project opens, with progress. Until the upgrade steps of the three
// tables exist, only a project with nothing to upgrade opens: an older one
// is refused rather than half-upgraded.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "Concurrency/AsyncStream.h"
#include "Database/Database.h"

namespace pelora {

class Connection;

// The upgrade steps still pending in the project: every row of import
// items, edits and looks below its table's current data version counts once
// per version it lacks. Observed by the toolbar, which re-counts after every
// commit to those tables.
struct PendingDataMigrationsCount {
  using Value = std::int64_t;
  Value fetch(Connection& connection) const;
  friend bool operator==(const PendingDataMigrationsCount&, const PendingDataMigrationsCount&) = default;
};

struct SchemaDataMigrator {
  // How far the upgrade has come, in steps.
  struct Update {
    std::int64_t countTotal = 0;
    std::int64_t countCompleted = 0;
    friend bool operator==(const Update&, const Update&) = default;
  };
};

// The project's data needs an upgrade this build cannot make.
struct DataMigrationUnavailable : std::exception {
  std::int64_t pendingSteps = 0;
  explicit DataMigrationUnavailable(std::int64_t pendingSteps);
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

// The updates of the upgrade of the project database `writer`. With nothing
// pending the stream ends at once; otherwise it fails with
// DataMigrationUnavailable.
AsyncStream<SchemaDataMigrator::Update> runDataMigrations(const Database& writer);

}  // namespace pelora

template <>
struct std::hash<pelora::PendingDataMigrationsCount> {
  std::size_t operator()(const pelora::PendingDataMigrationsCount&) const noexcept { return 0; }
};
