// What the import engine needs to know about assets of the photo library:
// identifiers, creation date, location, favourite flag, size, rating and
// original files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Calendar/TimeZone.h"
#include "Coding/Date.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "ImageMetadata/ImageMetadata.h"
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

  // The capture time the library gives the asset: the wall clock of its
  // creation date in `zone`.
  std::optional<CaptureDateTime> captureDateTime(const TimeZone& zone) const;
  // The asset's metadata as the library keeps it: what its file `own` says
  // of itself (camera, lens, exposure, sizes, ...), with the library's
  // capture time (a wall clock of `zone`, no offset) and rating in place of
  // the file's, so that the photo of an asset and its alternate RAW carry
  // the one date and rating the library shows.
  ImageMetadata keptMetadata(ImageMetadata own, const TimeZone& zone) const;

  // The information of each asset found, under its identifier; identifiers of
  // assets not found are absent. Blocks; never fails. Asks the registry's
  // `PhotosLibraryClient` once for the whole list.
  static std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo> fetch(
      const std::vector<PhotosAssetLocalIdentifier>& localIdentifiers);
};

}  // namespace pelora
