// What the grid's cells show of the photos near the screen: per photo the
// overlay row (import status, stored metadata and pipeline documents,
// rating), the resolved photo the thumbnail renders from, and its image
// files. Asked only for the ids laid out around the viewport, so its cost
// follows the window, not the project.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "PhotoInfoFeature/SourceImages.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/ImportItem.h"

namespace pelora {

class Connection;

// The overlay row of one cell: the photo joined to its primary image and that
// image's import item.
struct CellSelection {
  std::int64_t id = 0;
  ImportItemStatus status = ImportItemStatus::notStarted;
  std::optional<ExtractedMetadata> extractedMetadata;
  std::optional<PipelineDocument> pipelineDocument;
  XMPRating rating = XMPRating::zero;
  bool operator==(const CellSelection&) const = default;

  // The same fields with the id optional, as a record's insert form has them.
  struct Draft {
    std::optional<std::int64_t> id;
    ImportItemStatus status = ImportItemStatus::notStarted;
    std::optional<ExtractedMetadata> extractedMetadata;
    std::optional<PipelineDocument> pipelineDocument;
    XMPRating rating = XMPRating::zero;
    bool operator==(const Draft&) const = default;
  };
};

struct CollectionItemsDataRequest {
  struct Item {
    std::int64_t id = 0;
    // None without a primary image or import item.
    std::optional<CellSelection> metadataItem;
    // None when the resolved-photo query has no row for the photo.
    std::optional<ResolvedPhoto> editableItem;
    // By ascending image id.
    std::vector<SourceImage> sourceImages;
    bool operator==(const Item&) const = default;
  };
  struct Value {
    // One entry per requested id; an unknown id has an empty entry.
    std::map<std::int64_t, Item> items;
    bool operator==(const Value&) const = default;
  };

  // In the order asked: the same ids in another order are another request.
  std::vector<std::int64_t> ids;

  // Three statements whatever the number of ids. Throws the database's
  // errors and those of a row whose required columns do not decode. A stored
  // document that does not decode is reported with its photo's id and read
  // as absent, so one bad row never blanks every cell.
  Value fetch(Connection& connection) const;

  bool operator==(const CollectionItemsDataRequest&) const = default;
};

}  // namespace pelora
