// The Apple Photos source of an import part: for every asset of the part,
// already in the project (the writer is told so), in the photo library with
// originals (one new photo, one image per original), or neither (unreadable:
// "The image is not in the photo library."). One database read and one library
// request per part, then the assets in capture order.
#pragma once

#include <stdexcept>
#include <vector>

#include "Calendar/TimeZone.h"
#include "Database/Database.h"
#include "ImageInfoClient/ImageInfoClient.h"
#include "ImageSource/PhotosAssetIdentifiers.h"

namespace pelora {

class PhotoWriter;

struct PhotosAssetNotFoundError : std::runtime_error {
  PhotosAssetNotFoundError() : std::runtime_error("The image is not in the photo library.") {}
};

struct PhotosAssetsSource {
  // In request order; repeats are harmless.
  std::vector<PhotosAssetLocalIdentifier> localIdentifiers;
  // From the registry when the source is made: the project database
  // (`defaultDatabase`), the image information client and the time zone.
  Database database;
  ImageInfoClient imageInfoClient;
  TimeZone timeZone;

  explicit PhotosAssetsSource(std::vector<PhotosAssetLocalIdentifier> localIdentifiers);

  // Hands every asset to `writer`. Assets come in capture order: dated ones
  // by creation date (ties in request order), then undated or unknown ones
  // in request order. An asset stored by any batch of the writer's project
  // is already imported, as the image with the lowest project image id.
  // Throws the errors of the database read and of the library request
  // (before anything reaches the writer), and those of the writer's `add`,
  // which end the run at that asset.
  void write(PhotoWriter& writer) const;

  // Identifiers bound per statement of the stored-asset read, well below
  // SQLite's limit of bound variables; all slices share one read.
  static constexpr std::size_t identifiersPerQuery = 500;
};

}  // namespace pelora
