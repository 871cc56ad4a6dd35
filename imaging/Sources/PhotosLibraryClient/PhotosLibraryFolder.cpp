// The photo library kept in a folder of our own (see PhotosLibraryClient.h).

#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Threads.h"
#include "FileWatching/FolderTreeWatch.h"
#include "Logging/Logger.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "PhotosLibraryClient/PhotosLibraryFolderAssets.h"
#include "SharedState/UserPreferences.h"
#include "UniformTypes/UTType.h"
#include "XDGDirectories/XDGDirectories.h"
#include "Dependencies/Dependencies.h"

// Presents a plain folder tree as a photo library by reading the disk again for each request
// instead of keeping an index. Everything rests on `list`, which sorts one folder's visible
// entries and pairs RAW files with their pictures; the tree builder, the searches and the asset
// walk recurse over it. Identifiers are hashes of relative paths and cannot be turned back into
// paths, so a lookup walks the tree and hashes each candidate until one matches. `folderLibrary`
// wires these helpers into the client's closures, and `Membership` holds the state that a stream
// of collections keeps between changes.
extern char** environ;

namespace pelora {

namespace {

namespace fs = std::filesystem;

const Logger& logger() {
  static const Logger instance("PhotosLibraryClient");
  return instance;
}

// The namespace of our library's name-based identifiers.
constexpr UUID::Bytes kNamespace{0x3b, 0x8e, 0x52, 0x0c, 0x71, 0x4d, 0x4a, 0x96,
                                 0xa5, 0x2e, 0x9c, 0x10, 0xd7, 0x44, 0x6b, 0xf1};

// RFC 9562 version 5: SHA-1 of the namespace and the name.
UUID nameBasedUUID(std::string_view name) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
  EVP_DigestUpdate(context, kNamespace.data(), kNamespace.size());
  EVP_DigestUpdate(context, name.data(), name.size());
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  UUID::Bytes bytes;
  // SHA-1 yields 20 bytes and a UUID holds 16, so the last four are dropped.
  std::copy_n(digest, 16, bytes.begin());
  // The high four bits become the version, 5, and the low four stay: 0xab turns into 0x5b.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x50);
  // The top two bits become binary 10, the RFC's variant, and the other six stay: 0xff turns into
  // 0xbf.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  return UUID(bytes);
}

// Works on the text of the paths alone and resolves no links, so both must be spelled from the
// same root. With the library "/p/Lib", the item "/p/Lib/Trips/a.jpg" gives "Trips/a.jpg". Moving
// the whole library therefore changes no identifier, while renaming a folder changes its own and
// those of everything below it.
std::string relativePath(const fs::path& library, const fs::path& item) {
  return item.lexically_relative(library).generic_string();
}

// The prefix "collection:" keeps a folder's hash input apart from that of an asset at the same
// relative path. Changing either prefix, or the namespace, would make identifiers stored earlier
// match nothing.
PhotosCollectionLocalIdentifier collectionIdentifier(const fs::path& library, const fs::path& folder) {
  return {nameBasedUUID("collection:" + relativePath(library, folder)).uuidString()};
}

// For a RAW and picture pair, callers that list the library pass the picture's path, so the pair
// has one identifier and the RAW's name plays no part in it.
PhotosAssetLocalIdentifier assetIdentifier(const fs::path& library, const fs::path& file) {
  return {nameBasedUUID("asset:" + relativePath(library, file)).uuidString() + "/L0/001"};
}

PhotosAssetMediaType mediaType(const fs::path& file) {
  std::string extension = file.extension().string();
  // `extension()` keeps the dot, so a size below 2 means no extension at all or a name that ends
  // in a dot.
  if (extension.size() < 2) return PhotosAssetMediaType::unknown;
  extension.erase(0, 1);
  if (UTType::fromFilenameExtension(extension, UTType::image())) return PhotosAssetMediaType::image;
  if (UTType::fromFilenameExtension(extension, UTType::movie())) return PhotosAssetMediaType::video;
  return PhotosAssetMediaType::unknown;
}

// The type must first be found as an image; an unknown extension, or none, counts as not RAW.
bool isRAW(const fs::path& file) {
  std::string extension = file.extension().string();
  if (extension.size() < 2) return false;
  auto type = UTType::fromFilenameExtension(extension.substr(1), UTType::image());
  return type && type->conforms(UTType::rawImage());
}

// One asset of an album: its photo file and, for a RAW file kept beside a
// picture of the same name, the RAW as its alternate photo (the way a
// camera's RAW+JPEG pair is one asset).
struct AssetFiles {
  // The asset's identity: its identifier, its sidecar's name and its place in the order all come
  // from this path.
  fs::path photo;
  std::optional<fs::path> alternate;
};

// What one folder directly holds, without its subfolders' contents. `folders` and `media` are
// sorted by path, and a RAW taken as an alternate is still in `media` though it has no entry of
// its own in `assets`.
struct Listing {
  std::vector<fs::path> folders;
  std::vector<fs::path> media;
  std::vector<AssetFiles> assets;  // of `media`, in the photo files' name order
};

// Pairs the images of one folder that share a name without extension when
// exactly one of them is a RAW and exactly one is not.
std::vector<AssetFiles> groupAssets(const std::vector<fs::path>& media) {
  // Movies are left out here, so "A.mov" beside "A.jpg" stays an asset of its own. The name
  // without extension is compared exactly, including upper and lower case.
  std::map<std::string, std::vector<fs::path>> byStem;
  for (const auto& file : media)
    if (mediaType(file) == PhotosAssetMediaType::image) byStem[file.stem().string()].push_back(file);
  std::set<fs::path> alternates;
  std::map<fs::path, fs::path> alternateOf;
  for (const auto& [stem, files] : byStem) {
    // Three files of one name, such as "A.cr2", "A.jpg" and "A.heic", leave it open which picture
    // the RAW belongs to, so each becomes a separate asset.
    if (files.size() != 2) continue;
    const bool firstRAW = isRAW(files[0]), secondRAW = isRAW(files[1]);
    // Two RAW files or two ordinary pictures are not a pair and stay separate.
    if (firstRAW == secondRAW) continue;
    const auto& picture = firstRAW ? files[1] : files[0];
    const auto& raw = firstRAW ? files[0] : files[1];
    alternates.insert(raw);
    alternateOf[picture] = raw;
  }
  std::vector<AssetFiles> assets;
  // Walking `media` rather than the map keeps the name order and brings back the movies. For
  // "A.cr2", "A.jpg" and "B.mov" the result is "A.jpg" with the alternate "A.cr2", then "B.mov".
  for (const auto& file : media) {
    if (alternates.contains(file)) continue;
    AssetFiles asset{file, std::nullopt};
    if (auto found = alternateOf.find(file); found != alternateOf.end()) asset.alternate = found->second;
    assets.push_back(std::move(asset));
  }
  return assets;
}

// The visible subfolders and media files of a folder, in name order.
Listing list(const fs::path& folder) {
  Listing listing;
  std::error_code error;
  // Errors end the loop instead of throwing, so a folder that cannot be read gives an empty
  // listing, which `isAlbum` takes for an empty album.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    // Skipping a hidden folder here hides everything below it too, because all the walks go
    // through this function.
    if (name.empty() || name[0] == '.') continue;
    std::error_code kind;
    if (it->is_directory(kind))
      listing.folders.push_back(it->path());
    else if (it->is_regular_file(kind) && mediaType(it->path()) != PhotosAssetMediaType::unknown)
      listing.media.push_back(it->path());
  }
  // A directory iterator promises no order. Without sorting, two readings of an unchanged folder
  // could differ, and `Membership::changed` would report a change that did not happen.
  std::sort(listing.folders.begin(), listing.folders.end());
  std::sort(listing.media.begin(), listing.media.end());
  listing.assets = groupAssets(listing.media);
  return listing;
}

