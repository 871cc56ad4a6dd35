#include "PhotosLibraryClient/PhotosLibraryClient.h"

#include "Dependencies/Dependencies.h"

namespace pelora {

PhotosLibraryCollection PhotosLibraryCollection::restricted(const std::set<PhotosAssetLocalIdentifier>& assets) const {
  PhotosLibraryCollection copy{localIdentifier, title, kind, {}, {}};
  // Walks the collection's own assets, so an identifier only in `assets` is never added: {a, b}
  // restricted to {b, c} gives {b}.
  for (const auto& asset : assetLocalIdentifiers)
    if (assets.contains(asset)) copy.assetLocalIdentifiers.insert(asset);
  copy.children.reserve(children.size());
  // Recurses with the same set and keeps the children's order; a child left without assets is
  // still copied.
  for (const auto& child : children) copy.children.push_back(child.restricted(assets));
  return copy;
}

// The status and the collections also get a value to answer with: not determined, and a stream
// that has already finished, so a loop over it ends instead of waiting.
PhotosLibraryClient PhotosLibraryClient::testValue() {
  return {
      .authorizationStatus = unimplemented<PhotosAuthorizationStatus()>("PhotosLibraryClient.authorizationStatus",
                                                                        PhotosAuthorizationStatus::notDetermined),
      .collections = unimplemented<AsyncStream<std::vector<PhotosLibraryCollection>>()>(
          "PhotosLibraryClient.collections", AsyncStream<std::vector<PhotosLibraryCollection>>::finished()),
      .assetResources = unimplemented<std::optional<std::vector<PhotosAssetResource>>(const PhotosAssetLocalIdentifier&)>(
          "PhotosLibraryClient.assetResources"),
      .writeResourceData = unimplementedThrowing<void(const PhotosAssetLocalIdentifier&, const PhotosAssetResource&,
                                              const std::filesystem::path&, bool, const std::function<void(double)>&)>(
          "PhotosLibraryClient.writeResourceData"),
      .requestImage = unimplemented<std::int32_t(const PhotosAssetLocalIdentifier&, int, bool,
                                                 std::function<void(std::shared_ptr<const Image>)>)>(
          "PhotosLibraryClient.requestImage"),
      .cancelImageRequest = unimplemented<void(std::int32_t)>("PhotosLibraryClient.cancelImageRequest"),
  };
}

}  // namespace pelora
