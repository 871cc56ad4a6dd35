// A project database, stand-ins for the photo library and the mounted
// volumes, the temporary folders a test names, and an import dialog store
// over them with the sources a test gives.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ProjectFeatureTests/ProjectFixture.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "ImportingFeature/TemporaryDirectories/TemporaryDirectories.h"
#include "TransferModel/SourceVolumeClient.h"

namespace pelora::testing {

using F = ImportDialogFeature;

// The flag passed to URL::fileURL says whether the path names a folder. Expected requests are
// compared with URLs built here, so a test picks the helper of the right kind: file("/P/a.jpg")
// but folderURL("/P/Trip").
inline URL file(const std::string& path) { return URL::fileURL(path, false); }
inline URL folderURL(const std::string& path) { return URL::fileURL(path, true); }
inline RootURL root(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// The number n becomes the source's id, so a test can name the same source again as
// UUID::fromInteger(n).
inline LocatedImportSource folderSource(int n, const std::string& name, const std::string& path) {
  return {ImportSource::ID(UUID::fromInteger(n)), name, {LocatedImportSource::Location::Folder{root(path)}}, std::nullopt};
}
inline LocatedImportSource photosSource(int n, const std::string& name) {
  return {ImportSource::ID(UUID::fromInteger(n)), name, {LocatedImportSource::Location::PhotosLibrary{}}, std::nullopt};
}
// The keys of roots are root folders as the catalog writes them, the values where those folders
// are found here. With "/Volumes/Photos/" mapped to /home/u/Photos, a photo in 2023/ is expected
// under /home/u/Photos/2023.
inline LocatedImportSource catalogSource(int n, const std::string& name, const std::string& catalog,
                                         std::map<std::string, RootURL> roots = {}) {
  return {ImportSource::ID(UUID::fromInteger(n)), name,
          {LocatedImportSource::Location::LightroomCatalogFile{AbsoluteURL::fromFileSystemPath(catalog), std::move(roots)}},
          std::nullopt};
}

class DialogFixture : public ::testing::Test {
 protected:
  // Members are initialized before this body runs, so library, volumes and project already exist.
  // The clients capture the shared pointers and read through them at each call, which lets a test
  // change a status or a list after the store has been made.
  DialogFixture() {
    project.values.set<TemporaryDirectoriesKey>(std::vector<URL>{folderURL("/tmp"), folderURL("/private/var/folders")});
    project.values.set<DateGenerator>(DateGenerator::constant(Date{731311628.0}));
    PhotosLibraryClient photos = PhotosLibraryClient::testValue();
    photos.requestAuthorization = [library = library] { return library->status; };
    photos.mediaTypes = [library = library](const std::vector<PhotosAssetLocalIdentifier>& assets) {
      std::lock_guard lock(library->mutex);
      // Each request is logged as it came, unknown assets included, while the answer leaves out an
      // asset that has no entry.
      library->mediaTypeRequests.push_back(assets);
      std::map<PhotosAssetLocalIdentifier, PhotosAssetMediaType> known;
      for (const auto& asset : assets)
        if (auto found = library->mediaTypes.find(asset); found != library->mediaTypes.end()) known.insert(*found);
      return known;
    };
    // An album that was never set throws, but one set to an empty list answers with no images;
    // tests rely on the difference.
    photos.imageLocalIdentifiers = [library = library](const PhotosCollectionLocalIdentifier& collection) {
      auto found = library->albums.find(collection);
      if (found == library->albums.end()) throw std::runtime_error("no such album");
      return found->second;
    };
    project.values.set<PhotosLibraryClient>(photos);
    SourceVolumeClient client = SourceVolumeClient::testValue();
    client.mountedVolumes = [volumes = volumes] {
      if (!volumes->list) throw std::runtime_error("the mount table cannot be read");
      return *volumes->list;
    };
    project.values.set<SourceVolumeClient>(client);
  }

  // Both the state and the store are built inside project.run, so they are created under the
  // dependency values the constructor set.
  std::unique_ptr<TestStore<F>> makeStore(std::vector<LocatedImportSource> sources = {}) {
    return project.run([&] {
      F::State state(1);
      // The settings' sources as the test gives them.
      state.sources = SharedFetch<std::vector<LocatedImportSource>>(sources);
      return std::make_unique<TestStore<F>>(std::move(state));
    });
  }

  // The batches the dialog wrote (the fixture's own batch 1 left out).
  std::int64_t batchCount() const { return project.count("SELECT count(*) FROM imports WHERE id > 1"); }
  std::int64_t groupCount() const { return project.count("SELECT count(*) FROM projectGroups"); }

  // Only the media type callback takes the mutex. The status and the albums are read without it,
  // so set them before sending the action that reads them.
  struct Library {
    std::mutex mutex;
    PhotosAuthorizationStatus status = PhotosAuthorizationStatus::authorized;
    std::map<PhotosAssetLocalIdentifier, PhotosAssetMediaType> mediaTypes;
    std::map<PhotosCollectionLocalIdentifier, std::vector<PhotosAssetLocalIdentifier>> albums;
    std::vector<std::vector<PhotosAssetLocalIdentifier>> mediaTypeRequests;
  };
  struct Volumes {
    // None: the list cannot be read.
    std::optional<std::vector<SourceVolume>> list = std::vector<SourceVolume>();
  };
  std::shared_ptr<Library> library = std::make_shared<Library>();
  std::shared_ptr<Volumes> volumes = std::make_shared<Volumes>();
  ProjectFixture project;
};

// The message is wrapped twice: first as the feature's Delegate, then as the action that carries
// it.
inline F::Action delegate(F::Delegate::didCreateImportBatch message) { return F::delegate{F::Delegate{message}}; }

}  // namespace pelora::testing
