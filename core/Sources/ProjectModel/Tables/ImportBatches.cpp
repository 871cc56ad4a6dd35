/*
 * Moves import batches through their statuses in the imports table. claimPending marks waiting
 * batches as importing; from there postpone puts a batch back or markProcessing moves it on, and
 * once readyToComplete lists it, end closes it. Cancelling and ending a transfer copy run both go
 * through end, which either deletes the batch or keeps it as completed or failed. The functions
 * hold no state of their own and open no transaction here, so a caller that needs several
 * statements to apply together must provide one. Closing a watch changes the stored request and
 * leaves the status alone.
 */
#include <span>
#include <tuple>

#include "Database/JSONColumn.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"

#include "Database/Connection.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectGroup.h"

namespace pelora {

namespace {

// The column is qualified with the table name, so the fragment fits only queries that use imports
// without an alias.
SQLFragment statusIn(std::span<const ImportBatchStatus> statuses) {
  std::vector<DatabaseValue> texts;
  for (auto status : statuses) texts.emplace_back(std::string(enumText(status)));
  return inList(SQLFragment::column("imports", "status"), texts);
}

// Tells end whether an empty batch may be deleted: one already in processing is kept even with no
// items.
bool isBeforeProcessing(ImportBatchStatus status) {
  return status == ImportBatchStatus::notStarted || status == ImportBatchStatus::inProgress ||
         status == ImportBatchStatus::importing;
}

// Deletes the batch row, then its default group when the group came from an
// import and nothing else holds it. Answers the deleted group's id.
std::optional<std::int64_t> removeBatch(Connection& connection, const ImportBatch& batch) {
  // The batch goes first so that the count of batches below does not include it. If two batches
  // share a group, removing the first counts 1 and keeps the group; removing the second counts 0
  // and can delete it.
  connection.execute(R"(DELETE FROM "imports" WHERE "id" = ?)", batch.id);
  if (!batch.defaultProjectGroupId) return std::nullopt;
  auto group = findByKey<ProjectGroup>(connection, *batch.defaultProjectGroupId);
  // A group without origin was made by the user (or the import dialog) and
  // outlives its batches.
  if (!group || !group->origin) return std::nullopt;
  auto members = connection.fetchOne<std::int64_t>(
      R"(SELECT count(*) FROM "projectGroupsItems" WHERE "projectGroupId" = ?)", group->id);
  auto batches = connection.fetchOne<std::int64_t>(
      R"(SELECT count(*) FROM "imports" WHERE "defaultProjectGroupId" = ?)", group->id);
  if (members.value_or(0) != 0 || batches.value_or(0) != 0) return std::nullopt;
  connection.execute(R"(DELETE FROM "projectGroups" WHERE "id" = ?)", group->id);
  return group->id;
}

}  // namespace

namespace importBatches {

// Puts the project's importing batches back to notStarted, leaving any statusError as it was.
void resetImporting(Connection& connection, std::int64_t projectId) {
  connection.execute(R"(UPDATE "imports" SET "status" = ? WHERE "projectId" = ? AND "status" = ?)",
                     ImportBatchStatus::notStarted, projectId, ImportBatchStatus::importing);
}

// Selects the pending batches with the lowest ids, marks them as importing and clears their
// earlier error. With pending ids 3, 5 and 8, 3 held and a limit of 1, it claims and returns only
// 5.
std::vector<std::int64_t> claimPending(Connection& connection, std::int64_t projectId, std::int64_t limit,
                                       const std::set<std::int64_t>& held) {
  // SQLite reads a negative LIMIT as no limit at all.
  if (limit <= 0) return {};
  SQLFragment condition = SQLFragment(R"("projectId" = )") + SQLFragment::value(projectId) + " AND " + isPending();
  // Held ids are excluded inside the query, before LIMIT applies, so they do not use up places in
  // the claim.
  if (!held.empty()) {
    std::vector<DatabaseValue> ids(held.begin(), held.end());
    condition += SQLFragment(" AND NOT ") + inList(SQLFragment::column("imports", "id"), ids);
  }
  auto ids = fetchAll<std::int64_t>(connection, SQLFragment(R"(SELECT "id" FROM "imports" WHERE )") + condition +
                                                    R"( ORDER BY "id" LIMIT )" + SQLFragment::value(limit));
  for (auto id : ids)
    connection.execute(R"(UPDATE "imports" SET "status" = ?, "statusError" = NULL WHERE "id" = ?)",
                       ImportBatchStatus::importing, id);
  return ids;
}

// Acts only while the batch is still importing, so a batch that has been ended or removed
// meanwhile is not revived. The reason stays in statusError until a later status change clears or
// replaces it.
void postpone(Connection& connection, std::int64_t batchId, const std::string& reason) {
  connection.execute(R"(UPDATE "imports" SET "status" = ?, "statusError" = ? WHERE "id" = ? AND "status" = ?)",
                     ImportBatchStatus::notStarted, reason, batchId, ImportBatchStatus::importing);
}

// Sets the status whatever it was before and leaves the stored counts untouched; the overload
// below writes them too.
void markProcessing(Connection& connection, std::int64_t batchId) {
  connection.execute(R"(UPDATE "imports" SET "status" = ?, "statusError" = NULL WHERE "id" = ?)",
                     ImportBatchStatus::processing, batchId);
}

void markProcessing(Connection& connection, std::int64_t batchId, std::int64_t foundItemsCount,
                    std::int64_t skippedDuplicateCount) {
  connection.execute(
      R"(UPDATE "imports" SET "status" = ?, "statusError" = NULL, "foundItemsCount" = ?, "skippedDuplicateCount" = ? WHERE "id" = ?)",
      ImportBatchStatus::processing, foundItemsCount, skippedDuplicateCount, batchId);
}

std::vector<std::int64_t> readyToComplete(Connection& connection, std::int64_t projectId) {
  // A deferred item whose folder is not offline has a file that is gone (or
  // that may not be read): nothing is left to wait for, and the item ends
  // as missing. The imports observer processes it again should the file
  // come back.
  auto finished = SQLFragment("(i.\"status\" IN (") +
                  SQLFragment::value(std::string(enumText(ImportItemStatus::processed))) + ", " +
                  SQLFragment::value(std::string(enumText(ImportItemStatus::processingFailed))) + ") OR (i.\"status\" = " +
                  SQLFragment::value(std::string(enumText(ImportItemStatus::processingDeferred))) +
                  R"( AND NOT EXISTS (SELECT 1 FROM "offlineImportFolders" o WHERE o."importFolderId" = i."importFolderId"))))";
  // A batch is ready when its item count equals its count of finished items. With one processed,
  // one failed and one deferred item in an offline folder, 3 differs from 2 and the batch waits;
  // once the folder is no longer listed as offline, 3 equals 3. The LEFT JOIN keeps a batch
  // without items, which is ready at 0 = 0.
  return fetchAll<std::int64_t>(
      connection, SQLFragment(R"(SELECT b."id" FROM "imports" b LEFT JOIN "importItems" i ON i."importBatchId" = b."id")"
                              R"( WHERE b."projectId" = )") +
                      SQLFragment::value(projectId) + R"( AND b."status" = )" +
                      SQLFragment::value(std::string(enumText(ImportBatchStatus::processing))) +
                      R"( GROUP BY b."id" HAVING count(i."id") = count(i."id") FILTER (WHERE )" + finished + ")");
}

// A batch that no longer exists is answered as removed, without a group id, so ending twice does
// no harm.
ImportBatchEnded end(Connection& connection, std::int64_t batchId, const ImportBatchEnd& end) {
  auto batch = findByKey<ImportBatch>(connection, batchId);
  if (!batch) return ImportBatchEnded::removed();
  // A watched folder's batch stays as the record of what the watch imported.
  if (!batch->request.as<WatchedFolderRequest>() && isBeforeProcessing(batch->status)) {
    auto items = connection.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "importItems" WHERE "importBatchId" = ?)",
                                                   batchId);
    // This comes before the failure message is looked at: an empty batch that never reached
    // processing is deleted even when it ended in failure, and the message is not stored.
    if (items.value_or(0) == 0) return ImportBatchEnded::removed(removeBatch(connection, *batch));
  }
  if (end.failureMessage)
    connection.execute(R"(UPDATE "imports" SET "status" = ?, "statusError" = ? WHERE "id" = ?)",
                       ImportBatchStatus::failed, *end.failureMessage, batchId);
  else
    connection.execute(R"(UPDATE "imports" SET "status" = ?, "statusError" = NULL WHERE "id" = ?)",
                       ImportBatchStatus::completed, batchId);
  return ImportBatchEnded::kept();
}