// An album holds media files (or nothing at all); a folder only folders.
bool isAlbum(const Listing& listing) { return !listing.media.empty() || listing.folders.empty(); }

// Starts with the subfolders of `folder`, so media lying directly in the library folder belongs to
// no collection. Recursion stops at an album: a folder holding both photos and subfolders becomes
// an album without children.
std::vector<PhotosLibraryCollection> buildChildren(const fs::path& library, const fs::path& folder) {
  std::vector<PhotosLibraryCollection> collections;
  for (const auto& child : list(folder).folders) {
    Listing listing = list(child);
    PhotosLibraryCollection collection{collectionIdentifier(library, child), child.filename().string(),
                                       PhotosLibraryCollection::Kind::album, {}, {}};
    if (isAlbum(listing)) {
      for (const auto& asset : listing.assets)
        collection.assetLocalIdentifiers.insert(assetIdentifier(library, asset.photo));
    } else {
      collection.kind = PhotosLibraryCollection::Kind::folder;
      collection.children = buildChildren(library, child);
    }
    collections.push_back(std::move(collection));
  }
  return collections;
}

// Listing a folder needs the read permission and reaching the files in it needs the search
// permission, so both are asked for. An empty or missing path answers false.
bool isReadableFolder(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder, error) && ::access(folder.c_str(), R_OK | X_OK) == 0;
}

