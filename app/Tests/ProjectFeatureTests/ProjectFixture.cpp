#include "ProjectFixture.h"

#include <utility>

namespace pelora::testing {

ProjectFixture::ProjectFixture(std::function<void(std::function<void()>)> observationExecutor)
    : database(openProjectFixtureDatabase(std::move(observationExecutor))),
      manager(std::make_shared<UndoManager>()),
      toasts(std::make_shared<Toasts>()),
      values(DependencyValues::current()) {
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

void ProjectFixture::waitForWrites() const {
  database.write([](Connection&) {});
}

void ProjectFixture::sql(const std::string& script) const {
  database.write([&](Connection& c) { c.executeScript(script); });
}

std::int64_t ProjectFixture::folder(const std::string& root) const {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)", root);
    return c.lastInsertedRowID();
  });
}

std::int64_t ProjectFixture::file(std::int64_t folderId, const std::string& relativeUrl) const {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
              "VALUES (1, ?, ?, 'public.jpeg')",
              folderId, relativeUrl);
    return c.lastInsertedRowID();
  });
}

std::int64_t ProjectFixture::asset(const std::string& identifier) const {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType) "
              "VALUES (1, ?, 'public.heic')",
              identifier);
    return c.lastInsertedRowID();
  });
}

std::int64_t ProjectFixture::photo(const std::vector<std::int64_t>& importItems, std::int64_t rating) const {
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

void ProjectFixture::show(const WorkingSetIds& ids, const WorkingSetIds& selected,
                          std::optional<std::int64_t> primary) const {
  database.write([&](Connection& c) {
    WorkingSetItem::populateFromIds(c, ids, WorkingSetContext{});
    WorkingSetSelectedItem::replaceAll(c, selected, primary);
  });
}

WorkingSet::Value ProjectFixture::workingSet() const {
  return database.read([](Connection& c) { return WorkingSet{}.fetch(c); });
}

std::int64_t ProjectFixture::count(const std::string& sql) const {
  return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(-1); });
}

std::vector<std::int64_t> ProjectFixture::ids(const std::string& sql) const {
  return database.read([&](Connection& c) { return c.fetchAll<std::int64_t>(sql); });
}

std::vector<ToastEvent> ProjectFixture::takeToasts() {
  std::lock_guard lock(toasts->mutex);
  return std::exchange(toasts->events, {});
}

}  // namespace pelora::testing