// Deletes the unfinished items that have no pipeline document, then ends the batch. The order
// matters because end counts the items left: a batch emptied before processing is removed, while
// one with items left, or already processing, is kept as completed.
ImportBatchEnded cancel(Connection& connection, std::int64_t batchId) {
  connection.execute(
      R"(DELETE FROM "importItems" WHERE "importBatchId" = ? AND "status" IN (?, ?, ?) AND NOT ("pipelineDocument" IS NOT NULL))",
      batchId, ImportItemStatus::processing, ImportItemStatus::notStarted, ImportItemStatus::processingDeferred);
  return end(connection, batchId, ImportBatchEnd::completed());
}

// The run id is compared after decoding each request, so every unfinished batch in the database is
// read, whatever its project.
std::vector<std::int64_t> unfinishedTransferCopyBatchIds(Connection& connection, const UUID& runId) {
  std::vector<std::int64_t> ids;
  auto unfinished = fetchAll<ImportBatch>(connection, SQLFragment(Select<ImportBatch>::all().sql()) + " WHERE " +
                                                          isUnfinished());
  for (const auto& batch : unfinished) {
    const auto* copy = batch.request.as<TransferCopyRequest>();
    if (copy && copy->runId == runId) ids.push_back(batch.id);
  }
  return ids;
}

