/*
 * Joins what the project already stores with what the photo library reports, and turns the result
 * into photo writer calls. The stored rows are read first and kept by local identifier, then the
 * library is asked about the same identifiers. One sorted pass over the request looks each asset
 * up in both answers and ends in markAlreadyImported, markUnreadable or add. Neither answer
 * changes during that pass, so which call an asset gets does not depend on the assets handled
 * before it.
 */
#include "ImportClient/Sources/PhotosAssetsSource.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

namespace {

struct IdentifierHash {
  std::size_t operator()(const PhotosAssetLocalIdentifier& id) const noexcept {
    return std::hash<std::string>()(id.rawValue);
  }
};

// The stored-asset row: local identifier (may be NULL), content type,
// import item id, project image id, project item id.
using StoredAssetRow =
    std::tuple<std::optional<std::string>, std::string, std::int64_t, std::int64_t, std::int64_t>;

// The text for an IN list: a count of 3 gives "?,?,?". Zero would give an empty list, but the
// caller's loop runs only while identifiers are left, so its count is at least 1.
std::string assetPlaceholders(std::size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ",?";
  return text;
}

std::vector<StoredAssetRow> readStoredAssets(Connection& connection, std::int64_t projectId,
                                             const std::vector<PhotosAssetLocalIdentifier>& identifiers) {
  std::vector<StoredAssetRow> rows;
  // With 500 identifiers per query, 1200 of them take three statements of 500, 500 and 200. An
  // identifier repeated in two slices brings its rows twice, which the lookup built in write
  // absorbs.
  for (std::size_t start = 0; start < identifiers.size(); start += PhotosAssetsSource::identifiersPerQuery) {
    const std::size_t count = std::min(PhotosAssetsSource::identifiersPerQuery, identifiers.size() - start);
    auto statement = connection.prepare(
        R"(SELECT "importItems"."assetLocalIdentifier", "importItems"."contentType", "importItems"."id", )"
        R"("projectImages"."id", "projectImages"."projectItemId" FROM "imports" )"
        R"(JOIN "importItems" ON "importItems"."importBatchId" = "imports"."id" )"
        R"(JOIN "projectImages" ON "projectImages"."importItemId" = "importItems"."id" )"
        R"(WHERE "imports"."projectId" = ? AND "importItems"."assetLocalIdentifier" IN ()" +
        assetPlaceholders(count) + R"() ORDER BY "projectImages"."id")");
    statement.bind(1, projectId);
    // Parameter 1 is the project, so the identifiers start at parameter 2.
    for (std::size_t i = 0; i < count; ++i)
      statement.bind(static_cast<int>(i + 2), identifiers[start + i].rawValue);
    RowReader row(statement);
    while (statement.step()) {
      row.rewind();
      rows.push_back(row.decodeRow<StoredAssetRow>());
    }
  }
  // Across slices the lowest project image id still comes first.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const StoredAssetRow& a, const StoredAssetRow& b) { return std::get<3>(a) < std::get<3>(b); });
  return rows;
}

}  // namespace

PhotosAssetsSource::PhotosAssetsSource(std::vector<PhotosAssetLocalIdentifier> localIdentifiers)
    : localIdentifiers(std::move(localIdentifiers)),
      database(dependency<DefaultDatabaseKey>()),
      imageInfoClient(dependency<ImageInfoClient>()),
      timeZone(dependency<TimeZoneKey>()) {}

void PhotosAssetsSource::write(PhotoWriter& writer) const {
  const std::int64_t projectId = writer.projectId();
  auto rows = database.read(
      [&](Connection& connection) { return readStoredAssets(connection, projectId, localIdentifiers); });

  std::unordered_map<PhotosAssetLocalIdentifier, StoredImage, IdentifierHash> stored;
  for (const auto& [identifier, contentType, importItemId, projectImageId, projectItemId] : rows) {
    if (!identifier) continue;
    PhotosAssetLocalIdentifier id{*identifier};
    // The rows come sorted by project image id and try_emplace keeps the first entry, so of
    // several images for one asset the lowest id stays.
    stored.try_emplace(id, StoredImage{ImageKey::photosAsset(id), UTType(contentType), importItemId, projectImageId,
                                       projectItemId});
  }

  // Asks about the stored assets too, since their creation dates are needed to place them in the
  // order below.
  const auto information = imageInfoClient.readPhotosAssetInfo(localIdentifiers);

  auto creationDate = [&](const PhotosAssetLocalIdentifier& id) -> std::optional<Date> {
    auto found = information.find(id);
    if (found == information.end()) return std::nullopt;
    return found->second.creationDate;
  };
  std::vector<std::pair<std::size_t, std::optional<Date>>> order;
  order.reserve(localIdentifiers.size());
  for (std::size_t i = 0; i < localIdentifiers.size(); ++i) order.emplace_back(i, creationDate(localIdentifiers[i]));
  // Dated entries go before undated ones, and two undated entries compare as equal, which leaves
  // them in request order. Dates of none, May and March at positions 0, 1 and 2 give the order 2,
  // 1, 0.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (a.second && b.second) return *a.second < *b.second;
    return a.second.has_value() && !b.second.has_value();
  });

  for (const auto& [position, date] : order) {
    const auto& id = localIdentifiers[position];
    // Checked before the library's answer, so an asset that was imported and has since left the
    // library counts as imported and not as unreadable.
    if (auto found = stored.find(id); found != stored.end()) {
      writer.markAlreadyImported(found->second);
      continue;
    }
    auto asset = information.find(id);
    if (asset == information.end() || asset->second.originals.empty()) {
      writer.markUnreadable(ImageKey::photosAsset(id), PhotosAssetNotFoundError().what());
      continue;
    }
    const auto& info = asset->second;
    const std::optional<CaptureDateTime> captured = info.captureDateTime(timeZone);
    std::vector<FoundImage> images;
    images.reserve(info.originals.size());
    for (const auto& original : info.originals) {
      NewImportedImage image{
          .location = NewImageLocation::photosAsset(
              ImportItemPhotosAsset{original.reference.localIdentifier, info.cloudIdentifier}),
          .contentType = original.reference.contentType,
          .metadata = std::nullopt,
          .originalFileName = original.originalFileName,
          .captureDateTime = captured,
          .captureOffsetSeconds = std::nullopt,
      };
      // Every original gets the key of the asset, while its location carries the identifier from
      // its own reference. All of them go to the writer in a single add call, which makes them one
      // photo.
      images.push_back(FoundImage{ImageKey::photosAsset(info.localIdentifier), std::move(image), std::nullopt});
    }
    std::optional<XMPRating> rating;
    if (info.rating) rating = xmpRatingFromRawValue(*info.rating);
    writer.add(images, {}, {}, rating);
  }
}

}  // namespace pelora
