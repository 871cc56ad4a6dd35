// The system photo library as the program sees it: the albums and folders
// that the user made, each with its assets, and whether the program may
// read them. Reached through the dependency client `PhotosLibraryClient`.
//
// On this platform the library is a folder of our own: "Photos Library" in
// the user's Pictures folder, unless the preference "photosLibraryPath" (a
// JSON string) names another. Below it, a folder holding image or movie
// files is an album (its files, not its subfolders, are its assets); one
// holding only folders is a folder of albums; titles are folder names.
// Identifiers are name-based UUIDs of the path inside the library, an
// asset's followed by "/L0/001", so they stay the same across launches.
// Without a readable library folder, access is not possible (restricted)
// and the tree is empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Date.h"
#include "Concurrency/AsyncStream.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "URL/URL.h"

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

  bool operator==(const PhotosLibraryCollection&) const = default;
};
PELORA_ENUM_TEXTS(PhotosLibraryCollection::Kind, {album, "album"}, {folder, "folder"})

// The kind of media of an asset, with the platform's numbers.
enum class PhotosAssetMediaType : int { unknown = 0, image = 1, video = 2, audio = 3 };

class Image;  // an image of the engine (ImageEngine/Image.h)

// The kind of one stored resource of an asset, with the platform's numbers.
enum class PhotosAssetResourceType : int {
  photo = 1,
  video = 2,
  audio = 3,
  alternatePhoto = 4,  // the second image of an asset holding a RAW and a JPEG
  fullSizePhoto = 5,   // a rendering of edits made in the library
  fullSizeVideo = 6,
  adjustmentData = 7,
};

// One stored resource of an asset, as the library lists it.
struct PhotosAssetResource {
  PhotosAssetResourceType type = PhotosAssetResourceType::photo;
  std::string uniformTypeIdentifier;
  std::string originalFilename;
  bool operator==(const PhotosAssetResource&) const = default;
};

// An asset of the library folder as it is kept: its resources in the
// library's order and, at the same positions, their files; and the XMP
// sidecar ("<name of the photo file without extension>.xmp" beside it)
// where the library keeps the asset's creation date and rating (the sidecar
// need not exist).
struct PhotosLibraryAssetFiles {
  std::vector<PhotosAssetResource> resources;
  std::vector<std::filesystem::path> files;
  std::filesystem::path sidecar;
  bool operator==(const PhotosLibraryAssetFiles&) const = default;
};

struct PhotosLibraryClient {
  // The current authorization for read-write access; never asks the user.
  std::function<PhotosAuthorizationStatus()> authorizationStatus;
  // Asks for read-write access and answers the resulting status.
  std::function<PhotosAuthorizationStatus()> requestAuthorization;
  // The library's top-level user albums and folders with their contents:
  // the current list at once, then a new complete list after each change
  // that touches them. Holds at most the newest list not yet taken; ending
  // the stream stops observing the library.
  std::function<AsyncStream<std::vector<PhotosLibraryCollection>>()> collections;
  // The image assets of the album, or of every album below the folder (depth
  // first, in order), each once at its first place; empty for an identifier
  // the library does not hold.
  std::function<std::vector<PhotosAssetLocalIdentifier>(const PhotosCollectionLocalIdentifier&)>
      imageLocalIdentifiers;
  // The media type of every asset the library holds among `assets`.
  std::function<std::map<PhotosAssetLocalIdentifier, PhotosAssetMediaType>(
      const std::vector<PhotosAssetLocalIdentifier>&)>
      mediaTypes;
  // Shows the asset's folder in the file manager. Nothing for an asset the
  // library does not hold.
  std::function<void(const PhotosAssetLocalIdentifier&)> showAssetInPhotosApp;
  // Shows the album's or folder's own folder in the file manager (or, where
  // no file manager answers, opens that folder). Returns nothing and fails
  // silently: an identifier the library does not hold shows nothing.
  std::function<void(const PhotosCollectionLocalIdentifier&)> showCollectionInPhotosApp;

