// A prepared project database for the grid: photos with one or more files,
// the working set and selection, and its undo stack. Observed queries
// re-fetch only when the test runs `background`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "SQLiteUndo/UndoStack.h"
#include "TestSupport/ManualQueue.h"
#include "UndoManager/UndoManager.h"

namespace pelora::testing {

class GridFixture {
 public:
  GridFixture() : database(openProjectFixtureDatabase(background.poster())) {
    bootstrapDefaultProjectDatabase(values, database);
    installDefaultUndoStack(values, manager);
    sql("INSERT INTO projects (id, name) VALUES (1, 'Trip');"
        "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}');"
        "INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/')");
  }

  void sql(const std::string& script) const {
    database.write([&](Connection& c) { c.executeScript(script); });
  }
  template <class F>
  decltype(auto) run(F&& body) {
    return withDependencies(values, std::forward<F>(body));
  }

  // A file in the import folder.
  std::int64_t file(const std::string& relativeUrl) const {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
                "VALUES (1, 1, ?, 'public.jpeg')",
                relativeUrl);
      return c.lastInsertedRowID();
    });
  }
  // A photo of these import items with their roles ("" for none); the first
  // is its primary image unless `withPrimary` is false.
  std::int64_t photo(const std::vector<std::int64_t>& importItems, std::int64_t rating = 0,
                     const std::vector<std::string>& roles = {}, bool withPrimary = true) const {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", rating);
      const auto item = c.lastInsertedRowID();
      for (std::size_t i = 0; i < importItems.size(); ++i) {
        const std::optional<std::string> role =
            i < roles.size() && !roles[i].empty() ? std::optional(roles[i]) : std::nullopt;
        c.execute("INSERT INTO projectImages (importItemId, projectItemId, role) VALUES (?, ?, ?)", importItems[i],
                  item, role);
        if (i == 0 && withPrimary)
          c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", c.lastInsertedRowID(), item);
      }
      return item;
    });
  }
  // Photos of one file each.
  std::vector<std::int64_t> photos(int count) const {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i) ids.push_back(photo({file("p" + std::to_string(i) + ".jpg")}));
    return ids;
  }
  // The working set shows `ids` (grouped by rating when asked, the keys
  // from the photos' ratings), of which `selected` are selected.
  void show(const WorkingSetIds& ids, const WorkingSetIds& selected, std::optional<std::int64_t> primary,
            bool grouped = false) const {
    database.write([&](Connection& c) {
      WorkingSetContext context;
      if (grouped) context.grouping = WorkingSetGrouping::byRating;
      WorkingSetItem::populateFromIds(c, ids, context);
      WorkingSetSelectedItem::replaceAll(c, selected, primary);
    });
  }
  WorkingSet::Value workingSet() const {
    return database.read([](Connection& c) { return WorkingSet{}.fetch(c); });
  }
  std::vector<std::int64_t> ids(const std::string& sql) const {
    return database.read([&](Connection& c) { return c.fetchAll<std::int64_t>(sql); });
  }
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
