// The import batches of a project (`imports`): one row per requested import,
// with its request, progress, counts and group.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Tables/ImportRequest.h"

namespace pelora {

// The state of a batch; stored and coded as its case name.
enum class ImportBatchStatus { notStarted, inProgress, importing, processing, completed, failed };
PELORA_ENUM_TEXTS(ImportBatchStatus, {notStarted, "notStarted"}, {inProgress, "inProgress"},
                  {importing, "importing"}, {processing, "processing"}, {completed, "completed"},
                  {failed, "failed"})

// Batches waiting to be taken by the import engine.
inline constexpr ImportBatchStatus kWaitingImportBatchStatuses[] = {ImportBatchStatus::notStarted,
                                                                    ImportBatchStatus::inProgress};
// Batches whose items are not all added yet: waiting or being imported.
inline constexpr ImportBatchStatus kUnfinishedImportBatchStatuses[] = {
    ImportBatchStatus::notStarted, ImportBatchStatus::inProgress, ImportBatchStatus::importing};

// How the import engine ends a batch: completed, or failed with a message.
struct ImportBatchEnd {
  std::optional<std::string> failureMessage;  // absent: completed

  static ImportBatchEnd completed() { return {}; }
  static ImportBatchEnd failed(std::string message) { return {std::move(message)}; }
  bool operator==(const ImportBatchEnd&) const = default;
};

// What ending a batch did to its row: kept with its final status, or removed
// (an empty batch that never reached processing), together with its default
// group when that group went with it.
struct ImportBatchEnded {
  struct Kept {
    bool operator==(const Kept&) const = default;
  };
  struct Removed {
    std::optional<std::int64_t> deletedGroupId;
    bool operator==(const Removed&) const = default;
  };
  std::variant<Kept, Removed> value;

  static ImportBatchEnded kept() { return {Kept{}}; }
  static ImportBatchEnded removed(std::optional<std::int64_t> deletedGroupId = std::nullopt) {
    return {Removed{deletedGroupId}};
  }
  bool isKept() const { return std::holds_alternative<Kept>(value); }
  // The group deleted with the batch, for the browsing model to forget.
  std::optional<std::int64_t> deletedGroupId() const {
    const auto* removed = std::get_if<Removed>(&value);
    return removed ? removed->deletedGroupId : std::nullopt;
  }
  bool operator==(const ImportBatchEnded&) const = default;
};

class Connection;

// The import engine's operations on batches. Each runs on the caller's write
// and passes database and decoding errors on unchanged.
namespace importBatches {
// importing -> notStarted for the project's batches; `statusError` kept.
void resetImporting(Connection& connection, std::int64_t projectId);
// Takes at most `limit` waiting batches of the project, lowest ids first,
// leaving out those in `held`: each becomes importing without an error. No
// limit above 0 takes none.
std::vector<std::int64_t> claimPending(Connection& connection, std::int64_t projectId, std::int64_t limit,
                                       const std::set<std::int64_t>& held = {});
// importing -> notStarted with `reason` as its error: the system refused,
// for the moment, what adding the batch needed, and the batch waits to be
// taken again. A waiting batch with an error is one such. A batch no longer
// importing (cancelled, ended) is left as it is.
void postpone(Connection& connection, std::int64_t batchId, const std::string& reason);
// processing without an error, whatever the current status; an unknown id
// changes nothing. With counts, also the found and skipped-duplicate counts.
void markProcessing(Connection& connection, std::int64_t batchId);
void markProcessing(Connection& connection, std::int64_t batchId, std::int64_t foundItemsCount,
                    std::int64_t skippedDuplicateCount);
// The project's processing batches whose items are all processed, failed,
// or deferred with their file gone (a batch without items included; an item
// deferred while its folder's volume is offline holds its batch back).
std::vector<std::int64_t> readyToComplete(Connection& connection, std::int64_t projectId);
// Ends a batch. One that never reached processing, has no items and is not
// a watched-folder batch is deleted, with its default group when that group
// came from an import (has an origin), holds no photo and is no other
// batch's default group: `removed`. Any other batch keeps its row as
// completed (error cleared) or failed (the message stored): `kept`. An
// unknown id is `removed` without a group and writes nothing.
ImportBatchEnded end(Connection& connection, std::int64_t batchId, const ImportBatchEnd& end);
// Deletes the batch's items that are not started, processing or deferred
// and have no pipeline document, then ends it as completed.
ImportBatchEnded cancel(Connection& connection, std::int64_t batchId);
// The unfinished batches whose request is a transfer copy of run `runId`.
std::vector<std::int64_t> unfinishedTransferCopyBatchIds(Connection& connection, const UUID& runId);
// Ends each of them in that order; the first error stops it.
std::vector<ImportBatchEnded> endTransferCopyRun(Connection& connection, const UUID& runId,
                                                 const ImportBatchEnd& end);
// Closes the open transfer watches whose request satisfies `matching`: each
// gets the end of its arrival window, 2 s after the current date (the
// registry's date) on its volume's clock (`arrivedAfter`'s offset), and is
// written back; a watch already closed keeps its end, rows of other kinds
// are never touched or decoded. A transfer-watch request that does not
// decode fails the operation with its decoding error.
void closeWatches(Connection& connection, const std::function<bool(const TransferWatchRequest&)>& matching);
// The watch of run `runId`.
void closeWatch(Connection& connection, const UUID& runId);
// Every watch whose run is not among `keepingRunIds`.
void closeWatches(Connection& connection, const std::set<UUID>& keepingRunIds);
// `"imports"."status" IN (...)` of the waiting and the unfinished statuses.
SQLFragment isPending();
SQLFragment isUnfinished();
}  // namespace importBatches

// JSON: one key per field, the five optionals left out when absent.
template <class Key>
struct ImportBatchRow {
  Key id{};
  std::int64_t projectId = 0;
  // The projectGroups row that is the batch's group.
  std::optional<std::int64_t> defaultProjectGroupId;
  ImportBatchStatus status = ImportBatchStatus::notStarted;
  // The message of a failed batch, or why a waiting one was put off.
  std::optional<std::string> statusError;
  std::optional<std::string> name;
  ImportRequest request;
  std::optional<std::int64_t> foundItemsCount;
  std::optional<std::int64_t> skippedDuplicateCount;
  bool didCreateGroup = false;

