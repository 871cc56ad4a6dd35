// What each kind of import request carries. Each payload is coded as an
// object keyed by its field names, an absent optional field left out on
// writing and read as absent when its key is missing or null; every other
// key is required. These objects are part of the document stored in the
// `request` column of `imports`, so their keys are a stored format.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "TransferModel/ArrivalTime.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

// The value a URL field holds before decoding fills it in; never stored.
inline URL importRequestPlaceholderURL() { return URL::fileURL("/", true); }

// Files and folders chosen in the open panel.
struct FilesImportRequest {
  std::vector<URL> urls;
  std::set<ContentType> contentTypes;
  std::optional<std::int64_t> rating;
  std::optional<bool> isAllowDuplicates;
  PELORA_PAYLOAD_CASE("files")
  PELORA_RECORD(FilesImportRequest, urls, contentTypes, rating, isAllowDuplicates)
};

// Files and folders dropped on a project window or opened into a project.
struct FilesDragAndDropImportRequest {
  std::vector<URL> urls;
  std::optional<bool> isAllowDuplicates;
  PELORA_PAYLOAD_CASE("filesDragAndDrop")
  PELORA_RECORD(FilesDragAndDropImportRequest, urls, isAllowDuplicates)
};

// Photos chosen from a Lightroom Classic catalog.
struct LightroomCatalogPhotosImportRequest {
  struct File {
    URL url = importRequestPlaceholderURL();  // where the photo's file lies
    std::int64_t photoId = 0;                 // the photo's id in the catalog
    PELORA_RECORD(File, url, photoId)
  };
  URL catalog = importRequestPlaceholderURL();
  std::vector<File> files;
  PELORA_PAYLOAD_CASE("lightroomCatalogPhotos")
  PELORA_RECORD(LightroomCatalogPhotosImportRequest, catalog, files)
};

// Assets chosen from the photo library, in order.
struct ApplePhotosImportRequest {
  std::vector<PhotosAssetLocalIdentifier> assetLocalIdentifiers;
  PELORA_PAYLOAD_CASE("applePhotos")
  PELORA_RECORD(ApplePhotosImportRequest, assetLocalIdentifiers)
};

// Files delivered by a transfer.
struct TransferImportRequest {
  std::vector<URL> urls;
  std::optional<std::string> eventName;
  PELORA_PAYLOAD_CASE("transfer")
  PELORA_RECORD(TransferImportRequest, urls, eventName)
};

// A folder watched for the files one transfer run lets arrive there between
// `arrivedAfter` and, once the watch is closed, `arrivedBefore`. `runId` is
// written in upper case and read in either case.
struct TransferWatchRequest {
  UUID runId;
  URL folder = importRequestPlaceholderURL();
  std::optional<std::string> eventName;
  ArrivalTime arrivedAfter;
  std::optional<ArrivalTime> arrivedBefore;
  std::optional<std::int64_t> expectedFileCount;
  PELORA_PAYLOAD_CASE("transferWatch")
  PELORA_RECORD(TransferWatchRequest, runId, folder, eventName, arrivedAfter, arrivedBefore, expectedFileCount)
};

// Asks an open project to close the watch of one transfer run; travels to
// the project window and is never stored in a batch. JSON: {"runId": ...}.
struct CloseTransferWatchRequest {
  UUID runId;
  PELORA_RECORD(CloseTransferWatchRequest, runId)
};

// The files one transfer run copied into one destination; the batches of a
// run are found by `runId`.
struct TransferCopyRequest {
  UUID runId;
  RootURL destination;
  std::optional<std::string> eventName;
  std::optional<std::int64_t> expectedFileCount;
  PELORA_PAYLOAD_CASE("transferCopy")
  PELORA_RECORD(TransferCopyRequest, runId, destination, eventName, expectedFileCount)
};

// New files in a watched import folder.
struct WatchedFolderRequest {
  RootURL folder;
  PELORA_PAYLOAD_CASE("watchedFolder")
  PELORA_RECORD(WatchedFolderRequest, folder)
};

}  // namespace pelora
