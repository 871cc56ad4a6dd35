#include "ImportClient/Service/ImageProcessing.h"

#include <algorithm>
#include <exception>
#include <string>
#include <tuple>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/Tables/ImportItemUrlResolving.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger instance("Importing");
  return instance;
}

constexpr std::size_t sliceSize = 500;

}  // namespace

void ImageProcessingQueue::run() const {
  auto [stream, continuation] = AsyncStream<int>::makeStream();
  while (stream.next()) {
  }
}

std::vector<ItemReImporter::Item> ItemReImporter::fetchItems(const std::set<std::int64_t>& importItemIds) const {
  const std::vector<std::int64_t> ids(importItemIds.begin(), importItemIds.end());
  return database.read([&](Connection& c) {
    std::vector<Item> items;
    for (std::size_t start = 0; start < ids.size(); start += sliceSize) {
      std::vector<DatabaseValue> slice;
      for (std::size_t i = start; i < std::min(ids.size(), start + sliceSize); ++i) slice.emplace_back(ids[i]);
      const SQLFragment query =
          SQLFragment(R"(SELECT "importItems"."id", "importFolders"."rootUrl", "importItems"."importFolderId", )"
                      R"("importItems"."relativeUrl", "importItems"."assetLocalIdentifier", )"
                      R"("importItems"."assetCloudIdentifier", "importItems"."contentType", )") +
          ImportItem::isUnavailable() +
          R"( FROM "importItems" LEFT JOIN "importFolders" ON "importItems"."importFolderId" = "importFolders"."id")"
          " WHERE " + inList(SQLFragment::column("importItems", "id"), slice) + " AND " +
          ImportItem::hasFinishedProcessing();
      using Row = std::tuple<std::int64_t, std::optional<std::string>, std::optional<std::int64_t>,
                             std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                             std::string, bool>;
      for (const auto& [id, root, folderId, relative, asset, cloud, type, unavailable] : fetchAll<Row>(c, query)) {
        Item item{.id = id, .contentType = ContentType(type), .isUnavailable = unavailable};
        if (root) item.rootUrl = RootURL::fromRawValue(*root);
        // The first case whose columns are all set, as the table reads it.
        if (folderId && relative) {
          if (auto url = RelativeURL::fromRawValue(*relative)) item.location = ImportItemFile{*folderId, *url};
        } else if (asset) {
          std::optional<PhotosAssetCloudIdentifier> cloudId;
          if (cloud) cloudId = PhotosAssetCloudIdentifier{*cloud};
          item.location = ImportItemPhotosAsset{PhotosAssetLocalIdentifier{*asset}, cloudId};
        }
        items.push_back(std::move(item));
      }
    }
    return items;
  });
}

std::optional<ImageMetadata> ItemReImporter::readMetadata(const Item& item) const {
  auto fileURL = url(item);
  if (!fileURL) return std::nullopt;
  try {
    auto source = ImageSourceFile::fromFileURL(*fileURL);
    return imageInfoClient.readMetadata(*source);
  } catch (const CancellationError&) {
    throw;
  } catch (const std::exception& error) {
    logger().notice("Re-import could not read item %lld: %s", static_cast<long long>(item.id), error.what());
    return std::nullopt;
  }
}

bool ItemReImporter::rewrite(const Item& item, const SQLAssignments& update) const {
  try {
    return database.write([&](Connection& c) {
      const SQLFragment statement =
          updateStatement("importItems", update,
                          SQLFragment::column("importItems", "id") + " = " + SQLFragment::value(item.id) + " AND " +
                              ImportItem::hasFinishedProcessing() + " AND NOT (" + ImportItem::isUnavailable() + ")") +
          R"( RETURNING "id")";
      return fetchOne<std::int64_t>(c, statement).has_value();
    });
  } catch (const CancellationError&) {
    return false;
  } catch (const std::exception& error) {
    reportIssue(error.what());
    return false;
  }
}

ReImportOutcome ItemReImporter::reImport(const std::set<std::int64_t>& importItemIds) const {
  ReImportOutcome outcome;
  if (importItemIds.empty()) return outcome;
  for (const auto& item : fetchItems(importItemIds)) {
    checkCancellation();
    if (item.isUnavailable) {
      ++outcome.unavailable;
      continue;
    }
    if (!item.location) {
      ++outcome.unreadable;
      continue;
    }
    SQLAssignments update;
    if (std::holds_alternative<ImportItemFile>(*item.location)) {
      auto metadata = readMetadata(item);
      if (!metadata) {
        ++outcome.unreadable;
        continue;
      }
      update = ImportItem::Updates::setExtractedMetadata(ExtractedMetadata{*metadata});
    }
    update += ImportItem::Updates::resetStatus();
    if (rewrite(item, update))
      ++outcome.reread;
    else
      ++outcome.unreadable;
  }
  return outcome;
}

}  // namespace pelora
