// What a catalog picker hands back: files chosen in a folder, files of
// photos chosen in a Lightroom Classic catalog, or assets of the photo
// library. The import dialog imports it unchanged.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

// One file on disk of a photo chosen in a Lightroom Classic catalog, with
// the catalog's id of that photo: the files of one photo share its id.
struct LightroomPhotoFile {
  AbsoluteURL url;
  std::int64_t photoId = 0;
  PELORA_RECORD(LightroomPhotoFile, url, photoId)
};

struct CatalogSelection {
  struct Files {
    std::vector<AbsoluteURL> urls;
    PELORA_UNLABELLED_CASE(Files, "files", urls)
  };
  // `catalog` is the catalog file the photos were chosen in.
  struct LightroomPhotos {
    AbsoluteURL catalog;
    std::vector<LightroomPhotoFile> files;
    PELORA_CASE(LightroomPhotos, "lightroomPhotos", catalog, files)
  };
  struct PhotosAssets {
    std::vector<PhotosAssetLocalIdentifier> identifiers;
    PELORA_UNLABELLED_CASE(PhotosAssets, "photosAssets", identifiers)
  };
  std::variant<Files, LightroomPhotos, PhotosAssets> value;

  static CatalogSelection files(std::vector<AbsoluteURL> urls) { return {Files{std::move(urls)}}; }
  static CatalogSelection lightroomPhotos(AbsoluteURL catalog, std::vector<LightroomPhotoFile> files) {
    return {LightroomPhotos{std::move(catalog), std::move(files)}};
  }
  static CatalogSelection photosAssets(std::vector<PhotosAssetLocalIdentifier> identifiers) {
    return {PhotosAssets{std::move(identifiers)}};
  }

  PELORA_SINGLE_VALUE(CatalogSelection, value)
};

}  // namespace pelora
