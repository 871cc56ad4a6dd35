// A project database with its undo engine, photos made of files (or
// photo-library assets), a working set and a selection, and a toast bus that
// records what it is sent.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Database/DefaultDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
// The undo stack has a member named `emit`, which Qt defines as a macro.
#pragma push_macro("emit")
#undef emit
#include "SQLiteUndo/UndoStack.h"
#pragma pop_macro("emit")
#include "ToastClient/ToastClient.h"
#include "UndoManager/UndoManager.h"

namespace pelora::testing {

class ProjectFixture {
 public:
  // Observed queries re-fetch through `observationExecutor` when one is
  // given.
  explicit ProjectFixture(std::function<void(std::function<void()>)> observationExecutor = {})
      : database(openProjectFixtureDatabase(std::move(observationExecutor))) {
    bootstrapDefaultProjectDatabase(values, database);
    installDefaultUndoStack(values, manager);
    values.set<ToastClient>(ToastClient{.send = [toasts = toasts](ToastEvent event) {
                                          std::lock_guard lock(toasts->mutex);
                                          toasts->events.push_back(std::move(event));
                                        },
                                        .publisher = {}});
    sql("INSERT INTO projects (id, name) VALUES (1, 'Trip');"
        "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  }

  void sql(const std::string& script) const {
    database.write([&](Connection& c) { c.executeScript(script); });
  }
  template <class F>
  decltype(auto) run(F&& body) {
    return withDependencies(values, std::forward<F>(body));
  }

  // An import folder at `root` (a file URL text ending in "/").
  std::int64_t folder(const std::string& root) const {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)", root);
      return c.lastInsertedRowID();
    });
  }
  std::int64_t file(std::int64_t folderId, const std::string& relativeUrl) const {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
                "VALUES (1, ?, ?, 'public.jpeg')",
                folderId, relativeUrl);
      return c.lastInsertedRowID();
    });
  }
  std::int64_t asset(const std::string& identifier) const {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType) "
                "VALUES (1, ?, 'public.heic')",
                identifier);
      return c.lastInsertedRowID();
    });
  }
  // A photo of these import items; the first is its primary image.
  std::int64_t photo(const std::vector<std::int64_t>& importItems, std::int64_t rating = 0) const {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", rating);
      auto item = c.lastInsertedRowID();
      for (std::size_t i = 0; i < importItems.size(); ++i) {
        c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", importItems[i], item);
        if (i == 0) c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", c.lastInsertedRowID(), item);
      }
      return item;
    });
  }
  // The working set shows `ids`, of which `selected` are selected.
  void show(const WorkingSetIds& ids, const WorkingSetIds& selected, std::optional<std::int64_t> primary) const {
    database.write([&](Connection& c) {
      WorkingSetItem::populateFromIds(c, ids, WorkingSetContext{});
      WorkingSetSelectedItem::replaceAll(c, selected, primary);
    });
  }
  WorkingSet::Value workingSet() const {
    return database.read([](Connection& c) { return WorkingSet{}.fetch(c); });
  }
  std::int64_t count(const std::string& sql) const {
    return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(-1); });
  }
  std::vector<std::int64_t> ids(const std::string& sql) const {
    return database.read([&](Connection& c) { return c.fetchAll<std::int64_t>(sql); });
  }
  std::vector<ToastEvent> takeToasts() {
    std::lock_guard lock(toasts->mutex);
    return std::exchange(toasts->events, {});
  }

  struct Toasts {
    std::mutex mutex;
    std::vector<ToastEvent> events;
  };
  Database database;
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  std::shared_ptr<Toasts> toasts = std::make_shared<Toasts>();
  DependencyValues values = DependencyValues::current();
};

}  // namespace pelora::testing
