/*
 * Answers a request with a metadata join, a resolved-photo query and a source-image query, each
 * limited to the requested ids. `fetch` files the results in maps by photo id, then walks the ids
 * and assembles each item from whichever maps have an entry. Stored documents pass through
 * `decodeDocument`, so a bad one costs a field and not the fetch.
 */
#include "PhotoGridFeature/CollectionItemsData.h"

#include <exception>
#include <set>
#include <string>
#include <tuple>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "DatabaseTables/SQLFragment.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/WorkingSet/JSONIdArray.h"

namespace pelora {

namespace {

template <class T>
std::optional<T> decodeDocument(const std::optional<std::string>& text, std::int64_t itemId, std::string_view column) {
  // A missing document is ordinary and is not reported; only text that fails to decode is.
  if (!text) return std::nullopt;
  try {
    return decodeColumnJSON<T>(*text);
  } catch (...) {
    reportIssue("The " + std::string(column) + " of photo " + std::to_string(itemId) +
                " does not decode; its cell shows it as absent: " + describeError(std::current_exception()));
    return std::nullopt;
  }
}

}  // namespace

CollectionItemsDataRequest::Value CollectionItemsDataRequest::fetch(Connection& connection) const {
  Value value;
  if (ids.empty()) return value;
  // One JSON text carries all the ids, so the SQL is the same for 3 ids or 300 and needs a single
  // bound value.
  const std::string idList = jsonIdArray(ids);

  using MetadataRow =
      std::tuple<std::int64_t, ImportItemStatus, std::optional<std::string>, std::optional<std::string>, XMPRating>;
  // Both joins are inner: a photo without a primary image or import item gives no row here, but
  // still gets its item in the last loop.
  const auto metadataRows = connection.fetchAll<MetadataRow>(
      "SELECT \"projectItems\".\"id\", \"importItems\".\"status\", \"importItems\".\"extractedMetadata\", "
      "\"importItems\".\"pipelineDocument\", \"projectItems\".\"rating\" FROM \"projectItems\" "
      "JOIN \"projectImages\" ON \"projectItems\".\"primaryImageId\" = \"projectImages\".\"id\" "
      "JOIN \"importItems\" ON \"projectImages\".\"importItemId\" = \"importItems\".\"id\" "
      "WHERE \"projectItems\".\"id\" IN (SELECT value FROM json_each(?))",
      idList);
  std::map<std::int64_t, CellSelection> metadata;
  for (const auto& [id, status, extracted, pipeline, rating] : metadataRows) {
    metadata.emplace(id, CellSelection{id, status, decodeDocument<ExtractedMetadata>(extracted, id, "extracted metadata"),
                                       decodeDocument<PipelineDocument>(pipeline, id, "pipeline document"), rating});
  }

  const SQLQuery items = SQLQuery::from("projectItems")
                             .where(SQLFragment::column("projectItems", "id") +
                                    " IN (SELECT value FROM json_each(" + SQLFragment::value(idList) + "))");
  std::map<std::int64_t, ResolvedPhoto> resolved;
  for (auto& photo : fetchAll<ResolvedPhoto>(connection, ResolvedPhoto::query(items))) {
    // Read before the photo is moved into the map.
    const std::int64_t id = photo.projectItemId;
    resolved.emplace(id, std::move(photo));
  }

  std::map<std::int64_t, std::vector<SourceImage>> images;
  // The set drops repeated ids; appending keeps each photo's images in the order they were
  // fetched.
  for (auto& image : SourceImagesRequest::projectItemIds(std::set<std::int64_t>(ids.begin(), ids.end())).fetch(connection))
    images[image.projectItemId].push_back(std::move(image));

  // With ids {7, 7} the second pass finds moved-from values, but `emplace` keeps the first item,
  // so the result is still right.
  for (const std::int64_t id : ids) {
    Item item{.id = id};
    if (auto found = metadata.find(id); found != metadata.end()) item.metadataItem = std::move(found->second);
    if (auto found = resolved.find(id); found != resolved.end()) item.editableItem = std::move(found->second);
    if (auto found = images.find(id); found != images.end()) item.sourceImages = std::move(found->second);
    value.items.emplace(id, std::move(item));
  }
  return value;
}

}  // namespace pelora
