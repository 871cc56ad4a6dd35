/*
 * Writes and tests the processing state held in the `status` and `statusError` columns of
 * `importItems`. Functions that take a connection run one statement on it at once, while those
 * returning a fragment or assignments run nothing and supply pieces for a larger statement. Both
 * kinds rely on the same stored status texts, so a renamed enum text would stop matching existing
 * rows.
 */
#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "ProjectModel/ImportItem.h"

namespace pelora {

namespace {

SQLFragment importItemColumn(std::string_view column) { return SQLFragment::column("importItems", column); }
SQLFragment status(ImportItemStatus value) { return SQLFragment::value(std::string(enumText(value))); }

}  // namespace

namespace importItemStatus {

// Hits every row in `processing`, whatever its id, so it must run before new work is marked; later
// it would also requeue items being worked on.
void resetInterruptedProcessing(Connection& connection) {
  connection.execute(R"(UPDATE "importItems" SET "status" = ? WHERE "status" = ?)", ImportItemStatus::notStarted,
                     ImportItemStatus::processing);
}

// Drops the error of an earlier attempt. The row's current status is not checked, and an id
// without a row changes nothing.
void markProcessing(Connection& connection, std::int64_t id) {
  connection.execute(R"(UPDATE "importItems" SET "status" = ?, "statusError" = NULL WHERE "id" = ?)",
                     ImportItemStatus::processing, id);
}

bool isProcessing(Connection& connection, std::int64_t id) {
  auto count = connection.fetchOne<std::int64_t>(
      R"(SELECT count(*) FROM "importItems" WHERE "id" = ? AND "status" = ?)", id, ImportItemStatus::processing);
  // An unknown id counts zero rows and so reads as not processing.
  return count.value_or(0) > 0;
}

// Both columns are written together, so passing no error also clears an earlier message.
void setStatus(Connection& connection, std::int64_t id, ImportItemStatus status,
               const std::optional<std::string>& error) {
  connection.execute(R"(UPDATE "importItems" SET "status" = ?, "statusError" = ? WHERE "id" = ?)", status, error, id);
}

// The status condition leaves alone ids that have since moved on: for {4, 7} with 7 already
// processed, only 4 goes back to `notStarted`.
void requeueDeferred(Connection& connection, const std::set<std::int64_t>& ids) {
  execute(connection, R"(UPDATE "importItems" SET "status" = )" + status(ImportItemStatus::notStarted) +
                          R"(, "statusError" = NULL WHERE )" +
                          inList(importItemColumn("id"), std::vector<DatabaseValue>(ids.begin(), ids.end())) + " AND " +
                          importItemColumn("status") + " = " + status(ImportItemStatus::processingDeferred));
}

// Deferred items count as finished here, unlike in `isProcessedOrFailed`.
SQLFragment hasFinishedProcessing() {
  return importItemColumn("status") + " IN (" + status(ImportItemStatus::processed) + ", " +
         status(ImportItemStatus::processingFailed) + ", " + status(ImportItemStatus::processingDeferred) + ")";
}

SQLFragment isProcessedOrFailed() {
  // The parentheses keep the OR together when a caller joins this condition to others with AND.
  return "(" + importItemColumn("status") + " = " + status(ImportItemStatus::processed) + " OR " + importItemColumn("status") + " = " +
         status(ImportItemStatus::processingFailed) + ")";
}

SQLFragment hasPipelineDocument() { return importItemColumn("pipelineDocument") + " IS NOT NULL"; }

}  // namespace importItemStatus

SQLAssignments ImportItemUpdates::resetStatus() {
  return {assign("status", status(ImportItemStatus::notStarted)), assign("statusError", SQLFragment("NULL"))};
}

SQLAssignments ImportItemUpdates::setExtractedMetadata(const std::optional<ExtractedMetadata>& metadata) {
  const ImageMetadata* image = metadata ? &metadata->imageMetadata : nullptr;
  auto valueOrNull = [](const auto& optional, auto convert) {
    return SQLFragment::value(optional ? DatabaseValue(convert(*optional)) : DatabaseValue());
  };
  // Without metadata all four columns become NULL, so values of an earlier extraction do not
  // linger. A capture time that is no calendar date gives a NULL `originalDateTime`, yet the JSON
  // column still holds it and the offset is stored regardless.
  return {assign("extractedMetadata", valueOrNull(metadata, [](const auto& m) { return encodeColumnJSON(m); })),
          assign("originalFileName",
                 valueOrNull(image ? image->originalFileName : std::nullopt, [](const auto& v) { return v; })),
          assign("originalDateTime",
                 valueOrNull(image && image->captureDateTime && image->captureDateTime->isCalendarDate()
                                 ? image->captureDateTime
                                 : std::nullopt,
                             [](const auto& v) { return v.rawValue(); })),
          assign("originalDateTimeOffset", valueOrNull(image ? image->captureOffsetSeconds : std::nullopt,
                                                       [](const auto& v) { return v; }))};
}

SQLFragment importItemIsUnavailable() {
  return importItemColumn("id") + R"( IN (SELECT "importItemId" FROM "unavailableImportItems"))";
}

}  // namespace pelora
