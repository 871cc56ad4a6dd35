/*
 * Filters collection trees by asset, derives asset identifiers from the text of URLs, and builds
 * the client used in tests. A URL is tested in a fixed order: syndication scope rules it out, then
 * a provider folder supplies the identifier from the component after it, and last a file inside a
 * library package supplies it from its name. No step of this looks at the file or queries the
 * library.
 */
#include "PhotosLibraryClient/PhotosLibraryClient.h"

#include <algorithm>
#include <map>

#include "Coding/UUID.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

PhotosLibraryCollection PhotosLibraryCollection::restricted(const std::set<PhotosAssetLocalIdentifier>& assets) const {
  // Starts with no assets and no children, then fills both below. Children left without assets are
  // kept, so the tree keeps its shape.
  PhotosLibraryCollection copy{localIdentifier, title, kind, {}, {}};
  for (const auto& asset : assetLocalIdentifiers)
    if (assets.contains(asset)) copy.assetLocalIdentifiers.insert(asset);
  copy.children.reserve(children.size());
  for (const auto& child : children) copy.children.push_back(child.restricted(assets));
  return copy;
}

namespace {

constexpr std::string_view kProviderFolder = "com.apple.Photos.NSItemProvider";
constexpr std::string_view kLibraryExtension = ".photoslibrary";

// The length test admits only the 36-character form, whatever else the parser may accept.
bool isUUIDText(std::string_view text) { return text.size() == 36 && UUID::fromString(text).has_value(); }

// "uuid=<UUID>&code=<code>&..." -> "<UUID>/L0/<code>".
std::optional<PhotosAssetLocalIdentifier> providerIdentifier(std::string_view component) {
  std::map<std::string, std::string> pairs;
  std::size_t start = 0;
  // Each pass moves start one past the separator. For "a=1" end is 3, start becomes 4 and the loop
  // stops. Setting end to the size at the last piece matters, because npos + 1 would wrap to 0 and
  // repeat forever.
  while (start <= component.size()) {
    std::size_t end = component.find('&', start);
    if (end == std::string_view::npos) end = component.size();
    std::string_view piece = component.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    // A piece needs both a name and a value, so "code=" counts as absent. Only the first '='
    // splits, and a repeated name keeps its last value.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == piece.size()) continue;
    pairs[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
  }
  auto uuid = pairs.find("uuid");
  auto code = pairs.find("code");
  // The code only has to be present and is copied as it stands; the UUID text is checked but keeps
  // its letter case.
  if (uuid == pairs.end() || !isUUIDText(uuid->second) || code == pairs.end()) return std::nullopt;
  return PhotosAssetLocalIdentifier{uuid->second + "/L0/" + code->second};
}

}  // namespace

bool isInPhotosSyndicationScope(const URL& url) {
  auto components = url.pathComponents();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (!components[i].ends_with(kLibraryExtension)) continue;
    // The first library component decides alone. The bound on i + 2 keeps both lookups inside the
    // list when the path ends early.
    return i + 2 < components.size() && components[i + 1] == "scopes" && components[i + 2] == "syndication";
  }
  return false;
}

std::optional<PhotosAssetLocalIdentifier> photosAssetLocalIdentifier(const URL& url) {
  // This has to come first: a syndicated file with a UUID name would otherwise get an identifier
  // from the file name rule below.
  if (isInPhotosSyndicationScope(url)) return std::nullopt;
  auto components = url.pathComponents();
  // Counts down without wrapping below zero, so the last provider folder in the path wins. Its
  // answer is final, even when it is nullopt.
  for (std::size_t i = components.size(); i-- > 0;) {
    if (components[i] != kProviderFolder) continue;
    if (i + 1 < components.size()) return providerIdentifier(components[i + 1]);
    // A provider folder at the very end has nothing after it to parse, so the library rule gets
    // its turn.
    break;
  }
  bool inLibrary = std::any_of(components.begin(), components.end(),
                               [](const std::string& component) { return component.ends_with(kLibraryExtension); });
  if (!inLibrary) return std::nullopt;
  std::string name = url.lastPathComponent();
  // Only the first 36 characters must be a UUID, so a suffix is allowed: "<UUID>_1_105_c.jpeg"
  // gives "<UUID>/L0/001".
  if (name.size() < 36 || !isUUIDText(std::string_view(name).substr(0, 36))) return std::nullopt;
  return PhotosAssetLocalIdentifier{name.substr(0, 36) + "/L0/001"};
}

PhotosLibraryClient PhotosLibraryClient::testValue() {
  // Each stub carries the name of its member as a label. Designated initializers must follow the
  // declaration order of the fields, so a new member has to be added at the matching place. The
  // collections stub is given an already finished stream as its value.
  return {
      .authorizationStatus = unimplemented<PhotosAuthorizationStatus()>("PhotosLibraryClient.authorizationStatus",
                                                                        PhotosAuthorizationStatus::notDetermined),
      .requestAuthorization = unimplemented<PhotosAuthorizationStatus()>("PhotosLibraryClient.requestAuthorization",
                                                                         PhotosAuthorizationStatus::notDetermined),
      .collections = unimplemented<AsyncStream<std::vector<PhotosLibraryCollection>>()>(
          "PhotosLibraryClient.collections", AsyncStream<std::vector<PhotosLibraryCollection>>::finished()),
      .imageLocalIdentifiers =
          unimplementedThrowing<std::vector<PhotosAssetLocalIdentifier>(const PhotosCollectionLocalIdentifier&)>(
              "PhotosLibraryClient.imageLocalIdentifiers"),
      .mediaTypes = unimplemented<std::map<PhotosAssetLocalIdentifier, PhotosAssetMediaType>(
          const std::vector<PhotosAssetLocalIdentifier>&)>("PhotosLibraryClient.mediaTypes"),
      .showAssetInPhotosApp =
          unimplemented<void(const PhotosAssetLocalIdentifier&)>("PhotosLibraryClient.showAssetInPhotosApp"),
      .showCollectionInPhotosApp = unimplemented<void(const PhotosCollectionLocalIdentifier&)>(
          "PhotosLibraryClient.showCollectionInPhotosApp"),
      .assetResources = unimplemented<std::optional<std::vector<PhotosAssetResource>>(const PhotosAssetLocalIdentifier&)>(
          "PhotosLibraryClient.assetResources"),
      .writeResourceData = unimplementedThrowing<void(const PhotosAssetLocalIdentifier&, const PhotosAssetResource&,
                                              const std::filesystem::path&, bool, const std::function<void(double)>&)>(
          "PhotosLibraryClient.writeResourceData"),
      .requestImage = unimplemented<std::int32_t(const PhotosAssetLocalIdentifier&, int, bool,
                                                 std::function<void(std::shared_ptr<const Image>)>)>(
          "PhotosLibraryClient.requestImage"),
      .cancelImageRequest = unimplemented<void(std::int32_t)>("PhotosLibraryClient.cancelImageRequest"),
      .assetFiles = unimplemented<std::map<PhotosAssetLocalIdentifier, PhotosLibraryAssetFiles>(
          const std::vector<PhotosAssetLocalIdentifier>&)>("PhotosLibraryClient.assetFiles"),
  };
}

}  // namespace pelora
