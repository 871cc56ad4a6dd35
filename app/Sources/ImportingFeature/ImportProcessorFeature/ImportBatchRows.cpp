/*
 * Reads the running batches of a project with their item counts in one statement, and works out
 * from those counts how far a batch has come. The statement and the separate fetch of unfinished
 * items share one table expression, which finds the lowest unfinished item id of a batch. The row
 * statement joins it to count the items from that id on apart from all items. The methods of a row
 * then choose, by the kind of request and the status, which of the counts apply.
 */
#include <algorithm>
#include <string>
#include <tuple>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "ImportingFeature/ImportProcessorFeature/ImportProcessorFeature.h"

namespace pelora {

namespace {

// These are macros because adjacent string literals join only at compile time. `?1` is numbered,
// so the project id is bound once although the row statement contains this condition twice. The
// parentheses keep the project test in force for all three statuses.
#define PELORA_RUNNING_BATCHES                                                                     \
  R"("imports"."projectId" = ?1 AND ("imports"."status" = 'notStarted' OR "imports"."status" = )" \
  R"('importing' OR "imports"."status" = 'processing'))"
#define PELORA_FINISHED_ITEM R"(("importItems"."status" = 'processed' OR "importItems"."status" = 'processingFailed'))"
// With items 10 to 14, of which 10, 11 and 13 are finished, the earliest unfinished id is 12:
// three items arrive (12, 13, 14) and one of them is finished. Without an unfinished item the
// joined id is null, the comparison does not hold, and both counts are 0.
#define PELORA_ARRIVING_ITEM R"("importItems"."id" >= "unfinishedImportItems"."earliestId")"

// The unfinished items of every running batch, one row per batch.
constexpr const char* kUnfinishedItems =
    R"("unfinishedImportItems" AS (SELECT "importItems"."importBatchId" AS "importBatchId", )"
    R"(min("importItems"."id") AS "earliestId" FROM "importItems" )"
    R"(WHERE "importItems"."importBatchId" IN (SELECT "imports"."id" FROM "imports" WHERE )" PELORA_RUNNING_BATCHES
    R"() AND "importItems"."status" NOT IN ('processed', 'processingFailed') )"
    R"(GROUP BY "importItems"."importBatchId"))";

// The columns must keep the order of the `Columns` tuple in `RowsQuery::fetch`. The left joins
// keep a batch that has no items yet; its counts are 0, since count skips nulls.
const std::string& rowsStatement() {
  static const std::string sql =
      std::string("WITH ") + kUnfinishedItems +
      R"( SELECT "imports"."id", "imports"."request", "imports"."status", "imports"."statusError", )"
      R"(count("importItems"."id"), )"
      R"(count("importItems"."id") FILTER (WHERE )" PELORA_FINISHED_ITEM R"(), )"
      R"(count("importItems"."id") FILTER (WHERE )" PELORA_ARRIVING_ITEM R"(), )"
      R"(count("importItems"."id") FILTER (WHERE )" PELORA_FINISHED_ITEM " AND " PELORA_ARRIVING_ITEM R"() )"
      R"(FROM "imports" LEFT JOIN "importItems" ON "importItems"."importBatchId" = "imports"."id" )"
      R"(LEFT JOIN "unfinishedImportItems" ON "unfinishedImportItems"."importBatchId" = "imports"."id" )"
      R"(WHERE )" PELORA_RUNNING_BATCHES R"( GROUP BY "imports"."id" ORDER BY "imports"."id" DESC)";
  return sql;
}

#undef PELORA_RUNNING_BATCHES
#undef PELORA_FINISHED_ITEM
#undef PELORA_ARRIVING_ITEM

}  // namespace

std::string_view UnfinishedImportItem::commonTableExpression() { return kUnfinishedItems; }

std::vector<UnfinishedImportItem> UnfinishedImportItem::fetchAll(Connection& connection, std::int64_t projectId) {
  static const std::string sql = std::string("WITH ") + kUnfinishedItems +
                                 R"( SELECT "importBatchId", "earliestId" FROM "unfinishedImportItems" ORDER BY 1)";
  std::vector<UnfinishedImportItem> items;
  for (auto& [batchId, earliestId] :
       connection.fetchAll<std::tuple<std::int64_t, std::optional<std::int64_t>>>(sql, projectId))
    items.push_back({batchId, earliestId});
  return items;
}

std::int64_t ImportProcessorFeature::Row::totalItemsCount() const {
  if (request.as<WatchedFolderRequest>()) return arrivingItemsCount;
  if (const auto* copy = request.as<TransferCopyRequest>()) {
    // The announced number is a floor, not a limit: with 40 items written and 100 announced the
    // total is 100, with 120 written it is 120. Once the batch is past being added, only the
    // written items count.
    if (status == ImportBatchStatus::notStarted || status == ImportBatchStatus::importing)
      return std::max(importItemsCount, copy->expectedFileCount.value_or(0));
    return importItemsCount;
  }
  if (const auto* watch = request.as<TransferWatchRequest>()) {
    if (!watch->arrivedBefore) return std::max(importItemsCount, watch->expectedFileCount.value_or(0));
    return importItemsCount;
  }
  return importItemsCount;
}

std::int64_t ImportProcessorFeature::Row::totalItemsCount(std::int64_t foundFiles) const {
  const bool adding = status == ImportBatchStatus::notStarted || status == ImportBatchStatus::inProgress ||
                      status == ImportBatchStatus::importing;
  // With 5 items written and 80 files found the total is 80, so the progress does not look nearly
  // done while the scan is ahead of the writing.
  if (!adding || request.as<WatchedFolderRequest>()) return totalItemsCount();
  return std::max(totalItemsCount(), foundFiles);
}

// Must choose by the same kind of request as `totalItemsCount`. In the example of items 10 to 14,
// all finished items against the arriving total would read 3 of 3 while 12 and 14 are still open;
// the right pair is 1 of 3.
std::int64_t ImportProcessorFeature::Row::finishedItemsCount() const {
  return request.as<WatchedFolderRequest>() ? finishedArrivingItemsCount : finishedImportItemsCount;
}

// An error stored for a batch in another status is not a reason to wait and is left out.
std::optional<std::string> ImportProcessorFeature::Row::waitingReason() const {
  const bool waiting = status == ImportBatchStatus::notStarted || status == ImportBatchStatus::inProgress;
  return waiting ? statusError : std::nullopt;
}

std::vector<ImportProcessorFeature::Row> ImportProcessorFeature::RowsQuery::fetch(Connection& connection) const {
  using Columns = std::tuple<std::int64_t, JSONColumn<ImportRequest>, ImportBatchStatus, std::optional<std::string>,
                             std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
  std::vector<Row> rows;
  // The error is the fourth column but the last member of `Row`. The four counts share one type,
  // so a swapped pair would still compile and only show as wrong progress.
  for (auto& [id, request, status, error, items, finished, arriving, finishedArriving] :
       connection.fetchAll<Columns>(rowsStatement(), projectId))
    rows.push_back(
        Row{id, std::move(request.value), status, items, finished, arriving, finishedArriving, std::move(error)});
  return rows;
}

}  // namespace pelora