  using Draft = ImportBatchRow<DraftKey>;
  static constexpr std::string_view tableName = "imports";
  static constexpr auto tableColumns() {
    using R = ImportBatchRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("projectId", &R::projectId),
                      column("defaultProjectGroupId", &R::defaultProjectGroupId),
                      column("status", &R::status).defaulted(),
                      column("statusError", &R::statusError),
                      column("name", &R::name),
                      column("request", &R::request).json(),
                      column("foundItemsCount", &R::foundItemsCount),
                      column("skippedDuplicateCount", &R::skippedDuplicateCount),
                      column("didCreateGroup", &R::didCreateGroup).defaulted()};
  }
  template <class Record = ImportBatchRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ImportBatchRow&) const = default;

  // True for a batch whose request has a top-level "watchedFolder" member.
  static SQLFragment isWatchedFolder() {
    return "json_type(" + SQLFragment::column(tableName, "request") + ", '$.watchedFolder') IS NOT NULL";
  }

  static void resetImporting(Connection& c, std::int64_t projectId) { importBatches::resetImporting(c, projectId); }
  static std::vector<std::int64_t> claimPending(Connection& c, std::int64_t projectId, std::int64_t limit,
                                                const std::set<std::int64_t>& held = {}) {
    return importBatches::claimPending(c, projectId, limit, held);
  }
  static void postpone(Connection& c, std::int64_t batchId, const std::string& reason) {
    importBatches::postpone(c, batchId, reason);
  }
  static void markProcessing(Connection& c, std::int64_t batchId) { importBatches::markProcessing(c, batchId); }
  static void markProcessing(Connection& c, std::int64_t batchId, std::int64_t found, std::int64_t skipped) {
    importBatches::markProcessing(c, batchId, found, skipped);
  }
  static std::vector<std::int64_t> readyToComplete(Connection& c, std::int64_t projectId) {
    return importBatches::readyToComplete(c, projectId);
  }
  static ImportBatchEnded end(Connection& c, std::int64_t batchId, const ImportBatchEnd& how) {
    return importBatches::end(c, batchId, how);
  }
  static ImportBatchEnded cancel(Connection& c, std::int64_t batchId) { return importBatches::cancel(c, batchId); }
  static std::vector<std::int64_t> unfinishedTransferCopyBatchIds(Connection& c, const UUID& runId) {
    return importBatches::unfinishedTransferCopyBatchIds(c, runId);
  }
  static std::vector<ImportBatchEnded> endTransferCopyRun(Connection& c, const UUID& runId,
                                                          const ImportBatchEnd& how) {
    return importBatches::endTransferCopyRun(c, runId, how);
  }
  static void closeWatches(Connection& c, const std::function<bool(const TransferWatchRequest&)>& matching) {
    importBatches::closeWatches(c, matching);
  }
  static void closeWatch(Connection& c, const UUID& runId) { importBatches::closeWatch(c, runId); }
  static void closeWatches(Connection& c, const std::set<UUID>& keepingRunIds) {
    importBatches::closeWatches(c, keepingRunIds);
  }
  static SQLFragment isPending() { return importBatches::isPending(); }
  static SQLFragment isUnfinished() { return importBatches::isUnfinished(); }
};
using ImportBatch = ImportBatchRow<RowKey>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ImportBatchStatus);
