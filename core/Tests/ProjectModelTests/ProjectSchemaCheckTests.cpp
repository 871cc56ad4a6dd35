// The check that a project file holds what its migrations made: equivalent
// statements pass, every kind of damage is named.
#include <gtest/gtest.h>

#include <string>

#include "Database/Connection.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/Schema/ProjectSchemaCheck.h"

namespace pelora {
namespace {

std::unique_ptr<Connection> migrated() {
  auto connection = Connection::open(":memory:");
  prepareProjectConnection(*connection);
  projectDatabaseMigrator().migrate(*connection);
  return connection;
}

// Rewrites the statement of one schema object, as a program that edits
// sqlite_master would, and makes the connection read it again.
void rewriteStatement(Connection& connection, const std::string& name, const std::string& sql) {
  connection.execute("PRAGMA writable_schema = ON");
  connection.execute("UPDATE sqlite_master SET sql = ? WHERE name = ?", sql, name);
  connection.execute("PRAGMA writable_schema = RESET");
}

std::string statementOf(Connection& connection, const std::string& name) {
  return *connection.fetchOne<std::string>("SELECT sql FROM sqlite_master WHERE name = ?", name);
}

TEST(ProjectSchemaCheck, ANewProjectAndOneOpenedBeforePass) {
  auto connection = migrated();
  EXPECT_NO_THROW(verifyProjectSchema(*connection));
  // The per-opening tables are made anew by each opening, not checked.
  connection->inTransaction(TransactionKind::immediate, [](Connection& c) { createProjectTemporaryTables(c); });
  EXPECT_NO_THROW(verifyProjectSchema(*connection));
  // What a newer build may add is no damage.
  connection->execute("CREATE TABLE laterAddition (id INTEGER PRIMARY KEY)");
  connection->execute("ALTER TABLE projects ADD COLUMN laterColumn TEXT");
  EXPECT_NO_THROW(verifyProjectSchema(*connection));
}

// Statements written differently (as another SQLite release may rewrite
// them) but defining the same table and index are no damage.
TEST(ProjectSchemaCheck, StatementsOfTheSameShapeInOtherWordsPass) {
  auto connection = migrated();
  std::string table = statementOf(*connection, "projectDatabaseHistory");
  table.replace(table.find("CREATE TABLE"), 12, "create   table");
  rewriteStatement(*connection, "projectDatabaseHistory", table);
  rewriteStatement(*connection, "idx_projectItems_rating", "CREATE INDEX \"idx_projectItems_rating\" ON projectItems (\"rating\")");
  EXPECT_NO_THROW(verifyProjectSchema(*connection));
}

TEST(ProjectSchemaCheck, TheFirstDifferenceIsNamed) {
  struct Case {
    const char* damage;
    const char* difference;
  };
  const Case cases[] = {
      {"DROP TABLE lrcatItems", "the table \u201clrcatItems\u201d is missing"},
      {"ALTER TABLE projectLooks RENAME COLUMN name TO title",
       "the table \u201cprojectLooks\u201d has no column \u201cname\u201d"},
      {"DROP INDEX idx_projectItems_rating", "the index \u201cidx_projectItems_rating\u201d is missing"},
      {"DROP INDEX idx_projectItems_rating; CREATE INDEX idx_projectItems_rating ON projectItems(projectId)",
       "the index \u201cidx_projectItems_rating\u201d is on (projectId) instead of (rating)"},
      {"DROP INDEX idx_projectGroupsItems; CREATE INDEX idx_projectGroupsItems ON projectGroupsItems(projectGroupId, "
       "projectItemId)",
       "the index \u201cidx_projectGroupsItems\u201d is on (projectGroupId, projectItemId) instead of a unique index "
       "on (projectGroupId, projectItemId)"},
      // Tables in order of name: the first damaged one is named.
      {"DROP TABLE projects; DROP TABLE importItems", "the table \u201cimportItems\u201d is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    auto connection = migrated();
    connection->executeScript(c.damage);
    try {
      verifyProjectSchema(*connection);
      ADD_FAILURE() << "passed";
    } catch (const ProjectDatabaseDamagedError& error) {
      EXPECT_EQ(error.difference(), c.difference);
      EXPECT_EQ(std::string(error.what()), std::string("The project's database is damaged: ") + c.difference);
    }
  }
}

}  // namespace
}  // namespace pelora
