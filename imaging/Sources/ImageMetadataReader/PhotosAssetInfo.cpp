#include "ImageMetadataReader/PhotosAssetInfo.h"

namespace pelora {

std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo> PhotosAssetInfo::fetch(
    const std::vector<PhotosAssetLocalIdentifier>&) {
  // Without a library no asset is found.
  return {};
}

}  // namespace pelora