// The album or folder with this identifier, depth first.
std::optional<fs::path> findCollection(const fs::path& library, const fs::path& folder,
                                       const PhotosCollectionLocalIdentifier& identifier) {
  // Must descend exactly where `buildChildren` does, so that each collection in the tree can be
  // found and a folder inside an album, which the tree does not show, cannot.
  for (const auto& child : list(folder).folders) {
    if (collectionIdentifier(library, child) == identifier) return child;
    if (!isAlbum(list(child)))
      if (auto found = findCollection(library, child, identifier)) return found;
  }
  return std::nullopt;
}

// Every asset of the library, below every visible folder.
void forEachAsset(const fs::path& library, const fs::path& folder, const std::function<void(const AssetFiles&)>& body) {
  // Unlike the collection walks, this one also visits media directly in the library folder and in
  // subfolders of albums. Such assets can be looked up by identifier although no collection lists
  // them.
  Listing listing = list(folder);
  for (const auto& asset : listing.assets) body(asset);
  for (const auto& child : listing.folders) forEachAsset(library, child, body);
}
void forEachAsset(const fs::path& library, const std::function<void(const AssetFiles&)>& body) {
  forEachAsset(library, library, body);
}

// The walk cannot be stopped early, but once there is a match the `!found` test spares the
// remaining files the hashing. Each call reads the whole library, so a caller with many
// identifiers should make one walk against a set, as `mediaTypes` does.
std::optional<AssetFiles> findAsset(const fs::path& library, const PhotosAssetLocalIdentifier& identifier) {
  std::optional<AssetFiles> found;
  forEachAsset(library, [&](const AssetFiles& asset) {
    if (!found && assetIdentifier(library, asset.photo) == identifier) found = asset;
  });
  return found;
}

// An empty text stands for a file without an extension or with one that no type is known for.
std::string typeIdentifier(const fs::path& file) {
  std::string extension = file.extension().string();
  auto type = extension.size() > 1 ? UTType::fromFilenameExtension(extension.substr(1)) : std::nullopt;
  return type ? type->identifier() : std::string();
}

// `resources` and `files` must grow together, because `writeResourceData` finds a resource's file
// by its index. The photo or video comes first and the alternate, if there is one, second.
PhotosLibraryAssetFiles keptFiles(const AssetFiles& asset) {
  PhotosLibraryAssetFiles kept;
  kept.resources.push_back({mediaType(asset.photo) == PhotosAssetMediaType::video ? PhotosAssetResourceType::video
                                                                                  : PhotosAssetResourceType::photo,
                            typeIdentifier(asset.photo), asset.photo.filename().string()});
  kept.files.push_back(asset.photo);
  if (asset.alternate) {
    kept.resources.push_back({PhotosAssetResourceType::alternatePhoto, typeIdentifier(*asset.alternate),
                              asset.alternate->filename().string()});
    kept.files.push_back(*asset.alternate);
  }
  // "IMG_1.JPG" gives "IMG_1.xmp". `addPhotosLibraryAsset` builds the name in the same way, and
  // the two must stay alike or a sidecar written there would not be found here.
  kept.sidecar = asset.photo.parent_path() / (asset.photo.stem().string() + ".xmp");
  return kept;
}

// `seen` is shared by the whole recursion and `result` keeps the order of the walk; the set alone
// would sort by identifier. Movies in an album are passed over.
void appendImages(const fs::path& library, const fs::path& folder, std::set<PhotosAssetLocalIdentifier>& seen,
                  std::vector<PhotosAssetLocalIdentifier>& result) {
  Listing listing = list(folder);
  if (isAlbum(listing)) {
    for (const auto& asset : listing.assets) {
      if (mediaType(asset.photo) != PhotosAssetMediaType::image) continue;
      auto identifier = assetIdentifier(library, asset.photo);
      if (seen.insert(identifier).second) result.push_back(std::move(identifier));
    }
    return;
  }
  for (const auto& child : listing.folders) appendImages(library, child, seen, result);
}

