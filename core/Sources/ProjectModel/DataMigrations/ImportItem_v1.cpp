/*
 * Raises import items from data version 1 to 2, one row at a time. The slice query reads each item
 * beside its folder's root text; the row step turns the two into a file URL, asks the rendering
 * client for lens corrections before it opens a write, and then stores the result. A row that is
 * not raised keeps version 1, so a later walk from the lowest id finds it again.
 */
#include "ProjectModel/DataMigrations/ImportItem_v1.h"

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

// The LEFT JOIN keeps items that have no folder: their root arrives as NULL, and `migrate` can
// still mark them.
std::vector<ImportItem_v1::WithRoot> ImportItem_v1::fetchSlice(Connection& connection, std::int64_t afterId) {
  return connection.fetchAll<WithRoot>(
      "SELECT " + Selection<ImportItem_v1>::columnsOf("i").sql() +
          ", f.\"rootUrl\" FROM \"importItems\" i LEFT JOIN \"importFolders\" f ON i.\"importFolderId\" = f.\"id\""
          " WHERE i.\"dataVersion\" = 1 AND i.\"id\" > ? ORDER BY i.\"id\" LIMIT ?",
      afterId, dataMigrations::kSliceSize);
}

std::int64_t ImportItem_v1::migrate(const Database& database, const std::optional<std::string>& rootUrl) const {
  constexpr std::string_view record = "ImportItem_v1";
  if (dataVersion != ImportItemDataVersion::v1) return 1;
  std::optional<URL> url;
  std::optional<ImageRenderingMetadata> stored;
  try {
    url = dataMigrations::importItemFileURL(rootUrl, relativeUrl);
    // Decoding the stored metadata ahead of the request means a damaged row is reported without
    // asking the client for anything.
    if (url)
      stored = dataMigrations::readColumn("pipelineImageMetadata", pipelineImageMetadata, [](std::string_view text) {
        return decodeColumnJSON<ImageRenderingMetadata>(text);
      });
  } catch (const UnreadableRow& error) {
    dataMigrations::reportMigrationError(record, id, error.description);
    return 1;
  }
  if (!url) {
    database.write([&](Connection& connection) {
      connection.execute("UPDATE \"importItems\" SET \"dataVersion\" = 2 WHERE \"id\" = ?", id);
    });
    return 1;
  }

  std::optional<LensCorrectionsResponse> answer;
  try {
    answer = dependency<PhotoRenderingClient>().fetchLensCorrections(ImageSourceReference::fromFileURL(*url));
  } catch (const CancellationError&) {
    throw;  // the run ends; nothing went wrong with the row
  } catch (...) {
    dataMigrations::reportMigrationError(record, id, describeError(std::current_exception()));
    return 1;
  }
  // No answer leaves the row at version 1 without a report, yet still counts as one step.
  if (!answer) return 1;

  const std::optional<LensCorrectionsMetadata>& metadata = answer->lensCorrectionsMetadata;
  const LensCorrectionsSupport support(metadata);
  ImageRenderingMetadata rendering;
  // With NULL stored metadata, the new value carries the lens corrections alone.
  if (stored) {
    rendering.ciImage = stored->ciImage;
    rendering.ciRAW = stored->ciRAW;
    rendering.libRAW = stored->libRAW;
  }
  rendering.lensCorrections = metadata;
  std::optional<std::string> preference;
  if (support.preference) preference = encodeColumnJSON(*support.preference);
  // Item and edits change in the same write: once the item is at version 2 the slice query passes
  // it by, so edits missed here would not be revisited.
  database.write([&](Connection& connection) {
    connection.execute(
        "UPDATE \"importItems\" SET \"dataVersion\" = 2, \"pipelineImageMetadata\" = ?,"
        " \"lensCorrectionsSupport\" = ? WHERE \"id\" = ?",
        encodeColumnJSON(rendering), encodeColumnJSON(support), id);
    // Without a preference the matching edits are set to NULL. SQLite's LIKE ignores ASCII case,
    // so "Lensfun" matches too.
    connection.execute(
        "UPDATE \"projectEdits\" SET \"editsLensCorrectionType\" = ? WHERE \"projectImageId\" IN"
        " (SELECT \"id\" FROM \"projectImages\" WHERE \"importItemId\" = ?)"
        " AND editsLensCorrectionType like '%lensfun%'",
        preference, id);
  });
  return 1;
}

}  // namespace pelora