// The ids are collected before the first batch ends, since end may delete rows. The outcomes
// follow the order of those ids.
std::vector<ImportBatchEnded> endTransferCopyRun(Connection& connection, const UUID& runId,
                                                 const ImportBatchEnd& how) {
  std::vector<ImportBatchEnded> outcomes;
  for (auto id : unfinishedTransferCopyBatchIds(connection, runId)) outcomes.push_back(end(connection, id, how));
  return outcomes;
}

void closeWatches(Connection& connection, const std::function<bool(const TransferWatchRequest&)>& matching) {
  // Only transfer-watch rows are read, so that a damaged request of another
  // kind cannot stop every close.
  auto rows = connection.fetchAll<std::tuple<std::int64_t, JSONColumn<ImportRequest>>>(
      R"(SELECT "id", "request" FROM "imports" WHERE json_type("request", '$.transferWatch') IS NOT NULL)");
  for (auto& [id, column] : rows) {
    auto request = std::move(column.value);
    auto* watch = std::get_if<TransferWatchRequest>(&request.payload);
    // A watch that already has an end keeps it, so closing again does not move the time forward.
    if (!watch || watch->arrivedBefore || !matching(*watch)) continue;
    const double offset = watch->arrivedAfter.offsetFromLocal;
    const Date now = dependency<DateGenerator>().now();
    // The end takes the offset of the start, and its date is shifted by that offset. With now at
    // 1000 seconds and an offset of 3600, the date is 4600 plus clockSlack.
    watch->arrivedBefore =
        ArrivalTime{.date = Date(now.secondsSinceReferenceDate + ArrivalTime::clockSlack + offset), .offsetFromLocal = offset};
    connection.execute(R"(UPDATE "imports" SET "request" = ? WHERE "id" = ?)", JSONColumn<ImportRequest>{request}, id);
  }
}

void closeWatch(Connection& connection, const UUID& runId) {
  closeWatches(connection, [&](const TransferWatchRequest& watch) { return watch.runId == runId; });
}

// Closes the open watches whose run is not in the set; an empty set closes every open watch.
void closeWatches(Connection& connection, const std::set<UUID>& keepingRunIds) {
  closeWatches(connection, [&](const TransferWatchRequest& watch) { return !keepingRunIds.contains(watch.runId); });
}

SQLFragment isPending() { return statusIn(kWaitingImportBatchStatuses); }
SQLFragment isUnfinished() { return statusIn(kUnfinishedImportBatchStatuses); }

}  // namespace importBatches

}  // namespace pelora
