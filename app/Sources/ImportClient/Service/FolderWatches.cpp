/*
 * Compares two lists read from the database, the folders a project watches and its running
 * watched-folder batches, and works out which batches should end and which roots need a new one.
 * Planning changes nothing; applying does the writes on the connection it is handed, so both steps
 * can share one transaction. Pausing works from the other side: it starts at a batch and switches
 * off the watch of the folder named in that batch's request. The folder change source at the end
 * is separate from the database work.
 */
#include "ImportClient/Service/FolderWatches.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/StoredValues.h"
#include "TransferWatching/FolderScanner.h"

namespace pelora {

namespace FolderWatches {

namespace {

// The root of each running watched-folder batch of the project, by id.
std::vector<std::pair<std::int64_t, std::optional<RootURL>>> runningWatchedBatches(Connection& connection,
                                                                                    std::int64_t projectId) {
  // The json_type condition picks the requests that have a watchedFolder key. The root itself may
  // still come back NULL or unparsable; such a batch is listed with no root, so the plan ends it.
  auto rows = connection.fetchAll<std::tuple<std::int64_t, std::optional<std::string>>>(
      R"(SELECT "id", json_extract("request", '$.watchedFolder._0.folder') FROM "imports" )"
      R"(WHERE "projectId" = ? AND "status" IN ('notStarted', 'importing', 'processing') )"
      R"(AND json_type("request", '$.watchedFolder') IS NOT NULL ORDER BY "id")",
      projectId);
  std::vector<std::pair<std::int64_t, std::optional<RootURL>>> batches;
  batches.reserve(rows.size());
  for (auto& [id, text] : rows)
    batches.emplace_back(id, text ? RootURL::fromRawValue(*text) : std::nullopt);
  return batches;
}

}  // namespace

Plan plan(Connection& connection, std::int64_t projectId) {
  auto roots = connection.fetchAll<std::string>(
      R"(SELECT "rootUrl" FROM "importFolders" WHERE "projectId" = ? AND "watch" = 'active')", projectId);
  std::vector<RootURL> watched;
  // Equal texts do not count as inside each other, or two rows with the same root would drop each
  // other and leave the folder unwatched. The search on the parsed value below then keeps one of
  // them.
  for (const auto& root : roots) {
    const bool inside = std::any_of(roots.begin(), roots.end(), [&](const std::string& other) {
      return other != root && root.starts_with(other);
    });
    if (inside) continue;
    if (auto parsed = RootURL::fromRawValue(root)) {
      if (std::find(watched.begin(), watched.end(), *parsed) == watched.end()) watched.push_back(*parsed);
    }
  }

  Plan result;
  std::vector<RootURL> served;
  // Batches come by ascending id, so the first one seen for a root keeps it. With A and B watched
  // and batches 3 for A, 5 for A and 7 for C, batch 3 serves A, 5 and 7 end, and B starts.
  for (const auto& [id, root] : runningWatchedBatches(connection, projectId)) {
    const bool serves = root && std::find(watched.begin(), watched.end(), *root) != watched.end() &&
                        std::find(served.begin(), served.end(), *root) == served.end();
    if (serves) {
      served.push_back(*root);
    } else {
      result.ending.push_back(id);
    }
  }
  for (const auto& root : watched)
    if (std::find(served.begin(), served.end(), root) == served.end()) result.starting.push_back(root);
  std::sort(result.starting.begin(), result.starting.end(),
            [](const RootURL& a, const RootURL& b) { return a.path() < b.path(); });
  return result;
}

void apply(Connection& connection, std::int64_t projectId, const Plan& plan) {
  for (auto id : plan.ending) ImportBatch::end(connection, id, ImportBatchEnd::completed());
  // The roots are planned again after the endings instead of being taken from the given plan, so a
  // root that got a batch since that plan was made does not get a second one.
  for (const auto& root : FolderWatches::plan(connection, projectId).starting) {
    insert(connection, ImportBatch::Draft{.projectId = projectId,
                                          .status = ImportBatchStatus::notStarted,
                                          .request = WatchedFolderRequest{root}});
  }
}

void pauseWatch(Connection& connection, std::int64_t projectId, std::int64_t importBatchId) {
  auto root = connection.fetchOne<std::optional<std::string>>(
      R"(SELECT json_extract("request", '$.watchedFolder._0.folder') FROM "imports" WHERE "id" = ? )"
      R"(AND json_type("request", '$.watchedFolder') IS NOT NULL)",
      importBatchId);
  // The outer optional is empty when no row matched, the inner one when the request holds no
  // folder; neither leaves a watch to pause.
  if (!root || !*root) return;
  connection.execute(R"(UPDATE "importFolders" SET "watch" = 'paused' WHERE "projectId" = ? AND "rootUrl" = ?)",
                     projectId, **root);
}

}  // namespace FolderWatches

FolderChangesKey::Value FolderChangesKey::liveValue() {
  return [](const URL& folder) { return FolderScanner::changes(folder); };
}

FolderChangesKey::Value FolderChangesKey::testValue() {
  return [](const URL&) {
    auto [stream, continuation] = AsyncStream<FolderScanner::Scope>::makeStream();
    // The stream keeps its own producer until its consumer stops, so it
    // never finishes by itself.
    continuation.onTermination([continuation](AsyncStreamTermination) {});
    // A structured binding is not moved from implicitly on return, so the move is spelled out.
    return std::move(stream);
  };
}

}  // namespace pelora