// Opens a file URL with the desktop's handler, without waiting for it.
void openWithDesktop(const std::string& url) {
  // The text is captured by value because the thread may outlive the caller's string.
  auto open = [url] {
    pid_t child = 0;
    // The URL goes to the program as one argument without a shell, so spaces or quotes in it need
    // no escaping.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      logger().error("Could not open %s", url.c_str());
      return;
    }
    // Waiting collects the finished child, which would otherwise remain as a zombie process. Its
    // exit status is not looked at.
    int status = 0;
    ::waitpid(child, &status, 0);
  };
  // Refused a thread by the system, the opener is waited for here.
  if (!startDetachedThread(open)) open();
}

std::string fileURLText(const fs::path& path, bool isDirectory) {
  return URL::fileURL(path.string(), isDirectory).absoluteString();
}

// Keeps the tree of one stream current: rebuilt from the folder after every
// change inside it, reported only when it differs from the last one.
struct Membership {
  Membership(fs::path library, AsyncStream<std::vector<PhotosLibraryCollection>>::Continuation continuation)
      : library(std::move(library)), continuation(std::move(continuation)) {}

  // Fixed when the stream is made; a later change of the preference does not move a running stream
  // to another folder.
  fs::path library;
  AsyncStream<std::vector<PhotosLibraryCollection>>::Continuation continuation;
  std::mutex lock;
  std::vector<PhotosLibraryCollection> collections;
  // Declared last and so destroyed first, while the members that its handlers use still exist.
  std::unique_ptr<FolderTreeWatch> watch;

  void changed() {
    // Held from the rebuild through the yield, so that two notifications arriving together cannot
    // deliver an older tree after a newer one.
    std::lock_guard guard(lock);
    // A library that disappears or becomes unreadable is reported as an empty tree, in step with
    // the restricted status.
    auto rebuilt = isReadableFolder(library) ? buildChildren(library, library) : std::vector<PhotosLibraryCollection>{};
    // Many changes leave the tree equal, such as new contents in a photo of the same name or an
    // edited sidecar, and these yield nothing.
    if (rebuilt == collections) return;
    collections = std::move(rebuilt);
    continuation.yield(collections);
  }
};

}  // namespace

// Hashes the path of `file` relative to the library without checking that the file exists or is
// media. The answer equals the listing's identifier when the file is an asset's photo file.
std::optional<PhotosAssetLocalIdentifier> photosLibraryFolderAssetIdentifier(const fs::path& library,
                                                                             const URL& file) {
  if (!file.isFileURL() || library.empty()) return std::nullopt;
  fs::path root = library.lexically_normal();
  // Normalizing keeps a trailing slash, which shows as an empty file name. "/p/Lib/" becomes
  // "/p/Lib", so both spellings give the same relative paths.
  if (!root.has_filename()) root = root.parent_path();
  fs::path path = fs::path(file.standardized().fileSystemPath()).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  const fs::path relative = path.lexically_relative(root);
  // "/p/Other/a.jpg" seen from "/p/Lib" is "../Other/a.jpg" and is refused as outside; "." is the
  // library folder itself, which is no asset.
  if (relative.empty() || *relative.begin() == ".." || relative == ".") return std::nullopt;
  return assetIdentifier(root, path);
}

fs::path photosLibraryFolder() {
  // Four cases end at the default folder: no preferences, no value, a value that is not a JSON
  // string, and an empty string.
  if (auto preferences = dependency<UserPreferencesKey>()) {
    if (auto text = preferences->text("photosLibraryPath")) {
      try {
        auto path = decodeJSON<std::string>(*text);
        if (!path.empty()) return fs::path(path);
      } catch (const std::exception&) {
        // Not a path: the default stands.
      }
    }
  }
  return fs::path(xdg::picturesDirectory()) / "Photos Library";
}

PhotosLibraryClient PhotosLibraryClient::liveValue() { return folderLibrary(photosLibraryFolder, openWithDesktop); }

PhotosLibraryClient PhotosLibraryClient::liveValue(std::function<bool(const std::string&)> reveal) {
  return folderLibrary(photosLibraryFolder, openWithDesktop, [reveal = std::move(reveal)](const std::string& folder) {
    // Falls back to opening the folder both when no function was given and when the function
    // answers that it showed nothing.
    if (!reveal || !reveal(folder)) openWithDesktop(folder);
  });
}

