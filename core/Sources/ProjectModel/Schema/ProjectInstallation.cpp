/*
 * Opens a project database and installs it into a set of dependencies. The path-taking bootstrap
 * goes through `appDatabase`, which builds the configuration, opens the file and prepares its
 * schema, then hands the result to the bootstrap that takes a database. Statement logging is added
 * by wrapping the configuration's connection step.
 */
#include "ProjectModel/Schema/ProjectInstallation.h"

#include <sqlite3.h>

#include "Database/DefaultDatabase.h"
#include "Logging/Logger.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/LightroomCollection.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectGroup.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/ProjectLook.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "SQLiteUndo/UndoEngine.h"

namespace pelora {

namespace {

const Logger& statementLog() {
  static const Logger logger("ProjectDatabase");
  return logger;
}

int traceStatement(unsigned, void*, void* statement, void*) {
  // Logs the SQL with its parameters unexpanded, so bound values stay out of the log. Passing it
  // through "%s" keeps a `%` in the SQL, as in a LIKE pattern, from being read as a format.
  if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement))) statementLog().debug("%s", sql);
  return 0;
}

DatabaseConfiguration configuration(bool enableLogs) {
  auto result = projectDatabaseConfiguration();
  if (enableLogs) {
    // The capture copies the earlier step before this assignment replaces it. Tracing starts
    // first, so the statements that step runs are logged too.
    result.prepareConnection = [prepare = result.prepareConnection](Connection& connection) {
      sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, &traceStatement, nullptr);
      prepare(connection);
    };
  }
  return result;
}

}  // namespace

const std::vector<std::string>& undoTrackedProjectTables() {
  static const std::vector<std::string> tables =
      UndoEngine::tableNames<ProjectEdit, ImportItem, LightroomCatalogItem, LightroomCollectionItem,
                             WorkingSetSelectedItem, Project, ProjectGroup, ProjectGroupItem, ProjectImage,
                             ProjectItem, ProjectLook>();
  return tables;
}

void bootstrapDefaultProjectDatabase(DependencyValues& values, const Database& database) {
  values.set<DefaultDatabaseKey>(database);
  values.set<UndoEngine>(UndoEngine(database, undoTrackedProjectTables()));
}

Database appDatabase(const std::optional<std::string>& path, bool enableLogs) {
  auto database = openDefaultDatabase(path.value_or("Database.sqlite"), configuration(enableLogs));
  prepareProjectDatabase(database);
  return database;
}

void bootstrapDefaultProjectDatabase(DependencyValues& values, const std::optional<std::string>& path,
                                     bool enableLogs) {
  // `appDatabase` finishes before anything is set: if opening or migrating throws, `values` is
  // unchanged.
  bootstrapDefaultProjectDatabase(values, appDatabase(path, enableLogs));
}

}  // namespace pelora
