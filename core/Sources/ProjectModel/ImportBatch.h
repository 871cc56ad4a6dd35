// The import batches of a project (`imports`): one row per requested import,
// with its request, progress, counts and group.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// JSON: one key per field, the five optionals left out when absent.
template <class Key>
struct ImportBatchRow {
  Key id{};
  std::int64_t projectId = 0;
  // The projectGroups row that is the batch's group.
  std::optional<std::int64_t> defaultProjectGroupId;
  ImportBatchStatus status = ImportBatchStatus::notStarted;
  // The message of a failed batch.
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
  static auto codingFields() { return codingFieldsFromColumns<ImportBatchRow>(); }
  friend bool operator==(const ImportBatchRow&, const ImportBatchRow&) = default;

  // True for a batch whose request has a top-level "watchedFolder" member.
  static SQLFragment isWatchedFolder() {
    return "json_type(" + SQLFragment::column(tableName, "request") + ", '$.watchedFolder') IS NOT NULL";
  }
};
using ImportBatch = ImportBatchRow<RowKey>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ImportBatchStatus);