// The closures keep the function `folder`, not its result, so a changed preference takes effect at
// the next call.
PhotosLibraryClient PhotosLibraryClient::folderLibrary(std::function<fs::path()> folder,
                                                       std::function<void(const std::string&)> open,
                                                       std::function<void(const std::string&)> reveal) {
  PhotosLibraryClient client;
  client.authorizationStatus = [folder] {
    return isReadableFolder(folder()) ? PhotosAuthorizationStatus::authorized : PhotosAuthorizationStatus::restricted;
  };
  // A folder has nobody to ask, so a request merely reads the current status again.
  client.requestAuthorization = client.authorizationStatus;
  client.collections = [folder] {
    auto [stream, continuation] =
        AsyncStream<std::vector<PhotosLibraryCollection>>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
    auto membership = std::make_shared<Membership>(folder(), continuation);
    {
      // Held until the watch is in place. A change reported during the setup waits here and is
      // then compared with the finished first tree, so it can neither overtake that tree nor be
      // lost.
      std::lock_guard guard(membership->lock);
      if (isReadableFolder(membership->library))
        membership->collections = buildChildren(membership->library, membership->library);
      // Yielded even when empty, so that a reader of an unreadable library gets an answer instead
      // of waiting.
      continuation.yield(membership->collections);
      try {
        // The membership owns the watch and the watch owns its handlers. A strong pointer in them
        // would close a circle, and the membership would never be freed.
        std::weak_ptr<Membership> weak = membership;
        auto changed = [weak] {
          if (auto self = weak.lock()) self->changed();
        };
        membership->watch = std::make_unique<FolderTreeWatch>(
            membership->library.string(),
            FolderTreeWatch::Handlers{.onFolderChanged = changed,
                                      .onItemChanged = [changed](const std::string&) { changed(); },
                                      .onItemMoved = [changed](const std::string&, const std::string&) { changed(); }});
      } catch (const std::exception& error) {
        // The stream remains usable with its first tree, but no later trees follow.
        logger().info("The photo library at %s is not watched: %s", membership->library.c_str(), error.what());
      }
    }
    // The membership (and its watch) lives as long as the stream.
    continuation.onTermination([membership](AsyncStreamTermination) {});
    return stream;
  };
  client.imageLocalIdentifiers = [folder](const PhotosCollectionLocalIdentifier& identifier) {
    fs::path library = folder();
    std::vector<PhotosAssetLocalIdentifier> result;
    if (auto found = findCollection(library, library, identifier)) {
      std::set<PhotosAssetLocalIdentifier> seen;
      appendImages(library, *found, seen, result);
    }
    return result;
  };
  client.mediaTypes = [folder](const std::vector<PhotosAssetLocalIdentifier>& assets) {
    fs::path library = folder();
    // One walk tested against a set serves all the identifiers; those not met on the way are
    // simply absent from the result.
    std::set<PhotosAssetLocalIdentifier> wanted(assets.begin(), assets.end());
    std::map<PhotosAssetLocalIdentifier, PhotosAssetMediaType> types;
    forEachAsset(library, [&](const AssetFiles& asset) {
      auto identifier = assetIdentifier(library, asset.photo);
      if (wanted.contains(identifier)) types[identifier] = mediaType(asset.photo);
    });
    return types;
  };
  client.showAssetInPhotosApp = [folder, open](const PhotosAssetLocalIdentifier& identifier) {
    // The file manager shows the folder that holds the file.
    if (auto asset = findAsset(folder(), identifier)) open(fileURLText(asset->photo.parent_path(), true));
  };
  // The choice between `reveal` and `open` is made once, when the client is built.
  client.showCollectionInPhotosApp = [folder, show = reveal ? reveal : open](
                                         const PhotosCollectionLocalIdentifier& identifier) {
    fs::path library = folder();
    if (auto found = findCollection(library, library, identifier)) show(fileURLText(*found, true));
  };
  client.assetResources = [folder](const PhotosAssetLocalIdentifier& identifier)
      -> std::optional<std::vector<PhotosAssetResource>> {
    auto asset = findAsset(folder(), identifier);
    if (!asset) return std::nullopt;
    return keptFiles(*asset).resources;
  };
  // The network flag is ignored because the bytes are already on disk. The copy is a single step,
  // so progress is reported once, as 1.0, after it succeeds.
  client.writeResourceData = [folder](const PhotosAssetLocalIdentifier& identifier, const PhotosAssetResource& resource,
                                      const fs::path& target, bool, const std::function<void(double)>& progress) {
    auto asset = findAsset(folder(), identifier);
    if (!asset) throw std::runtime_error("The photo library holds no asset " + identifier.rawValue);
    // The resource's own file; the photo file for a resource the asset does not list.
    const auto kept = keptFiles(*asset);
    fs::path file = kept.files.front();
    // A match needs the same type, type identifier and file name, so the caller should pass a
    // resource as `assetResources` returned it.
    for (std::size_t i = 0; i < kept.resources.size(); ++i)
      if (kept.resources[i] == resource) file = kept.files[i];
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    if (progress) progress(1.0);
  };
  // The result is called with null on the caller's own thread, before the identifier 0 is
  // returned. Nothing is left pending, which is why cancelling does nothing.
  client.requestImage = [](const PhotosAssetLocalIdentifier&, int, bool,
                           std::function<void(std::shared_ptr<const Image>)> result) -> std::int32_t {
    // Previews of library assets are drawn from their files elsewhere.
    if (result) result(nullptr);
    return 0;
  };
  client.cancelImageRequest = [](std::int32_t) {};
  client.assetFiles = [folder](const std::vector<PhotosAssetLocalIdentifier>& assets) {
    fs::path library = folder();
    std::set<PhotosAssetLocalIdentifier> wanted(assets.begin(), assets.end());
    std::map<PhotosAssetLocalIdentifier, PhotosLibraryAssetFiles> found;
    // Checked first because the walk reads the whole library, which is wasted work when nothing is
    // wanted.
    if (wanted.empty() || !isReadableFolder(library)) return found;
    forEachAsset(library, [&](const AssetFiles& asset) {
      auto identifier = assetIdentifier(library, asset.photo);
      if (wanted.contains(identifier)) found.emplace(std::move(identifier), keptFiles(asset));
    });
    return found;
  };
  return client;
}

