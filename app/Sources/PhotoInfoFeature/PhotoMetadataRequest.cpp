/*
 * Reads one photo's metadata by completing a shared SELECT with a condition, either a photo id or
 * a working-set scope, and turning the row into a MetadataDetail. The joins run from the photo
 * through its primary image to the import item, which supplies all but the id and the rating.
 */
#include "PhotoInfoFeature/PhotoMetadataRequest.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "ProjectModel/ImportItem.h"

namespace pelora {

namespace {

// The photo's own row, the image it is shown from and that image's import
// item: a photo without either gives no row.
constexpr std::string_view metadataSelection =
    "SELECT \"projectItems\".\"id\", \"importItems\".\"status\", \"importItems\".\"extractedMetadata\", "
    "\"importItems\".\"pipelineDocument\", \"projectItems\".\"rating\", \"importItems\".\"statusError\" "
    "FROM \"projectItems\" "
    "JOIN \"projectImages\" ON \"projectItems\".\"primaryImageId\" = \"projectImages\".\"id\" "
    "JOIN \"importItems\" ON \"projectImages\".\"importItemId\" = \"importItems\".\"id\" WHERE ";

using Row = std::tuple<std::int64_t, ImportItemStatus, std::optional<JSONColumn<ExtractedMetadata>>,
                       std::optional<JSONColumn<PipelineDocument>>, XMPRating, std::optional<std::string>>;

}  // namespace

PhotoMetadataRequest::Value PhotoMetadataRequest::fetch(Connection& connection) const {
  std::optional<Row> row;
  if (const auto* one = std::get_if<ProjectItemId>(&condition)) {
    // The shared text ends in WHERE, so each branch must append a complete condition.
    row = connection.fetchOne<Row>(std::string(metadataSelection) + "\"projectItems\".\"id\" = ?", one->id);
  } else {
    const auto scope = std::get<Scope>(condition).scope;
    row = connection.fetchOne<Row>(std::string(metadataSelection) + projectItemInWorkingSetScope(scope));
  }
  if (!row) return MetadataDetail::loading;
  // The names bind by position: the SELECT list, Row and this line must keep the same order. They
  // refer into the row, which lets the values be moved out below.
  auto& [id, status, extracted, document, rating, statusError] = *row;
  MetadataDetail detail;
  // A null metadata column still counts as loaded, with empty metadata, whereas a null pipeline
  // document becomes unavailable.
  detail.imageMetadata =
      RequiredMetadata<ImageMetadata>::loaded(extracted ? std::move(extracted->value.imageMetadata) : ImageMetadata{});
  detail.pipelineDocument = document ? OptionalMetadata<PipelineDocument>::loaded(std::move(document->value))
                                     : OptionalMetadata<PipelineDocument>::unavailable();
  detail.rating = RequiredMetadata<XMPRating>::loaded(rating);
  // Error text stored under any other status is left out of the detail.
  if (status == ImportItemStatus::processingFailed) detail.importFailure = std::move(statusError);
  return detail;
}

}  // namespace pelora
