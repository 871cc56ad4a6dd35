// An in-memory project database with the undo engine and two photos, each
// with its current edit row, for the features that write a photo's edit:
// what they wrote, and under which undo step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
// The undo stack has a member named `emit`, which Qt defines as a macro.
#pragma push_macro("emit")
#undef emit
#include "SQLiteUndo/UndoStack.h"
#pragma pop_macro("emit")
#include "UndoManager/UndoManager.h"

namespace pelora::testing {

class EditRowFixture : public ::testing::Test {
 protected:
  EditRowFixture() {
    // A new stamp per write, so that every write changes the row.
    values.set<EditVersionGenerator>(EditVersionGenerator::previewValue());
    bootstrapDefaultProjectDatabase(values, database);
    installDefaultUndoStack(values, manager);
    database.write([&](Connection& c) {
      c.executeScript(
          "INSERT INTO projects (id, name) VALUES (1, 'Trip');"
          "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}');"
          "INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/');"
          "INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
          "VALUES (1, 1, 'a.dng', 'com.adobe.raw-image'), (1, 1, 'b.dng', 'com.adobe.raw-image');"
          "INSERT INTO projectItems (projectId, rating) VALUES (1, 0), (1, 0);"
          "INSERT INTO projectImages (importItemId, projectItemId) VALUES (1, 1), (2, 2);"
          "UPDATE projectItems SET primaryImageId = id;"
          "INSERT INTO projectEdits (dataVersion, projectImageId, status) VALUES (4, 1, 'current');");
      firstEditId = c.lastInsertedRowID();
      c.executeScript("INSERT INTO projectEdits (dataVersion, projectImageId, status) VALUES (4, 2, 'current');");
      secondEditId = c.lastInsertedRowID();
    });
  }

  // A column of an edit row as text, "NULL" for NULL.
  std::string column(const std::string& name, std::optional<std::int64_t> editId = std::nullopt) {
    return database.read([&](Connection& c) {
      return c
          .fetchOne<std::string>("SELECT IFNULL(CAST(" + name + " AS TEXT), 'NULL') FROM projectEdits WHERE id = ?",
                                 editId.value_or(firstEditId))
          .value_or("?");
    });
  }
  std::optional<double> number(const std::string& name, std::optional<std::int64_t> editId = std::nullopt) {
    return database.read([&](Connection& c) {
      return c.fetchOne<double>("SELECT " + name + " FROM projectEdits WHERE id = ? AND " + name + " IS NOT NULL",
                                editId.value_or(firstEditId));
    });
  }
  // Until `healWrites`, every UPDATE of an edit row fails.
  void failWrites() {
    database.write([](Connection& c) {
      c.executeScript(
          "CREATE TRIGGER failingEdits BEFORE UPDATE ON projectEdits BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    });
  }
  void healWrites() {
    database.write([](Connection& c) { c.executeScript("DROP TRIGGER failingEdits;"); });
  }
  // The undo steps, newest first; undoes them all.
  std::vector<std::string> undoAll() {
    std::vector<std::string> names;
    while (manager->canUndo()) {
      names.push_back(manager->undoActionName());
      manager->undo();
    }
    return names;
  }

  Database database = openProjectFixtureDatabase();
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  DependencyValues values = DependencyValues::current();
  std::int64_t firstEditId = 0;
  std::int64_t secondEditId = 0;
};

}  // namespace pelora::testing
