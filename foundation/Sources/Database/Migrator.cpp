/*
 * Applies registered migrations to a SQLite database and compares the registered list with the
 * identifiers recorded there. Both the run and the queries get the recorded identifiers through
 * one helper, which accepts a database without the bookkeeping table. A migration is a pair at one
 * index of two parallel vectors, so identifiers_ and bodies_ must grow and be cut together. The
 * overloads taking a Database only choose the access, a write without a transaction or a read, and
 * forward to the Connection ones.
 */
#include "Database/Migrator.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "Concurrency/Cancellation.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& migratorLogger() {
  static const Logger instance("DatabaseMigrator");
  return instance;
}

bool hasBookkeepingTable(Connection& connection) {
  return connection
      .fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                              std::string(DatabaseMigrator::bookkeepingTable))
      .has_value();
}

std::vector<std::string> recordedIdentifiers(Connection& connection) {
  // Preparing the SELECT would fail on a missing table, so a database never migrated answers an
  // empty list.
  if (!hasBookkeepingTable(connection)) return {};
  // The rows come in no promised order; callers may only test membership.
  return connection.fetchAll<std::string>("SELECT identifier FROM appliedMigrations");
}

// Fails with SQLite's foreign-key constraint code when any row of the
// database breaks a foreign key.
void checkForeignKeys(Connection& connection) {
  auto statement = connection.cachedStatement("PRAGMA foreign_key_check");
  if (!statement->step()) return;
  RowReader row(*statement);
  // The rowid is NULL for a row of a WITHOUT ROWID table, hence the optional.
  auto [table, rowID, parent] =
      row.read<std::string, std::optional<std::int64_t>, std::string>();
  std::string message = "FOREIGN KEY constraint violation - from " + table;
  if (rowID) message += " (rowid " + std::to_string(*rowID) + ")";
  message += " to " + parent;
  throw DatabaseError(SQLITE_CONSTRAINT_FOREIGNKEY, message, "PRAGMA foreign_key_check");
}

}  // namespace

void DatabaseMigrator::registerMigration(std::string identifier,
                                         std::function<void(Connection&)> body) {
  // Checked before either vector changes. A duplicate would run its body twice in one migrate
  // call, since the applied set is not updated there, and its second INSERT would break the
  // primary key.
  if (std::find(identifiers_.begin(), identifiers_.end(), identifier) != identifiers_.end()) {
    throw std::invalid_argument("Migration identifier registered twice: " + identifier);
  }
  identifiers_.push_back(std::move(identifier));
  bodies_.push_back(std::move(body));
}

DatabaseMigrator DatabaseMigrator::prefix(std::size_t count) const {
  DatabaseMigrator migrator;
  // Asking for 5 of 3 gives 3; unclamped, the iterators below would run past the end.
  count = std::min(count, identifiers_.size());
  migrator.identifiers_.assign(identifiers_.begin(), identifiers_.begin() + static_cast<std::ptrdiff_t>(count));
  migrator.bodies_.assign(bodies_.begin(), bodies_.begin() + static_cast<std::ptrdiff_t>(count));
  return migrator;
}

// Stops at the first gap: with a, b, c registered and a, c recorded it answers 1, though
// appliedIdentifiers lists two.
std::size_t DatabaseMigrator::appliedPrefixLength(Connection& connection) const {
  auto recorded = recordedIdentifiers(connection);
  std::unordered_set<std::string> applied(recorded.begin(), recorded.end());
  std::size_t count = 0;
  while (count < identifiers_.size() && applied.contains(identifiers_[count])) ++count;
  return count;
}

void DatabaseMigrator::migrate(const Database& database) const {
  database.writeWithoutTransaction([this](Connection& connection) { migrate(connection); });
}

void DatabaseMigrator::migrate(Connection& connection) const {
  if (connection.isInsideTransaction()) {
    throw DatabaseError(SQLITE_MISUSE, "Migrations must run outside any transaction");
  }
  // Runs outside any transaction and so commits by itself: the table remains even if the first
  // migration fails.
  connection.execute(
      "CREATE TABLE IF NOT EXISTS appliedMigrations (identifier TEXT NOT NULL PRIMARY KEY)");
  auto recorded = recordedIdentifiers(connection);
  std::unordered_set<std::string> applied(recorded.begin(), recorded.end());
  // Remembered so that a connection that had enforcement off is left with it off.
  bool foreignKeysWereOn = connection.fetchOne<bool>("PRAGMA foreign_keys").value_or(false);

  for (std::size_t i = 0; i < identifiers_.size(); ++i) {
    const std::string& identifier = identifiers_[i];
    // Gaps are filled: with a, c recorded out of a, b, c, only b runs, after c.
    if (applied.contains(identifier)) continue;
    // A cancelled task (a project closed or the application quitting) stops
    // between migrations: the database stays at its last whole one.
    checkCancellation();
    // Off outside the transaction (SQLite ignores the pragma inside one), so
    // that no foreign key is enforced and no ON DELETE action runs while the
    // body rebuilds tables; the check before COMMIT stands in for them.
    connection.execute("PRAGMA foreign_keys = OFF");
    try {
      connection.inTransaction(TransactionKind::immediate, [&](Connection& c) {
        bodies_[i](c);
        c.execute("INSERT INTO appliedMigrations (identifier) VALUES (?)", identifier);
        // Checks the whole database, so a violation older than this migration fails it too.
        checkForeignKeys(c);
      });
    } catch (const std::exception& error) {
      migratorLogger().error("Migration \"%s\" failed: %s", identifier.c_str(), error.what());
      if (foreignKeysWereOn) connection.execute("PRAGMA foreign_keys = ON");
      throw;
    } catch (...) {
      if (foreignKeysWereOn) connection.execute("PRAGMA foreign_keys = ON");
      throw;
    }
    if (foreignKeysWereOn) connection.execute("PRAGMA foreign_keys = ON");
    migratorLogger().info("Applied migration \"%s\"", identifier.c_str());
  }
}

std::vector<std::string> DatabaseMigrator::appliedIdentifiers(Connection& connection) const {
  auto recorded = recordedIdentifiers(connection);
  std::unordered_set<std::string> applied(recorded.begin(), recorded.end());
  std::vector<std::string> listed;
  for (const auto& identifier : identifiers_) {
    if (applied.contains(identifier)) listed.push_back(identifier);
  }
  return listed;
}

bool DatabaseMigrator::hasCompletedMigrations(Connection& connection) const {
  // Comparing counts suffices because only registered identifiers are listed, each once; an empty
  // list counts as complete.
  return appliedIdentifiers(connection).size() == identifiers_.size();
}

// Independent of completeness: with a, b registered and a, c recorded, this is true while b is
// still pending.
bool DatabaseMigrator::hasBeenSuperseded(Connection& connection) const {
  for (const auto& identifier : recordedIdentifiers(connection)) {
    if (std::find(identifiers_.begin(), identifiers_.end(), identifier) == identifiers_.end()) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> DatabaseMigrator::appliedIdentifiers(const Database& database) const {
  return database.read([this](Connection& c) { return appliedIdentifiers(c); });
}

bool DatabaseMigrator::hasCompletedMigrations(const Database& database) const {
  return database.read([this](Connection& c) { return hasCompletedMigrations(c); });
}

bool DatabaseMigrator::hasBeenSuperseded(const Database& database) const {
  return database.read([this](Connection& c) { return hasBeenSuperseded(c); });
}

}  // namespace pelora
