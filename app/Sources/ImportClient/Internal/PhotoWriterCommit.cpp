// The commit transaction of the photo writer: every statement of one commit,
// inside the caller's write.
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "ImageFiles/ImageFiles.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "ImportClient/Sources/SourceRecording.h"
#include "Logging/Logger.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectGroup.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/StoredValues.h"

namespace pelora {

namespace {

const Logger& commitLogger() {
  static const Logger instance("Importing");
  return instance;
}

std::int64_t insertedId(std::optional<std::int64_t> id) {
  if (!id) throw MissingInsertedRowError();
  return *id;
}

// The folders one commit has found or registered without a bookmark to
// store: registering such a folder again would find the same row.
using KnownFolders = std::unordered_map<RootURL, std::int64_t>;

std::int64_t findOrInsertFolder(Connection& connection, KnownFolders& known, const RootURL& root,
                                std::int64_t projectId, const std::optional<BookmarkedURL>& bookmark) {
  if (!bookmark) {
    if (auto found = known.find(root); found != known.end()) return found->second;
  }
  auto id = ImportFolder::findOrInsert(connection, root, projectId, bookmark);
  known[root] = id;
  return id;
}

// The import item location of a new image, registering the folders its
// file needs.
ImportItemLocation resolveLocation(Connection& connection, KnownFolders& known, const NewImageLocation& location,
                                   std::int64_t projectId) {
  if (const auto* asset = std::get_if<ImportItemPhotosAsset>(&location.value)) return *asset;
  const auto& file = std::get<NewImageLocation::File>(location.value);
  std::optional<BookmarkedURL> bookmark;
  bool bookmarkChosen = false;
  for (const auto& folder : file.newFolders) {
    if (folder.rootUrl.rawValue() != file.folder.rawValue()) {
      findOrInsertFolder(connection, known, folder.rootUrl, projectId, folder.bookmark);
    } else if (!bookmarkChosen) {
      bookmark = folder.bookmark;
      bookmarkChosen = true;
    }
  }
  return ImportItemFile{findOrInsertFolder(connection, known, file.folder, projectId, bookmark), file.relativeUrl};
}

std::optional<ProjectImageRole> projectImageRole(const UTType& contentType) {
  auto role = imageRole(contentType);
  if (!role) return std::nullopt;
  return *role == ImageRole::raw ? ProjectImageRole::raw : ProjectImageRole::sooc;
}

// One image of a project item as the database holds it: its id and type
// for the roles, and the stored image the writer keeps (none for an image
// whose location no longer forms a key).
struct ItemImage {
  std::int64_t projectImageId = 0;
  UTType contentType = UTType::data();
  std::optional<StoredImage> stored;
};

// The images of `projectItemId`, in image id order.
std::vector<ItemImage> imagesOfItem(Connection& connection, std::int64_t projectItemId) {
  std::vector<ItemImage> images;
  const auto rows = connection.fetchAll<std::tuple<std::int64_t, std::string, std::int64_t, std::optional<std::string>,
                                                   std::optional<std::string>, std::optional<std::string>>>(
      R"(SELECT "projectImages"."id", "importItems"."contentType", "importItems"."id", "importFolders"."rootUrl", )"
      R"("importItems"."relativeUrl", "importItems"."assetLocalIdentifier" FROM "projectImages" )"
      R"(JOIN "importItems" ON "importItems"."id" = "projectImages"."importItemId" )"
      R"(LEFT JOIN "importFolders" ON "importFolders"."id" = "importItems"."importFolderId" )"
      R"(WHERE "projectImages"."projectItemId" = ? ORDER BY "projectImages"."id")",
      projectItemId);
  for (const auto& [imageId, typeIdentifier, importItemId, rootText, relativeText, assetIdentifier] : rows) {
    ItemImage image{imageId, UTType(typeIdentifier), std::nullopt};
    std::optional<ImageKey> key;
    if (rootText && relativeText) {
      auto root = RootURL::fromRawValue(*rootText);
      auto relative = RelativeURL::fromRawValue(*relativeText);
      if (root && relative) key = ImageKey::file(AbsoluteURL::fromRelative(*relative, *root));
    } else if (assetIdentifier) {
      key = ImageKey::photosAsset(PhotosAssetLocalIdentifier{*assetIdentifier});
    }
    if (key) image.stored = StoredImage{*key, image.contentType, importItemId, imageId, projectItemId};
    images.push_back(std::move(image));
  }
  return images;
}

// The image the project holds already under the key of a new image, if
// any: for a file one whose import item lies at the same place of the same
// import folder, for an Apple Photos asset one whose import item names the
// asset; the one with the lowest image id, as the sources pick. A stored
// type the type table does not know does not count, as it does not for the
// sources (such a file is imported again).
std::optional<StoredImage> heldImage(Connection& connection, const ImageKey& key, const ImportItemLocation& location,
                                     std::int64_t projectId) {
  using Row = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>;
  std::vector<Row> rows;
  if (const auto* file = std::get_if<ImportItemFile>(&location)) {
    rows = connection.fetchAll<Row>(
        R"(SELECT "importItems"."contentType", "importItems"."id", "projectImages"."id", "projectImages"."projectItemId" )"
        R"(FROM "importItems" JOIN "projectImages" ON "projectImages"."importItemId" = "importItems"."id" )"
        R"(WHERE "importItems"."importFolderId" = ? AND "importItems"."relativeUrl" = ? ORDER BY "projectImages"."id")",
        file->importFolderId, file->relativeUrl.rawValue());
  } else if (const auto* asset = key.assetIdentifier()) {
    rows = connection.fetchAll<Row>(
        R"(SELECT "importItems"."contentType", "importItems"."id", "projectImages"."id", "projectImages"."projectItemId" )"
        R"(FROM "imports" JOIN "importItems" ON "importItems"."importBatchId" = "imports"."id" )"
        R"(JOIN "projectImages" ON "projectImages"."importItemId" = "importItems"."id" )"
        R"(WHERE "imports"."projectId" = ? AND "importItems"."assetLocalIdentifier" = ? ORDER BY "projectImages"."id")",
        projectId, asset->rawValue);
  }
  for (const auto& [typeIdentifier, importItemId, projectImageId, projectItemId] : rows) {
    UTType type(typeIdentifier);
    if (!type.isDeclared()) continue;
    return StoredImage{key, std::move(type), importItemId, projectImageId, projectItemId};
  }
  return std::nullopt;
}

// A file record the project lost (a salvage of its damaged database put
// it back without a place: no file, no asset, failed) whose photo waits for
// its file: the one the new file at `file` is, when its facts tell it from
// every other such record: its type and capture day known and the same as
// the file's, and its camera and lens the same where both are known. The
// record takes the file's place then, to be read again as a file just
// found, and the file is held by it rather than added beside it.
std::optional<StoredImage> claimWaitingRecord(Connection& connection, const ImageKey& key, const ImportItemFile& file,
                                              const NewImportedImage& image,
                                              const std::optional<JSONColumn<ExtractedMetadata>>& metadata,
                                              std::int64_t projectId) {
  using Row = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
  const auto rows = connection.fetchAll<Row>(
      R"(WITH "found" AS (SELECT ?2 AS "contentType", substr(?3, 1, 10) AS "captureDay", )"
      R"(nullif(trim(json_extract(?4, '$.imageMetadata.cameraMake'), char(32, 9, 10, 13)), '') AS "cameraMake", )"
      R"(nullif(trim(json_extract(?4, '$.imageMetadata.cameraModel'), char(32, 9, 10, 13)), '') AS "cameraModel", )"
      R"(nullif(trim(json_extract(?4, '$.imageMetadata.lensModel'), char(32, 9, 10, 13)), '') AS "lensModel") )"
      // From the facts of the file's day (their index), then each record.
      R"(SELECT "w"."id", "p"."id", "p"."projectItemId" FROM "found" "n" )"
      R"(CROSS JOIN "importItemFacts" "f" ON "f"."captureDay" = "n"."captureDay" )"
      R"(CROSS JOIN "importItems" "w" ON "w"."id" = "f"."importItemId" )"
      R"(CROSS JOIN "imports" "b" ON "b"."id" = "w"."importBatchId" )"
      R"(CROSS JOIN "projectImages" "p" ON "p"."importItemId" = "w"."id" )"
      R"(WHERE "b"."projectId" = ?1 AND "w"."status" = 'processingFailed' AND "w"."relativeUrl" IS NULL )"
      R"(AND "w"."assetLocalIdentifier" IS NULL AND "f"."contentType" = "n"."contentType" )"
      R"(AND "f"."captureDay" = "n"."captureDay" )"
      R"(AND ("f"."cameraMake" IS NULL OR "n"."cameraMake" IS NULL OR "f"."cameraMake" = "n"."cameraMake") )"
      R"(AND ("f"."cameraModel" IS NULL OR "n"."cameraModel" IS NULL OR "f"."cameraModel" = "n"."cameraModel") )"
      R"(AND ("f"."lensModel" IS NULL OR "n"."lensModel" IS NULL OR "f"."lensModel" = "n"."lensModel") )"
      R"(ORDER BY "p"."id" LIMIT 2)",
      projectId, image.contentType.identifier(), image.captureDateTime, metadata);
  if (rows.size() != 1) return std::nullopt;
  const auto& [importItemId, projectImageId, projectItemId] = rows.front();
  connection.execute(
      R"(UPDATE "importItems" SET "importFolderId" = ?, "relativeUrl" = ?, "contentType" = ?, "status" = 'notStarted', )"
      R"("statusError" = NULL WHERE "id" = ?)",
      file.importFolderId, file.relativeUrl, image.contentType.identifier(), importItemId);
  return StoredImage{key, image.contentType, importItemId, projectImageId, projectItemId};
}

// The photo's result, and the new import item id of each written image.
struct WrittenPhoto {
  CommittedPhoto committed;
  std::vector<std::optional<std::int64_t>> importItemIds;  // per image of the entry; none for one held already
};

WrittenPhoto writePhoto(Connection& connection, KnownFolders& known, const PhotoWriter::Pending& entry,
                        std::int64_t projectId, std::int64_t importBatchId, std::optional<std::int64_t> groupId,
                        bool recordsWait) {
  auto unfinished = connection.fetchOne<std::int64_t>(
      R"(SELECT count(*) FROM "imports" WHERE "id" = ? AND "status" IN ('notStarted', 'inProgress', 'importing'))",
      importBatchId);
  if (unfinished.value_or(0) == 0) throw CancellationError();

  WrittenPhoto result;
  CommittedPhoto& photo = result.committed;
  result.importItemIds.assign(entry.images.size(), std::nullopt);

  // Where each new image goes, and what the project holds there already:
  // another batch may have written it since this one's source looked.
  std::vector<ImportItemLocation> locations;
  std::vector<bool> isHeld;
  locations.reserve(entry.images.size());
  std::unordered_map<ImageKey, std::optional<StoredImage>> heldByKey;
  for (const auto& found : entry.images) {
    locations.push_back(resolveLocation(connection, known, found.image.location, projectId));
    auto [held, first] = heldByKey.try_emplace(found.key);
    if (first) {
      held->second = heldImage(connection, found.key, locations.back(), projectId);
      if (!held->second && recordsWait) {
        if (const auto* file = std::get_if<ImportItemFile>(&locations.back())) {
          const auto& image = found.image;
          auto metadata = image.metadata
                              ? std::optional(JSONColumn<ExtractedMetadata>{ExtractedMetadata{*image.metadata}})
                              : std::nullopt;
          held->second = claimWaitingRecord(connection, found.key, *file, image, metadata, projectId);
        }
      }
      if (held->second) photo.alreadyStored.push_back(*held->second);
    }
    isHeld.push_back(held->second.has_value());
  }

  // The item the photo extends: its own, else the one holding the first of
  // its images held already.
  photo.projectItemId = entry.projectItemId;
  if (!photo.projectItemId && !photo.alreadyStored.empty()) photo.projectItemId = photo.alreadyStored.front().projectItemId;

  // The images of that item: those the writer knows, then any other the
  // database holds (an image another batch added), so that every role is
  // given once.
  std::vector<ItemImage> itemImages;
  for (const auto& stored : entry.storedImages) itemImages.push_back({stored.projectImageId, stored.contentType, stored});
  if (photo.projectItemId) {
    for (auto& image : imagesOfItem(connection, *photo.projectItemId)) {
      const bool known = std::any_of(itemImages.begin(), itemImages.end(), [&](const ItemImage& listed) {
        return listed.projectImageId == image.projectImageId;
      });
      if (!known) itemImages.push_back(std::move(image));
    }
  }
  for (const auto& image : itemImages)
    if (image.stored) photo.itemImages.push_back(*image.stored);

  std::vector<std::size_t> fresh;
  for (std::size_t n = 0; n < entry.images.size(); ++n)
    if (!isHeld[n]) fresh.push_back(n);
  if (fresh.empty()) return result;

  if (!photo.projectItemId) {
    photo.projectItemId = insertedId(connection.fetchOne<std::int64_t>(
        R"(INSERT INTO "projectItems" ("projectId", "primaryImageId", "rating") VALUES (?, NULL, ?) RETURNING "id")",
        projectId, entry.rating.value_or(XMPRating::zero)));
    if (groupId) ProjectGroupItem::insertItems(connection, *groupId, {*photo.projectItemId});
  }
  const std::int64_t item = *photo.projectItemId;

  // Every image's role follows from the whole photo, known before anything
  // is inserted: a photo of one image has none; otherwise RAW images are
  // `raw` and JPEG, HEIC and HEIF images `sooc`. A photo holds each role
  // at most once (the schema's unique index on item and role), so a second
  // image of a role already given, such as a HEIC beside a JPEG, has none.
  const std::size_t total = itemImages.size() + fresh.size();
  std::vector<std::optional<ProjectImageRole>> roles;
  roles.reserve(total);
  bool rawGiven = false, soocGiven = false;
  auto nextRole = [&](const UTType& contentType) {
    auto role = total >= 2 ? projectImageRole(contentType) : std::nullopt;
    if (role) {
      bool& given = *role == ProjectImageRole::raw ? rawGiven : soocGiven;
      if (given) role.reset();
      else given = true;
    }
    roles.push_back(role);
  };
  for (const auto& stored : itemImages) nextRole(stored.contentType);
  for (auto n : fresh) nextRole(entry.images[n].image.contentType);

  // Images stored before get their role written again.
  std::vector<std::pair<std::int64_t, const UTType*>> imageList;
  imageList.reserve(total);
  for (std::size_t i = 0; i < itemImages.size(); ++i) {
    const auto& stored = itemImages[i];
    connection.execute(R"(UPDATE "projectImages" SET "role" = ? WHERE "id" = ?)", roles[i], stored.projectImageId);
    imageList.emplace_back(stored.projectImageId, &stored.contentType);
  }

  for (std::size_t f = 0; f < fresh.size(); ++f) {
    const std::size_t n = fresh[f];
    const auto& found = entry.images[n];
    const auto& image = found.image;
    const auto& location = locations[n];
    const auto* file = std::get_if<ImportItemFile>(&location);
    const auto* asset = std::get_if<ImportItemPhotosAsset>(&location);
    auto metadata = image.metadata ? std::optional(JSONColumn<ExtractedMetadata>{ExtractedMetadata{*image.metadata}})
                                   : std::nullopt;
    auto importItemId = insertedId(connection.fetchOne<std::int64_t>(
        R"(INSERT INTO "importItems" ("dataVersion", "importBatchId", "importFolderId", "relativeUrl", )"
        R"("assetLocalIdentifier", "assetCloudIdentifier", "contentType", "extractedMetadata", "status", )"
        R"("statusError", "originalFileName", "originalDateTime", "originalDateTimeOffset", )"
        R"("pipelineImageMetadata", "pipelineDocument", "lensCorrectionsSupport", "availableColorMatrices") )"
        R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'notStarted', NULL, ?, ?, ?, NULL, NULL, NULL, NULL) RETURNING "id")",
        ImportItemDataVersion::v2, importBatchId,
        file ? std::optional(file->importFolderId) : std::nullopt,
        file ? std::optional(file->relativeUrl) : std::nullopt,
        asset ? std::optional(asset->assetLocalIdentifier) : std::nullopt,
        asset ? asset->assetCloudIdentifier : std::nullopt, image.contentType.identifier(), metadata,
        image.originalFileName, image.captureDateTime, image.captureOffsetSeconds));
    auto projectImageId = insertedId(connection.fetchOne<std::int64_t>(
        R"(INSERT INTO "projectImages" ("importItemId", "projectItemId", "role") VALUES (?, ?, ?) RETURNING "id")",
        importItemId, item, roles[itemImages.size() + f]));
    result.importItemIds[n] = importItemId;
    const StoredImage stored{found.key, image.contentType, importItemId, projectImageId, item};
    photo.written.push_back(stored);
    photo.itemImages.push_back(stored);
    imageList.emplace_back(projectImageId, &image.contentType);
  }

