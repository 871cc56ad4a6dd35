// The imported image sources of a project (`importItems`): one row per
// imported file or photo-library asset, with its batch, location, content
// type, the facts read from it during processing and its processing state.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "Coding/JSONDocument.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "ProjectModel/StoredValues.h"
#include "ProjectModel/Tables/ImportItemLocation.h"

namespace pelora {

// The processing state of an item; stored and coded as its case name.
enum class ImportItemStatus { notStarted, processing, processed, processingFailed, processingDeferred };
PELORA_ENUM_TEXTS(ImportItemStatus, {notStarted, "notStarted"}, {processing, "processing"},
                  {processed, "processed"}, {processingFailed, "processingFailed"},
                  {processingDeferred, "processingDeferred"})

// The layout version of a row's documents; stored and coded as its integer.
// `v2` is current.
enum class ImportItemDataVersion { v0, v1, v2 };
PELORA_ENUM_RAW_VALUES(ImportItemDataVersion, {v0, 0}, {v1, 1}, {v2, 2})

class Connection;

// The upgrade steps the import items table needs to reach `v2`.
std::int64_t countPendingImportItemMigrations(Connection& connection);

struct OrientedNativeSize {
  double width = 0;
  double height = 0;
  bool operator==(const OrientedNativeSize&) const = default;
};

// A row is 18 columns wide: 14 plain ones and the four of `location`. The
// rendering documents whose models are not built yet are held as unread JSON
// and written back unchanged. JSON: one key per field, the
// ten optionals left out when absent.
class Connection;

// Processing status of items; each runs on the caller's transaction. An id
// without a row changes nothing.
namespace importItemStatus {
// processing -> notStarted, `statusError` kept.
void resetInterruptedProcessing(Connection& connection);
// processing, no error text.
void markProcessing(Connection& connection, std::int64_t id);
bool isProcessing(Connection& connection, std::int64_t id);
void setStatus(Connection& connection, std::int64_t id, ImportItemStatus status,
               const std::optional<std::string>& error);
// processingDeferred -> notStarted, error cleared; other items untouched.
void requeueDeferred(Connection& connection, const std::set<std::int64_t>& ids);
// Processing ended: processed, failed or deferred.
SQLFragment hasFinishedProcessing();
// processed or failed; deferred items are not.
SQLFragment isProcessedOrFailed();
SQLFragment hasPipelineDocument();
}  // namespace importItemStatus

// Assignments for the caller's own updates of `importItems`.
struct ImportItemUpdates {
  // notStarted, no error text.
  static SQLAssignments resetStatus();
  // `extractedMetadata` in its stored form, then `originalFileName`,
  // `originalDateTime` and `originalDateTimeOffset` from its image metadata,
  // so the three columns always mirror the stored document: each NULL when
  // there is no metadata or it lacks that value (a capture date that names
  // no day, "0000-00-00", counts as none: the photo is undated).
  static SQLAssignments setExtractedMetadata(const std::optional<ExtractedMetadata>& metadata);
};

// True for the items whose file is missing or whose folder's volume is
// offline (the rows of the view `unavailableImportItems`).
SQLFragment importItemIsUnavailable();

template <class Key>
struct ImportItemRow {
  using DataVersion = ImportItemDataVersion;

  Key id{};
  DataVersion dataVersion = DataVersion::v2;
  // The imports row that brought the item in.
  std::int64_t importBatchId = 0;
  std::optional<ImportItemLocation> location;
  ContentType contentType;
  std::optional<ExtractedMetadata> extractedMetadata;
  ImportItemStatus status = ImportItemStatus::notStarted;
  // The message of a failed processing.
  std::optional<std::string> statusError;
  std::optional<std::string> originalFileName;
  std::optional<CaptureDateTime> originalDateTime;
  // The capture time's offset in seconds.
  std::optional<std::int64_t> originalDateTimeOffset;
  std::optional<ImageRenderingMetadata> pipelineImageMetadata;
  std::optional<PipelineDocument> pipelineDocument;
  std::optional<JSONDocument> lensCorrectionsSupport;  // LensCorrectionsSupport
  std::optional<AvailableColorMatrices> availableColorMatrices;

  // The oriented native size of the current pipeline option; nothing without
  // a pipeline document or a current option.
  std::optional<OrientedNativeSize> orientedNativeSize() const {
    if (!pipelineDocument) return std::nullopt;
    auto option = pipelineDocument->currentOption();
    if (!option) return std::nullopt;
    return OrientedNativeSize{static_cast<double>(option->orientedNativeSize.width()),
                              static_cast<double>(option->orientedNativeSize.height())};
  }
  // Width divided by height of that size.
  std::optional<double> ratio() const {
    auto size = orientedNativeSize();
    if (!size) return std::nullopt;
    return size->width / size->height;
  }

  using Draft = ImportItemRow<DraftKey>;
  static constexpr std::string_view tableName = "importItems";
  static constexpr auto tableColumns() {
    using R = ImportItemRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("dataVersion", &R::dataVersion).defaulted(),
                      column("importBatchId", &R::importBatchId),
                      enumerationGroup("location", &R::location),
                      column("contentType", &R::contentType),
                      column("extractedMetadata", &R::extractedMetadata).json(),
                      column("status", &R::status).defaulted(),
                      column("statusError", &R::statusError),
                      column("originalFileName", &R::originalFileName),
                      column("originalDateTime", &R::originalDateTime),
                      column("originalDateTimeOffset", &R::originalDateTimeOffset),
                      column("pipelineImageMetadata", &R::pipelineImageMetadata).json(),
                      column("pipelineDocument", &R::pipelineDocument).json(),
                      column("lensCorrectionsSupport", &R::lensCorrectionsSupport).json(),
                      column("availableColorMatrices", &R::availableColorMatrices).json()};
  }
  template <class Record = ImportItemRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ImportItemRow&) const = default;

  static std::int64_t countPendingMigrations(Connection& connection) {
    return countPendingImportItemMigrations(connection);
  }

  using Updates = ImportItemUpdates;
  static SQLAssignments setExtractedMetadata(const std::optional<ExtractedMetadata>& metadata) {
    return ImportItemUpdates::setExtractedMetadata(metadata);
  }
  static SQLFragment isUnavailable() { return importItemIsUnavailable(); }
  static void resetInterruptedProcessing(Connection& c) { importItemStatus::resetInterruptedProcessing(c); }
  static void markProcessing(Connection& c, std::int64_t id) { importItemStatus::markProcessing(c, id); }
  static bool isProcessing(Connection& c, std::int64_t id) { return importItemStatus::isProcessing(c, id); }
  static void setStatus(Connection& c, std::int64_t id, ImportItemStatus status,
                        const std::optional<std::string>& error) {
    importItemStatus::setStatus(c, id, status, error);
  }
  static void requeueDeferred(Connection& c, const std::set<std::int64_t>& ids) {
    importItemStatus::requeueDeferred(c, ids);
  }
  static SQLFragment hasFinishedProcessing() { return importItemStatus::hasFinishedProcessing(); }
  static SQLFragment isProcessedOrFailed() { return importItemStatus::isProcessedOrFailed(); }
  static SQLFragment hasPipelineDocument() { return importItemStatus::hasPipelineDocument(); }
};
using ImportItem = ImportItemRow<RowKey>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ImportItemStatus);
PELORA_INTEGER_ENUM_COLUMN(pelora::ImportItemDataVersion);