  // The resources of the asset with this local identifier, in the library's
  // order; nothing when the library holds no such asset.
  std::function<std::optional<std::vector<PhotosAssetResource>>(const PhotosAssetLocalIdentifier&)> assetResources;
  // Writes a resource's bytes to `target` and returns when done, reporting
  // download progress (0...1) on any thread meanwhile; throws the library's
  // error (no network access for a resource kept only in the cloud, a failed
  // download). Runs to the end even when the caller is cancelled.
  std::function<void(const PhotosAssetLocalIdentifier& asset, const PhotosAssetResource& resource,
                     const std::filesystem::path& target, bool isNetworkAccessAllowed,
                     const std::function<void(double)>& progress)>
      writeResourceData;
  // Asks for one final image of the asset fitting `maxPixelSize` a side,
  // scaled fast; answers a request identifier at once and calls `result`
  // later, on any thread, with the image or null. A cancelled request may
  // never answer.
  std::function<std::int32_t(const PhotosAssetLocalIdentifier& asset, int maxPixelSize, bool isNetworkAccessAllowed,
                             std::function<void(std::shared_ptr<const Image>)> result)>
      requestImage;
  std::function<void(std::int32_t)> cancelImageRequest;

  // How the library keeps each asset it holds among `assets`: its photo
  // resources, each with its file, and the files' sidecar. Assets the
  // library does not hold are absent. One pass over the library.
  std::function<std::map<PhotosAssetLocalIdentifier, PhotosLibraryAssetFiles>(
      const std::vector<PhotosAssetLocalIdentifier>&)>
      assetFiles;

  static constexpr std::string_view dependencyName = "photosLibraryClient";
  // The library folder of the preferences (read at each call). A
  // collection is shown by opening its folder.
  static PhotosLibraryClient liveValue();
  // The same library, a collection shown by `reveal` (handed its folder's
  // file URL text; it answers whether it showed it, else the folder is
  // opened). The program registers it with a reveal in its file manager,
  // which needs a D-Bus connection this module's users need not link.
  static PhotosLibraryClient liveValue(std::function<bool(const std::string&)> reveal);
  static PhotosLibraryClient previewValue() { return liveValue(); }
  static PhotosLibraryClient testValue();

  // The library kept in `folder` (read at each call); `open` is handed the
  // file URL text of what a show operation opens, and so is `reveal`, when
  // given, for the collections' folders. `assetResources` and
  // `writeResourceData` serve the files; `requestImage` answers nothing.
  static PhotosLibraryClient folderLibrary(std::function<std::filesystem::path()> folder,
                                           std::function<void(const std::string&)> open,
                                           std::function<void(const std::string&)> reveal = {});
};

// Adds an asset to the album folder `album` of a library folder (made when
// missing): copies `originals` into it (the first is the photo; a RAW file
// of the same name without extension as a picture becomes that picture's
// alternate photo) and, when a creation date or rating is given, writes the
// asset's sidecar (the date as the wall clock of GMT, marked "Z"). Throws the
// file system's error; returns the asset's identifier.
PhotosAssetLocalIdentifier addPhotosLibraryAsset(const std::filesystem::path& library,
                                                 const std::filesystem::path& album,
                                                 const std::vector<std::filesystem::path>& originals,
                                                 std::optional<Date> creationDate,
                                                 std::optional<std::int64_t> rating);

// The library folder: the preference "photosLibraryPath", else "Photos
// Library" in the user's Pictures folder.
std::filesystem::path photosLibraryFolder();

// The asset that a file handed out by the photo library stands for, from its
// URL's path alone (never touching the file system): below a folder
// "com.apple.Photos.NSItemProvider" (the last such), the "uuid" and "code"
// pairs of the component after it ("<uuid>/L0/<code>"); else, in a
// ".photoslibrary" package outside its syndication scope, a file name
// starting with a UUID ("<uuid>/L0/001"); else none.
std::optional<PhotosAssetLocalIdentifier> photosAssetLocalIdentifier(const URL& url);
// Whether the file lies under "scopes/syndication" right inside the first
// ".photoslibrary" package of its path.
bool isInPhotosSyndicationScope(const URL& url);

}  // namespace pelora
