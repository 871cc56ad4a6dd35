// A project database for the filter bar: the project row, photos with
// camera, lens, capture time and file type, groups, and the undo stack.
// Observed queries re-fetch only when the test runs `background`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "SQLiteUndo/UndoStack.h"
#include "TestSupport/ManualQueue.h"
#include "UndoManager/UndoManager.h"

namespace pelora::testing {

struct Photo {
  std::optional<std::string> make, model, lens;
  std::optional<std::string> dateTime;  // "2024-03-05 10:00:00.000"
  std::string contentType = "public.jpeg";
  std::int64_t rating = 0;
  std::vector<std::int64_t> groups;
};

class FiltersFixture {
 public:
  FiltersFixture() : database(openProjectFixtureDatabase(background.poster())) {
    bootstrapDefaultProjectDatabase(values, database);
    installDefaultUndoStack(values, manager);
    sql("INSERT INTO projects (id, name) VALUES (1, 'Trip');"
        "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  }

  void sql(const std::string& script) const {
    database.write([&](Connection& c) { c.executeScript(script); });
  }
  // Waits until the writes queued so far have run, with what follows each
  // (a queued undo step's report of its failure among it).
  void waitForWrites() const { database.write([](Connection&) {}); }
  template <class F>
  decltype(auto) run(F&& body) {
    return withDependencies(values, std::forward<F>(body));
  }

  std::int64_t photo(const Photo& spec) const {
    std::string metadata = R"({"imageMetadata":{)";
    auto member = [&](const char* key, const std::optional<std::string>& value) {
      if (!value) return;
      if (metadata.back() != '{') metadata += ",";
      metadata += "\"" + std::string(key) + "\":\"" + *value + "\"";
    };
    member("cameraMake", spec.make);
    member("cameraModel", spec.model);
    member("lensModel", spec.lens);
    metadata += "}}";
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, contentType, extractedMetadata, originalDateTime) "
                "VALUES (1, ?, ?, ?)",
                spec.contentType, metadata, spec.dateTime);
      const auto item = c.lastInsertedRowID();
      c.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", spec.rating);
      const auto photo = c.lastInsertedRowID();
      c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
      c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", c.lastInsertedRowID(), photo);
      for (std::int64_t group : spec.groups)
        c.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)", group, photo);
      return photo;
    });
  }
  std::int64_t group(const std::string& name, std::int64_t position) const {
    return database.write([&](Connection& c) {
      // The schema places a new group last; move it where the test wants it.
      c.execute("INSERT INTO projectGroups (projectId, name) VALUES (1, ?)", name);
      const auto id = c.lastInsertedRowID();
      c.execute("UPDATE projectGroups SET position = ? WHERE id = ?", position, id);
      return id;
    });
  }

  // The stored text of a column of the project row (NULL as nothing).
  std::optional<std::string> column(const std::string& name) const {
    return database.read([&](Connection& c) {
      return *c.fetchOne<std::optional<std::string>>("SELECT CAST(\"" + name + "\" AS TEXT) FROM projects WHERE id = 1");
    });
  }
  // Sets columns of the project row: `assignments` as in an UPDATE's SET.
  void store(const std::string& assignments) const { sql("UPDATE projects SET " + assignments + " WHERE id = 1"); }

  // The undo step names, newest first.
  std::vector<std::string> undoNames() {
    return run([] { return dependency<UndoStack>().currentState().undo; });
  }

  ManualQueue background;
  Database database;
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  DependencyValues values = DependencyValues::current();
};

}  // namespace pelora::testing