PhotosAssetLocalIdentifier addPhotosLibraryAsset(const fs::path& library, const fs::path& album,
                                                 const std::vector<fs::path>& originals,
                                                 std::optional<Date> creationDate, std::optional<std::int64_t> rating) {
  if (originals.empty()) throw std::invalid_argument("An asset needs at least one original");
  fs::create_directories(album);
  std::vector<fs::path> copies;
  for (const auto& original : originals) {
    // The copy keeps the original's file name and replaces a file of that name already in the
    // album.
    copies.push_back(album / original.filename());
    fs::copy_file(original, copies.back(), fs::copy_options::overwrite_existing);
  }
  if (creationDate || rating) {
    // Each entry starts with a line break and indentation, because the text is placed inside the
    // opening tag of `rdf:Description` as further attributes.
    std::string properties;
    if (creationDate) {
      // Rounding down matters before 1970: -0.5 becomes -1, which is 1969-12-31T23:59:59Z, whereas
      // the cast alone would cut it to 0, the first second of 1970.
      const auto seconds = static_cast<std::time_t>(std::floor(creationDate->secondsSince1970()));
      std::tm parts{};
      ::gmtime_r(&seconds, &parts);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
      properties += std::string("\n   exif:DateTimeOriginal=\"") + text + "\"";
    }
    if (rating) properties += "\n   xmp:Rating=\"" + std::to_string(*rating) + "\"";
    const fs::path sidecar = album / (copies.front().stem().string() + ".xmp");
    std::ofstream out(sidecar, std::ios::binary | std::ios::trunc);
    out << "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\"\n"
           "   xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           "   xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""
        << properties << "/>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
    // Closing writes out what is still buffered, so a full disk shows in the stream's state only
    // after this; testing earlier could miss it.
    out.close();
    if (!out) throw fs::filesystem_error("Could not write the sidecar", sidecar, std::make_error_code(std::errc::io_error));
  }
  // `album` must lie inside `library`, spelled from the same root, for this to equal the
  // identifier that a later walk computes. Of a RAW and picture pair the picture must come first
  // in `originals`, since `groupAssets` makes the picture the photo.
  return assetIdentifier(library, copies.front());
}

}  // namespace pelora
