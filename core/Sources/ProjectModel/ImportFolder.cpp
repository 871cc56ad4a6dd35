/*
 * Keeps a project's import folder rows: finding or adding them, changing their watch, removing
 * them and moving them to another root. Rows are matched by project and root text, and containment
 * is decided in C++ by comparing those texts, not in SQL. Several operations issue more than one
 * statement and open no transaction here, so a caller that needs all or nothing must supply one.
 */
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/ImportFolderRemoval.h"

#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"

namespace pelora {

namespace {

// Strictly below: "/a/b/" lies below "/a/", but "/a/" does not lie below itself. Callers that mean
// the folder too must test equality separately.
bool liesBelow(const std::string& root, const std::string& ancestor) {
  return root.size() > ancestor.size() && root.starts_with(ancestor);
}

struct WatchedFolder {
  std::int64_t id = 0;
  std::string rootUrl;
};

// Every watched folder of the project, as the database returns them.
std::vector<WatchedFolder> watchedFolders(Connection& connection, std::int64_t projectId) {
  // Rows are collected before returning, so callers can update the table without a half-read query
  // on it.
  std::vector<WatchedFolder> folders;
  auto statement = connection.cachedStatement(
      R"(SELECT "id", "rootUrl" FROM "importFolders" WHERE "projectId" = ? AND "watch" IS NOT NULL)");
  statement->bind(1, projectId);
  while (statement->step()) folders.push_back({statement->columnInteger(0), std::string(statement->columnText(1))});
  return folders;
}

void clearWatch(Connection& connection, std::int64_t id) {
  connection.execute(R"(UPDATE "importFolders" SET "watch" = NULL WHERE "id" = ?)", id);
}

}  // namespace

std::int64_t findOrInsertImportFolder(Connection& connection, const RootURL& root, std::int64_t projectId,
                                      const std::optional<BookmarkedURL>& bookmark,
                                      std::optional<FolderWatch> watch) {
  auto existing = connection.fetchOne<std::int64_t>(
      R"(SELECT "id" FROM "importFolders" WHERE "projectId" = ? AND "rootUrl" = ? LIMIT 1)", projectId, root);
  if (!existing) {
    // RETURNING hands back the new id from the insert itself; without a row there is no id to
    // answer, hence the throw.
    auto id = connection.fetchOne<std::int64_t>(
        R"(INSERT INTO "importFolders" ("projectId", "rootUrl", "bookmark", "watch") VALUES (?, ?, ?, ?) RETURNING "id")",
        projectId, root, bookmark ? std::optional(JSONColumn<BookmarkedURL>{*bookmark}) : std::nullopt, watch);
    if (!id) throw ImportFolderNotCreatedError(root);
    return *id;
  }
  if (bookmark)
    connection.execute(R"(UPDATE "importFolders" SET "bookmark" = ? WHERE "id" = ?)",
                       JSONColumn<BookmarkedURL>{*bookmark}, *existing);
  if (watch) connection.execute(R"(UPDATE "importFolders" SET "watch" = ? WHERE "id" = ?)", *watch, *existing);
  return *existing;
}

bool setImportFolderWatch(Connection& connection, std::optional<FolderWatch> watch, const RootURL& root,
                          std::int64_t projectId) {
  if (!watch) {
    connection.execute(R"(UPDATE "importFolders" SET "watch" = NULL WHERE "projectId" = ? AND "rootUrl" = ?)",
                       projectId, root);
    // Also true when no row matched, since nothing is then watched at this root.
    return true;
  }
  auto watched = watchedFolders(connection, projectId);
  // This pass finishes before anything is cleared, so a refusal leaves every watch as it was. A
  // row already watched at `root` itself passes both loops, because neither counts equality.
  for (const auto& folder : watched)
    if (liesBelow(root.rawValue(), folder.rootUrl)) return false;
  for (const auto& folder : watched)
    if (liesBelow(folder.rootUrl, root.rawValue())) clearWatch(connection, folder.id);
  // No bookmark is passed, so an existing row keeps its own and a new row starts without one.
  findOrInsertImportFolder(connection, root, projectId, std::nullopt, watch);
  return true;
}

void stopWatchingImportFolder(Connection& connection, const RootURL& root, std::int64_t projectId) {
  for (const auto& folder : watchedFolders(connection, projectId))
    if (folder.rootUrl == root.rawValue() || liesBelow(folder.rootUrl, root.rawValue()))
      clearWatch(connection, folder.id);
}

// Covers the folder and those below it, watched or not, but a row that items still refer to stays.
// If "/a/" is empty and "/a/b/" has items, only "/a/" goes.
void removeImportFolder(Connection& connection, std::int64_t projectId, const RootURL& folder) {
  auto rows = connection.fetchAll<std::tuple<std::int64_t, std::string>>(
      R"(SELECT "id", "rootUrl" FROM "importFolders" WHERE "projectId" = ?)", projectId);
  for (const auto& [id, rootUrl] : rows) {
    if (rootUrl != folder.rawValue() && !liesBelow(rootUrl, folder.rawValue())) continue;
    connection.execute(R"(DELETE FROM "importFolders" WHERE "id" = ? AND NOT EXISTS )"
                       R"((SELECT 1 FROM "importItems" WHERE "importFolderId" = ?))",
                       id, id);
  }
}

std::optional<std::int64_t> relocateImportFolder(Connection& connection, std::int64_t projectId,
                                                 const RootURL& oldRoot, const RootURL& newRoot,
                                                 const std::optional<BookmarkedURL>& bookmark) {
  auto old = Select<ImportFolder>::all()
                 .where(R"("projectId" = ? AND "rootUrl" = ?)", projectId, oldRoot)
                 .fetchOne(connection);
  if (!old) return std::nullopt;
  auto storedBookmark = bookmark ? std::optional(JSONColumn<BookmarkedURL>{*bookmark}) : std::nullopt;
  // With equal roots the lookup would find the old row itself, and the merge would then delete it;
  // such a call only replaces the bookmark below.
  if (newRoot != oldRoot) {
    auto target = connection.fetchOne<std::int64_t>(
        R"(SELECT "id" FROM "importFolders" WHERE "projectId" = ? AND "rootUrl" = ? LIMIT 1)", projectId, newRoot);
    if (target) {
      // Items refer to their folder without a delete action: move them first.
      connection.execute(R"(UPDATE "importItems" SET "importFolderId" = ? WHERE "importFolderId" = ?)", *target,
                         old->id);
      connection.execute(R"(DELETE FROM "importFolders" WHERE "id" = ?)", old->id);
      // `old` was read before the delete, so its watch is still at hand here.
      if (old->watch)
        connection.execute(R"(UPDATE "importFolders" SET "watch" = ? WHERE "id" = ? AND "watch" IS NULL)",
                           *old->watch, *target);
      if (storedBookmark)
        connection.execute(R"(UPDATE "importFolders" SET "bookmark" = ? WHERE "id" = ?)", *storedBookmark,
                           *target);
      return target;
    }
  }
  connection.execute(R"(UPDATE "importFolders" SET "rootUrl" = ?, "bookmark" = ? WHERE "id" = ?)", newRoot,
                     storedBookmark, old->id);
  return old->id;
}

}  // namespace pelora
