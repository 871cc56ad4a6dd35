// What the import engine needs to know about assets of the photo library:
// identifiers, creation date, location, favourite flag, size, rating and
// original files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Date.h"
#include "ImageMetadata/GPS.h"
#include "ImageMetadata/PixelSize.h"
#include "ImageSource/ImageSource.h"
#include "ImageSource/PhotosAssetIdentifiers.h"

namespace pelora {

// One original file of an asset: the asset and the content type of the file,
// and the file's name.
struct PhotosAssetOriginal {
  PhotosAssetReference reference;
  std::string originalFileName;
  bool operator==(const PhotosAssetOriginal&) const = default;
};

struct PhotosAssetInfo {
  PhotosAssetLocalIdentifier localIdentifier;
  std::optional<PhotosAssetCloudIdentifier> cloudIdentifier;
  std::optional<Date> creationDate;
  std::optional<GPS> gps;
  bool isFavorite = false;
  std::optional<PixelSize> orientedPixelSize;  // as shown
  std::optional<std::int64_t> rating;
  std::vector<PhotosAssetOriginal> originals;  // the photo, then the alternate photo

  bool operator==(const PhotosAssetInfo&) const = default;

  // The information of each asset found, under its identifier; identifiers of
  // assets not found are absent. Blocks; never fails. Asks the registry's
  // `PhotosLibraryClient` once for the whole list.
  static std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo> fetch(
      const std::vector<PhotosAssetLocalIdentifier>& localIdentifiers);
};

}  // namespace pelora
