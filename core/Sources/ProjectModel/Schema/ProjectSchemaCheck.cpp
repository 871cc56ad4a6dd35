#include "ProjectModel/Schema/ProjectSchemaCheck.h"

#include "Database/SchemaCheck.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace pelora {

namespace {

// The schema of a new project: its migrations on an empty database in
// memory, once per process.
const SchemaReference& reference() {
  static const SchemaReference value(
      [](Connection& connection) {
        prepareProjectConnection(connection);
        projectDatabaseMigrator().migrate(connection);
      },
      [](Connection& connection) {
        connection.inTransaction(TransactionKind::immediate, [](Connection& c) { createProjectTemporaryTables(c); });
      });
  return value;
}

}  // namespace

ProjectDatabaseDamagedError::ProjectDatabaseDamagedError(std::string difference)
    : std::runtime_error("The project's database is damaged: " + difference), difference_(std::move(difference)) {}

void verifyProjectSchema(Connection& connection) {
  if (auto difference = reference().difference(connection)) throw ProjectDatabaseDamagedError(std::move(*difference));
}

}  // namespace pelora
