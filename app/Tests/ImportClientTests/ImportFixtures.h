// Apple Photos assets of a test library, and adders over them.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ImageInfoClient/ImageInfoClient.h"
#include "ImportClient/Service/ImportBatchAdder.h"

namespace pelora::testing {

// The asset "huge" has a file name of 200,000 characters.
inline PhotosAssetInfo libraryAsset(const std::string& id) {
  PhotosAssetInfo info{.localIdentifier = {id}};
  info.originals.push_back(PhotosAssetOriginal{PhotosAssetReference{{id}, UTType::heic()},
                                               id == "huge" ? std::string(200000, 'x') : id + ".HEIC"});
  return info;
}

// A library that knows the given identifiers.
inline ImageInfoClient libraryOf(std::vector<std::string> ids) {
  ImageInfoClient client;
  client.readPhotosAssetInfo = [ids](const std::vector<PhotosAssetLocalIdentifier>& requested) {
    std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo> found;
    for (const auto& id : requested)
      if (std::find(ids.begin(), ids.end(), id.rawValue) != ids.end()) found[id] = libraryAsset(id.rawValue);
    return found;
  };
  return client;
}

inline ImportPart assets(std::vector<std::string> ids) {
  std::vector<PhotosAssetLocalIdentifier> identifiers;
  for (auto& id : ids) identifiers.push_back({id});
  return ImportPart{ImportPart::PhotosAssets{identifiers}};
}

inline ImportPart watchedFiles(const RootURL& root) {
  return ImportPart{ImportPart::Files{root, FileScan::watchedFolder(), {}}};
}

}  // namespace pelora::testing
