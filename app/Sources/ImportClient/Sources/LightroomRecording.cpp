/*
 * Reads ratings, collections and memberships of the requested photos from a Lightroom catalog and
 * keeps them by file location, ready for the items as they are imported. `make` reads the catalog,
 * syncs its collections into the project database and builds the recording, which is then asked by
 * URL for a rating or to record an item. A catalog that cannot be opened gives no recording;
 * failed reads of ratings or collections are logged and leave that part out.
 */
#include "ImportClient/Sources/LightroomRecording.h"

#include <exception>
#include <set>
#include <utility>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "LightroomCatalog/LightroomCatalogReader.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& lightroomRecordingLogger() {
  static const Logger instance("Importing");
  return instance;
}

}  // namespace

// The rejected flag wins over stars: a rejected photo with 4 stars is `rejected`. No stars, or a
// number that is no XMP rating, gives zero.
XMPRating CatalogRecords::rating(const LightroomCatalog::Photo& photo) {
  if (photo.flag == LightroomCatalog::Flag::rejected) return XMPRating::rejected;
  if (!photo.rating) return XMPRating::zero;
  return xmpRatingFromRawValue(*photo.rating).value_or(XMPRating::zero);
}

std::optional<CatalogRecords> CatalogRecords::read(const LightroomCatalogPhotosImportRequest& request) {
  const std::string catalogPath = request.catalog.path();
  auto catalogUrl = AbsoluteURL::fromURL(request.catalog);
  if (!catalogUrl) {
    lightroomRecordingLogger().error("Opening %s failed: %s", catalogPath.c_str(),
                                     "the catalog's location is no file URL");
    return std::nullopt;
  }
  // Optional so that the reader can be opened inside the try and still be used after it.
  std::optional<LightroomCatalogReader> reader;
  try {
    reader.emplace(*catalogUrl);
  } catch (const std::exception& error) {
    lightroomRecordingLogger().error("Opening %s failed: %s", catalogPath.c_str(), error.what());
    return std::nullopt;
  }

  // A set, since several files may name the same photo.
  std::set<std::int64_t> photoIds;
  for (const auto& file : request.files) photoIds.insert(file.photoId);

  std::map<std::int64_t, XMPRating> ratingOfPhoto;
  try {
    // Lists rejected and unflagged photos beside the picked ones, so that a photo's flag does not
    // cost it its rating.
    const LightroomCatalog::Filter every{
        .flags = {LightroomCatalog::Flag::picked, std::nullopt, LightroomCatalog::Flag::rejected}};
    for (const auto& photo : reader->photos(LightroomCatalog::Scope::photos(photoIds), every,
                                            LightroomCatalog::Sort{LightroomCatalog::Sort::Field::captureTime, true}))
      ratingOfPhoto.try_emplace(photo.id, rating(photo));
  } catch (const std::exception& error) {
    lightroomRecordingLogger().error("Reading ratings from %s failed: %s", catalogPath.c_str(), error.what());
    // Drops what was gathered before the failure: the ratings count as a whole or not at all.
    ratingOfPhoto.clear();
  }

  CatalogRecords records{.catalogUrl = *catalogUrl};
  std::map<std::int64_t, std::set<std::int64_t>> memberships;
  try {
    auto collections = reader->collections();
    memberships = reader->collectionIds(photoIds);
    // Assigned only after the memberships were read too. If either read throws, `collections`
    // stays unset and `make` leaves the project's collection tree untouched.
    records.collections = std::move(collections);
  } catch (const std::exception& error) {
    lightroomRecordingLogger().error("Reading collections from %s failed: %s", catalogPath.c_str(), error.what());
    memberships.clear();
  }

  for (const auto& file : request.files) {
    // A file location that is no file URL cannot be found by a scan either.
    auto url = AbsoluteURL::fromURL(file.url);
    if (!url) continue;
    // A photo the catalog did not return gets no entry, which `rating` later answers with nothing;
    // a photo without stars has an entry of zero.
    if (auto found = ratingOfPhoto.find(file.photoId); found != ratingOfPhoto.end())
      records.ratings.try_emplace(*url, found->second);
    auto held = memberships.find(file.photoId);
    // Made even without memberships, so the item is still tied to its photo. When two files share
    // a location, the first one stays.
    records.photos.try_emplace(
        *url, LightroomCatalogPhoto{file.photoId, held == memberships.end() ? std::set<std::int64_t>{} : held->second});
  }
  return records;
}

LightroomRecording::LightroomRecording(std::int64_t projectId, AbsoluteURL catalogUrl,
                                       std::map<AbsoluteURL, XMPRating> ratings,
                                       std::map<AbsoluteURL, LightroomCatalogPhoto> photos,
                                       std::optional<LightroomCollectionTree> tree)
    : projectId_(projectId),
      catalogUrl_(std::move(catalogUrl)),
      ratings_(std::move(ratings)),
      photos_(std::move(photos)),
      tree_(std::move(tree)) {}

std::shared_ptr<const SourceRecording> LightroomRecording::make(std::int64_t projectId,
                                                                const LightroomCatalogPhotosImportRequest& request) {
  auto records = CatalogRecords::read(request);
  if (!records) return nullptr;
  std::optional<LightroomCollectionTree> tree;
  if (records->collections) {
    try {
      // If this write fails, the recording is still made, with an empty tree, so ratings and
      // photos are not lost.
      tree = dependency<DefaultDatabaseKey>().write([&](Connection& c) {
        return LightroomCollectionTree::sync(c, projectId, records->catalogUrl, *records->collections);
      });
    } catch (const std::exception& error) {
      lightroomRecordingLogger().error("Recording collections from %s failed: %s", request.catalog.path().c_str(),
                                       error.what());
    }
  }
  return std::make_shared<LightroomRecording>(projectId, records->catalogUrl, std::move(records->ratings),
                                              std::move(records->photos), std::move(tree));
}

std::optional<XMPRating> LightroomRecording::rating(const AbsoluteURL& url) const {
  auto found = ratings_.find(url);
  if (found == ratings_.end()) return std::nullopt;
  return found->second;
}

// Does nothing for a file the request did not name. The work goes through the caller's connection,
// and `tree_` may be empty here.
void LightroomRecording::record(Connection& connection, const AbsoluteURL& url, std::int64_t importItemId) const {
  auto found = photos_.find(url);
  if (found == photos_.end()) return;
  found->second.record(connection, projectId_, catalogUrl_, importItemId, tree_);
}

}  // namespace pelora