  auto primary = std::find_if(imageList.begin(), imageList.end(),
                              [](const auto& pair) { return pair.second->conforms(UTType::rawImage()); });
  if (primary == imageList.end()) primary = imageList.begin();
  if (primary != imageList.end()) {
    connection.execute(R"(UPDATE "projectItems" SET "primaryImageId" = ? WHERE "id" = ?)", primary->first, item);
  }
  return result;
}

}  // namespace

std::vector<CommittedPhoto> writePending(Connection& connection, const std::vector<PhotoWriter::Pending>& pending,
                                         std::int64_t projectId, std::int64_t importBatchId,
                                         std::optional<std::int64_t> groupId, ArrivalFolders& arrivalFolders,
                                         const SourceRecording* recording,
                                         const std::vector<PhotoWriter::Record>& records) {
  std::vector<CommittedPhoto> photos;
  photos.reserve(pending.size());
  KnownFolders known;
  // Whether a salvage left file records without a place, looked up through
  // the index of the files' places (each folder's records of no place, and
  // those of no folder), so that a sound project pays no scan of its files.
  const bool recordsWait =
      connection
          .fetchOne<std::int64_t>(
              R"(SELECT 1 FROM "importFolders" "f" CROSS JOIN "importItems" "i" )"
              R"(ON "i"."importFolderId" = "f"."id" AND "i"."relativeUrl" IS NULL )"
              R"(WHERE "i"."assetLocalIdentifier" IS NULL AND "i"."status" = 'processingFailed' )"
              R"(UNION ALL SELECT 1 FROM "importItems" "i" WHERE "i"."importFolderId" IS NULL )"
              R"(AND "i"."relativeUrl" IS NULL AND "i"."assetLocalIdentifier" IS NULL )"
              R"(AND "i"."status" = 'processingFailed' LIMIT 1)")
          .has_value();
  for (const auto& entry : pending) {
    auto written = writePhoto(connection, known, entry, projectId, importBatchId, groupId, recordsWait);
    bool arrived = false;
    for (std::size_t i = 0; i < entry.images.size(); ++i)
      arrived = arrived || (entry.images[i].arrivalFolder && written.importItemIds[i]);
    if (arrived) {
      arrivalFolders.withValue([&](auto& folders) {
        for (std::size_t i = 0; i < entry.images.size(); ++i) {
          const auto& folder = entry.images[i].arrivalFolder;
          if (folder && written.importItemIds[i]) folders[*written.importItemIds[i]] = *folder;
        }
      });
    }
    photos.push_back(std::move(written.committed));
  }

  if (recording) {
    // The files written, then those found stored, as the source tells the
    // writer of the files it finds stored.
    std::vector<PhotoWriter::Record> recorded;
    for (const auto& photo : photos)
      for (const auto& image : photo.written)
        if (const auto* url = image.key.fileURL()) recorded.push_back({*url, image.importItemId});
    for (const auto& photo : photos)
      for (const auto& image : photo.alreadyStored)
        if (const auto* url = image.key.fileURL()) recorded.push_back({*url, image.importItemId});
    recorded.insert(recorded.end(), records.begin(), records.end());
    for (const auto& record : recorded) {
      // Each record in a savepoint of its own: one that fails leaves nothing
      // half written, and the commit goes on.
      try {
        connection.inSavepoint([&](Connection& c) { recording->record(c, record.url, record.importItemId); });
      } catch (const CancellationError&) {
        throw;
      } catch (const std::exception& error) {
        commitLogger().error("Recording %s failed: %s", record.url.path().c_str(), error.what());
      }
    }
  }
  return photos;
}

}  // namespace pelora
