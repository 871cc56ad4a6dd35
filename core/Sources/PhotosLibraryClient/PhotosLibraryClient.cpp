#include "PhotosLibraryClient/PhotosLibraryClient.h"

#include "Dependencies/Dependencies.h"

namespace pelora {

PhotosLibraryCollection PhotosLibraryCollection::restricted(const std::set<PhotosAssetLocalIdentifier>& assets) const {
  PhotosLibraryCollection copy{localIdentifier, title, kind, {}, {}};
  for (const auto& asset : assetLocalIdentifiers)
    if (assets.contains(asset)) copy.assetLocalIdentifiers.insert(asset);
  copy.children.reserve(children.size());
  for (const auto& child : children) copy.children.push_back(child.restricted(assets));
  return copy;
}

PhotosLibraryClient PhotosLibraryClient::testValue() {
  return {
      .authorizationStatus = unimplemented<PhotosAuthorizationStatus()>("PhotosLibraryClient.authorizationStatus",
                                                                        PhotosAuthorizationStatus::notDetermined),
      .collections = unimplemented<AsyncStream<std::vector<PhotosLibraryCollection>>()>(
          "PhotosLibraryClient.collections", AsyncStream<std::vector<PhotosLibraryCollection>>::finished()),
  };
}

}  // namespace pelora
