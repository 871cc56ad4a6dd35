#include "ProjectModel/ImportFolder.h"

namespace pelora {

std::int64_t findOrInsertImportFolder(Connection& connection, const RootURL& root, std::int64_t projectId,
                                      const std::optional<BookmarkedURL>& bookmark,
                                      std::optional<FolderWatch> watch) {
  auto existing = connection.fetchOne<std::int64_t>(
      R"(SELECT "id" FROM "importFolders" WHERE "projectId" = ? AND "rootUrl" = ? LIMIT 1)", projectId, root);
  if (!existing) {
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

}  // namespace pelora
