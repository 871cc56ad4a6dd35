/*
 * Runs the table builder and the default database opener against real SQLite. The first test
 * builds two related tables, compares the stored schema text and then lets a delete cascade
 * through it. The second checks that, under test, the opener works on a file of its own and
 * removes its folder once the database goes out of scope.
 */
#include "Database/TableDefinition.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"

namespace pelora {
namespace {

TEST(TableDefinition, QuotesEveryIdentifierAndReferencesPrimaryKeys) {
  auto connection = Connection::open(":memory:");
  createTable(*connection, "projects", [](TableDefinition& t) {
    t.autoIncrementedPrimaryKey("id");
    t.column("name", "TEXT").notNull();
  });
  createTable(*connection, "imports", [](TableDefinition& t) {
    t.autoIncrementedPrimaryKey("id");
    t.column("createdAt", "DATE").notNull();
    t.column("projectId", "INTEGER").notNull();
    t.column("foundItemsCount", "NUMERIC");
    t.column("parentId", "INTEGER");
    // Only the local column and the target table are named here; the expected SQL shows "id"
    // filled in as the referenced column, even for the table that refers to itself.
    t.foreignKey({"projectId"}, "projects", ForeignKeyAction::cascade);
    t.foreignKey({"parentId"}, "imports", ForeignKeyAction::setNull);
  });
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT sql FROM sqlite_master WHERE name = 'imports'"),
            "CREATE TABLE \"imports\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"createdAt\" DATE "
            "NOT NULL, \"projectId\" INTEGER NOT NULL, \"foundItemsCount\" NUMERIC, \"parentId\" "
            "INTEGER, FOREIGN KEY (\"projectId\") REFERENCES \"projects\"(\"id\") ON DELETE CASCADE, "
            "FOREIGN KEY (\"parentId\") REFERENCES \"imports\"(\"id\") ON DELETE SET NULL)");
  connection->executeScript(
      "PRAGMA foreign_keys = ON; INSERT INTO projects (name) VALUES ('p');"
      "INSERT INTO imports (createdAt, projectId) VALUES ('2025-01-01 00:00:00.000', 1);"
      "DELETE FROM projects;");
  EXPECT_EQ(connection->fetchOne<int>("SELECT count(*) FROM imports"), 0);
}

TEST(DefaultDatabase, PreviewsAndTestsNeverOpenTheGivenFile) {
  std::string folder;
  {
    auto database = openDefaultDatabase("/nonexistent/Catalog.sqlite");
    EXPECT_TRUE(database.isPool());
    EXPECT_NE(database.path(), "/nonexistent/Catalog.sqlite");
    database.write([](Connection& c) { c.execute("CREATE TABLE t (a)"); });
    // Copied out now because the folder is checked after the database is gone.
    folder = std::filesystem::path(database.path()).parent_path().string();
    EXPECT_TRUE(std::filesystem::exists(database.path()));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));

  const Database& fallback = dependency<DefaultDatabaseKey>();
  EXPECT_FALSE(fallback.isPool());
  EXPECT_EQ(fallback.read([](Connection& c) { return *c.fetchOne<int>("SELECT 1"); }), 1);
}

}  // namespace
}  // namespace pelora
