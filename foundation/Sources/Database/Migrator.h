// Named schema migrations that run once each, in the order they were
// registered. Applied identifiers are recorded in the database itself.
//
// Each pending migration runs with foreign keys off, in one immediate
// transaction: its body, the row that records its identifier, then
// "PRAGMA foreign_key_check" (any violation fails it), then COMMIT. A failure
// rolls back that migration whole and stops the run; those before it stay
// applied. Foreign keys come back on afterwards, after a failure too.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"

namespace pelora {

class DatabaseMigrator {
 public:
  // The bookkeeping table: one row per applied identifier, in its column
  // `identifier` (TEXT NOT NULL PRIMARY KEY). Created when missing.
  static constexpr const char* bookkeepingTable = "appliedMigrations";

  // Adds a migration after the others. Identifiers are free text and must
  // be unique (std::invalid_argument otherwise).
  void registerMigration(std::string identifier, std::function<void(Connection&)> body);
  const std::vector<std::string>& identifiers() const noexcept { return identifiers_; }
  // The first `count` migrations (all of them when there are fewer): the
  // schema as an older build left it.
  DatabaseMigrator prefix(std::size_t count) const;
  // How many of the listed migrations, from the first on, the database
  // records as applied.
  std::size_t appliedPrefixLength(Connection& connection) const;

  // Applies every pending migration, on the writer, outside any transaction.
  void migrate(const Database& database) const;
  void migrate(Connection& connection) const;

  // The listed identifiers that the database records as applied, in list
  // order.
  std::vector<std::string> appliedIdentifiers(Connection& connection) const;
  std::vector<std::string> appliedIdentifiers(const Database& database) const;
  // Whether every listed migration is applied.
  bool hasCompletedMigrations(Connection& connection) const;
  bool hasCompletedMigrations(const Database& database) const;
  // Whether the database records an identifier the list does not hold (it
  // was migrated by a newer build).
  bool hasBeenSuperseded(Connection& connection) const;
  bool hasBeenSuperseded(const Database& database) const;

 private:
  std::vector<std::string> identifiers_;
  std::vector<std::function<void(Connection&)>> bodies_;
};

}  // namespace pelora
