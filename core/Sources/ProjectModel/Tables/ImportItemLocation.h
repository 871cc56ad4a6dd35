// Where an import item is: a file below an import folder, or an asset of the
// photo library. Stored in four columns (the file's two, then the asset's
// two), the other case's columns NULL; the first case whose required columns
// are all set is the one read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "Coding/Coding.h"
#include "DatabaseTables/TableStatements.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "ProjectModel/StoredValues.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

// JSON of a location: {"file": {"_0": {"importFolderId": 3, "relativeUrl": "a/b.jpg"}}}.
struct ImportItemFile {
  std::int64_t importFolderId = 0;
  RelativeURL relativeUrl;

  static constexpr std::string_view columnGroupName = "file";
  // A template, as PELORA_FIELDS makes field lists: only the units that read
  // or write the table build its column descriptors.
  template <class R = ImportItemFile>
  static constexpr auto tableColumns() {
    return std::tuple{column("importFolderId", &R::importFolderId),
                      column("relativeUrl", &R::relativeUrl)};
  }
  PELORA_PAYLOAD_CASE("file")
  PELORA_RECORD(ImportItemFile, importFolderId, relativeUrl)
};

// JSON of a location: {"photosAsset": {"_0": {"assetLocalIdentifier": ..., "assetCloudIdentifier": ...}}}.
struct ImportItemPhotosAsset {
  PhotosAssetLocalIdentifier assetLocalIdentifier;
  std::optional<PhotosAssetCloudIdentifier> assetCloudIdentifier;

  static constexpr std::string_view columnGroupName = "photosAsset";
  template <class R = ImportItemPhotosAsset>
  static constexpr auto tableColumns() {
    return std::tuple{column("assetLocalIdentifier", &R::assetLocalIdentifier),
                      column("assetCloudIdentifier", &R::assetCloudIdentifier)};
  }
  PELORA_PAYLOAD_CASE("photosAsset")
  PELORA_RECORD(ImportItemPhotosAsset, assetLocalIdentifier, assetCloudIdentifier)
};

using ImportItemLocation = std::variant<ImportItemFile, ImportItemPhotosAsset>;

}  // namespace pelora
