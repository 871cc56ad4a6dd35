// The commit transaction of the photo writer: every statement of one commit,
// inside the caller's write.
#include <algorithm>
#include <optional>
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

struct WrittenPhoto {
  std::int64_t projectItemId = 0;
  std::vector<std::int64_t> importItemIds;
  std::vector<std::int64_t> projectImageIds;
};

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

WrittenPhoto writePhoto(Connection& connection, KnownFolders& known, const PhotoWriter::Pending& entry,
                        std::int64_t projectId, std::int64_t importBatchId, std::optional<std::int64_t> groupId) {
  auto unfinished = connection.fetchOne<std::int64_t>(
      R"(SELECT count(*) FROM "imports" WHERE "id" = ? AND "status" IN ('notStarted', 'inProgress', 'importing'))",
      importBatchId);
  if (unfinished.value_or(0) == 0) throw CancellationError();

  WrittenPhoto written;
  if (entry.projectItemId) {
    written.projectItemId = *entry.projectItemId;
  } else {
    written.projectItemId = insertedId(connection.fetchOne<std::int64_t>(
        R"(INSERT INTO "projectItems" ("projectId", "primaryImageId", "rating") VALUES (?, NULL, ?) RETURNING "id")",
        projectId, entry.rating.value_or(XMPRating::zero)));
    if (groupId) ProjectGroupItem::insertItems(connection, *groupId, {written.projectItemId});
  }

  // Every image's role follows from the whole photo, known before anything
  // is inserted: a photo of one image has none; otherwise RAW images are
  // `raw` and JPEG, HEIC and HEIF images `sooc`. A photo holds each role
  // at most once (the schema's unique index on item and role), so a second
  // image of a role already given, such as a HEIC beside a JPEG, has none.
  const std::size_t total = entry.storedImages.size() + entry.images.size();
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
  for (const auto& stored : entry.storedImages) nextRole(stored.contentType);
  for (const auto& found : entry.images) nextRole(found.image.contentType);

  // Images stored before get their role written again.
  std::vector<std::pair<std::int64_t, const UTType*>> imageList;
  imageList.reserve(total);
  for (std::size_t i = 0; i < entry.storedImages.size(); ++i) {
    const auto& stored = entry.storedImages[i];
    connection.execute(R"(UPDATE "projectImages" SET "role" = ? WHERE "id" = ?)", roles[i], stored.projectImageId);
    imageList.emplace_back(stored.projectImageId, &stored.contentType);
  }

  for (std::size_t n = 0; n < entry.images.size(); ++n) {
    const auto& image = entry.images[n].image;
    auto location = resolveLocation(connection, known, image.location, projectId);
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
        importItemId, written.projectItemId, roles[entry.storedImages.size() + n]));
    written.importItemIds.push_back(importItemId);
    written.projectImageIds.push_back(projectImageId);
    imageList.emplace_back(projectImageId, &image.contentType);
  }

  auto primary = std::find_if(imageList.begin(), imageList.end(),
                              [](const auto& pair) { return pair.second->conforms(UTType::rawImage()); });
  if (primary == imageList.end()) primary = imageList.begin();
  if (primary != imageList.end()) {
    connection.execute(R"(UPDATE "projectItems" SET "primaryImageId" = ? WHERE "id" = ?)", primary->first,
                       written.projectItemId);
  }
  return written;
}

}  // namespace

std::vector<std::vector<StoredImage>> writePending(Connection& connection,
                                                   const std::vector<PhotoWriter::Pending>& pending,
                                                   std::int64_t projectId, std::int64_t importBatchId,
                                                   std::optional<std::int64_t> groupId,
                                                   ArrivalFolders& arrivalFolders, const SourceRecording* recording,
                                                   const std::vector<PhotoWriter::Record>& records) {
  std::vector<std::vector<StoredImage>> lists;
  lists.reserve(pending.size());
  KnownFolders known;
  for (const auto& entry : pending) {
    auto written = writePhoto(connection, known, entry, projectId, importBatchId, groupId);
    const bool arrived = std::any_of(entry.images.begin(), entry.images.end(),
                                     [](const FoundImage& image) { return image.arrivalFolder.has_value(); });
    if (arrived) {
      arrivalFolders.withValue([&](auto& folders) {
        for (std::size_t i = 0; i < entry.images.size(); ++i) {
          if (const auto& folder = entry.images[i].arrivalFolder) folders[written.importItemIds[i]] = *folder;
        }
      });
    }
    std::vector<StoredImage> list;
    list.reserve(entry.images.size());
    for (std::size_t i = 0; i < entry.images.size(); ++i) {
      const auto& image = entry.images[i];
      list.push_back(StoredImage{image.key, image.image.contentType, written.importItemIds[i],
                                 written.projectImageIds[i], written.projectItemId});
    }
    lists.push_back(std::move(list));
  }

  if (recording) {
    std::vector<PhotoWriter::Record> recorded;
    for (const auto& list : lists)
      for (const auto& image : list)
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
  return lists;
}

}  // namespace pelora
