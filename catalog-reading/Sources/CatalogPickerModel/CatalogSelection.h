// What a catalog picker hands back: files chosen in a folder, or assets of
// the photo library. The import dialog imports it unchanged.
#pragma once

#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

struct CatalogSelection {
  struct Files {
    std::vector<AbsoluteURL> urls;
    PELORA_UNLABELLED_CASE(Files, "files", urls)
  };
  struct PhotosAssets {
    std::vector<PhotosAssetLocalIdentifier> identifiers;
    PELORA_UNLABELLED_CASE(PhotosAssets, "photosAssets", identifiers)
  };
  std::variant<Files, PhotosAssets> value;
  PELORA_SINGLE_VALUE(CatalogSelection, value)
};

}  // namespace pelora
