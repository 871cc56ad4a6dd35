/*
 * Takes import items from data version 0 to 1, a row at a time. Rows are read in slices by id,
 * each with its folder's root; the step builds the file location, asks the rendering client about
 * the file, and stores the answer together with the input type of the photo's edits. The returned
 * number goes into the run's progress even when the row stays at version 0.
 */
#include "ProjectModel/DataMigrations/ImportItem_v0.h"

#include "Concurrency/Cancellation.h"
#include "Database/JSONColumn.h"
#include "Dependencies/Dependencies.h"
#include "ImageSource/ImageSource.h"
#include "IssueReporting/ErrorDescription.h"
#include "LensCorrectionsModel/LensCorrectionsSupport.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ProjectModel/DataMigrations/MigrationSupport.h"
#include "URL/URL.h"

namespace pelora {

using dataMigrations::UnreadableRow;

std::vector<ImportItem_v0::WithRoot> ImportItem_v0::fetchSlice(Connection& connection, std::int64_t afterId) {
  // The left join keeps items without a folder, with a null root; an inner join would leave them
  // at version 0 for good.
  return connection.fetchAll<WithRoot>(
      "SELECT " + Selection<ImportItem_v0>::columnsOf("i").sql() +
          ", f.\"rootUrl\" FROM \"importItems\" i LEFT JOIN \"importFolders\" f ON i.\"importFolderId\" = f.\"id\""
          " WHERE i.\"dataVersion\" = 0 AND i.\"id\" > ? ORDER BY i.\"id\" LIMIT ?",
      afterId, dataMigrations::kSliceSize);
}

std::int64_t ImportItem_v0::migrate(const Database& database, const std::optional<std::string>& rootUrl) const {
  constexpr std::string_view record = "ImportItem_v0";
  if (dataVersion != ImportItemDataVersion::v0) return 1;
  std::optional<URL> url;
  try {
    url = dataMigrations::importItemFileURL(rootUrl, relativeUrl);
  } catch (const UnreadableRow& error) {
    dataMigrations::reportMigrationError(record, id, error.description);
    // Covers both steps counted for a row at version 0 (0 to 1, 1 to 2), since a retry would read
    // the same texts.
    return 2;
  }
  if (!url) {
    database.write([&](Connection& connection) {
      connection.execute("UPDATE \"importItems\" SET \"dataVersion\" = 1 WHERE \"id\" = ?", id);
    });
    return 1;
  }

  std::optional<PhotoRenderingInfoResponse> answer;
  try {
    // Asked before any transaction opens, so the database writer is not held while the file is
    // examined.
    answer = dependency<PhotoRenderingClient>().fetchInfo(ImageSourceReference::fromFileURL(*url));
  } catch (const CancellationError&) {
    throw;  // the run ends; nothing went wrong with the row
  } catch (...) {
    dataMigrations::reportMigrationError(record, id, describeError(std::current_exception()));
    return 1;
  }
  if (!answer) return 1;  // the file cannot be opened now (missing, or on an offline volume)

  const LensCorrectionsSupport support(answer->metadata.lensCorrections);
  std::optional<PipelineInputType> inputType;
  // Without a current pipeline the text stays absent, and the edits' earlier input type is
  // overwritten with NULL.
  if (answer->pipelineDocument.current) inputType = answer->pipelineDocument.current->inputType();
  std::optional<std::string> inputTypeText;
  if (inputType) inputTypeText = encodeColumnJSON(*inputType);
  // Both updates share one transaction: once the item is at version 1 this step no longer selects
  // it, so edits missed here would not be filled in later.
  database.write([&](Connection& connection) {
    connection.execute(
        "UPDATE \"importItems\" SET \"dataVersion\" = 1, \"lensCorrectionsSupport\" = ?,"
        " \"pipelineImageMetadata\" = ?, \"pipelineDocument\" = ? WHERE \"id\" = ?",
        encodeColumnJSON(support), encodeColumnJSON(answer->metadata), encodeColumnJSON(answer->pipelineDocument), id);
    connection.execute(
        "UPDATE \"projectEdits\" SET \"editsInputType\" = ? WHERE \"projectImageId\" IN"
        " (SELECT \"id\" FROM \"projectImages\" WHERE \"importItemId\" = ?)",
        inputTypeText, id);
  });
  return 1;
}

}  // namespace pelora
