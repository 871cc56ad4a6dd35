/*
 * Prepares in-memory project databases by copying one migrated template, shared by the whole
 * process behind a mutex, and then creating the temporary tables and triggers on each copy. Both
 * entry points keep that order; one starts from a Database, the other from a bare connection.
 */
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

#include <memory>
#include <mutex>

#include "ProjectModel/Schema/ProjectDatabase.h"

namespace pelora::testing {

namespace {

// Migrating takes a while; tests copy one database migrated once instead.
// Never destroyed: tests may still open databases while the process ends.
Connection& migratedTemplate(std::unique_lock<std::mutex>&) {
  // The unnamed lock parameter makes callers hold the mutex; if the set-up throws, the static
  // stays uninitialised and the next call tries again.
  static Connection* connection = [] {
    auto opened = Connection::open(":memory:");
    prepareProjectConnection(*opened);
    opened->execute("PRAGMA foreign_keys = ON");
    projectDatabaseMigrator().migrate(*opened);
    return opened.release();
  }();
  return *connection;
}

std::mutex templateMutex;

void copyMigratedDatabase(Connection& destination) {
  std::unique_lock lock(templateMutex);
  Connection::backup(migratedTemplate(lock), destination);
}

// SQLite keeps temporary objects per connection, so each destination creates its own after the
// copy.
void createPerOpeningObjects(Connection& connection) {
  createProjectTemporaryTables(connection);
  createProjectTemporaryTriggers(connection);
}

}  // namespace

Database openProjectFixtureDatabase(std::function<void(std::function<void()>)> observationExecutor) {
  DatabaseConfiguration configuration = projectDatabaseConfiguration();
  configuration.observationExecutor = std::move(observationExecutor);
  Database database = Database::inMemory(std::move(configuration));
  // No transaction here: SQLite refuses a backup into a destination that has one open.
  database.writeWithoutTransaction([](Connection& connection) { copyMigratedDatabase(connection); });
  database.write([](Connection& connection) { createPerOpeningObjects(connection); });
  return database;
}

void prepareProjectFixtureConnection(Connection& connection) {
  prepareProjectConnection(connection);
  connection.execute("PRAGMA foreign_keys = ON");
  copyMigratedDatabase(connection);
  connection.inTransaction(TransactionKind::immediate, [](Connection& c) { createPerOpeningObjects(c); });
}

}  // namespace pelora::testing
