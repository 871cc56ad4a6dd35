// The system photo library as the program sees it: the albums and folders
// that the user made, each with its assets, and whether the program may
// read them. Reached through the dependency client `PhotosLibraryClient`.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Coding.h"
#include "Concurrency/AsyncStream.h"
#include "ImageSource/PhotosAssetIdentifiers.h"

namespace pelora {

// The local identifier of an album or folder of the photo library; any
// text. JSON and SQL hold the bare text.
struct PhotosCollectionLocalIdentifier {
  std::string rawValue;
  PELORA_SINGLE_VALUE(PhotosCollectionLocalIdentifier, rawValue)
  friend auto operator<=>(const PhotosCollectionLocalIdentifier&, const PhotosCollectionLocalIdentifier&) = default;
};

// Whether the program may read the photo library, with the platform's
// numbers (authorized is 3, limited 4).
enum class PhotosAuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3, limited = 4 };

// One album or folder of the photo library, with its assets and (for a
// folder) its contents in the library's order.
struct PhotosLibraryCollection {
  enum class Kind { album, folder };

  PhotosCollectionLocalIdentifier localIdentifier;
  std::string title;
  Kind kind = Kind::album;
  std::set<PhotosAssetLocalIdentifier> assetLocalIdentifiers;
  std::vector<PhotosLibraryCollection> children;

  // A copy whose assets, here and in every child, are only those in
  // `assets`; no collection is dropped.
  PhotosLibraryCollection restricted(const std::set<PhotosAssetLocalIdentifier>& assets) const;

  friend bool operator==(const PhotosLibraryCollection&, const PhotosLibraryCollection&) = default;
};
PELORA_ENUM_TEXTS(PhotosLibraryCollection::Kind, {album, "album"}, {folder, "folder"})

struct PhotosLibraryClient {
  // The current authorization for read-write access; never asks the user.
  std::function<PhotosAuthorizationStatus()> authorizationStatus;
  // The library's top-level user albums and folders with their contents:
  // the current list at once, then a new complete list after each change
  // that touches them. Holds at most the newest list not yet taken; ending
  // the stream stops observing the library.
  std::function<AsyncStream<std::vector<PhotosLibraryCollection>>()> collections;

  static constexpr std::string_view dependencyName = "photosLibraryClient";
  static PhotosLibraryClient testValue();
};

}  // namespace pelora
