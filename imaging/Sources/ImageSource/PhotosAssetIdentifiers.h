// The identifiers of an asset of the system photo library: the local one,
// as the library hands it out on this machine, and the cloud one, the same
// across the user's devices. Any text is an identifier; JSON and SQL hold
// the bare text.
#pragma once

#include <string>

#include "Coding/Coding.h"

namespace pelora {

struct PhotosAssetLocalIdentifier {
  std::string rawValue;
  PELORA_SINGLE_VALUE(PhotosAssetLocalIdentifier, rawValue)
  friend auto operator<=>(const PhotosAssetLocalIdentifier&, const PhotosAssetLocalIdentifier&) = default;
};

struct PhotosAssetCloudIdentifier {
  std::string rawValue;
  PELORA_SINGLE_VALUE(PhotosAssetCloudIdentifier, rawValue)
  friend auto operator<=>(const PhotosAssetCloudIdentifier&, const PhotosAssetCloudIdentifier&) = default;
};

}  // namespace pelora
