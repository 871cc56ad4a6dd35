/*
 * Turns one CatalogDiscovery into the ordered list of candidate sources and wraps that in a client
 * whose search builds a fresh discovery on each call. The live client fills the discovery from the
 * machine's home folder, mounts, photo library folder and clock. The closure then adds the
 * caller's stop token and only afterwards asks for results, since the first question may start the
 * walk.
 */
#include "CatalogDiscoveryFeature/CatalogDiscoveryClient.h"

#include <utility>

#include "CatalogDiscovery/CatalogDiscovery.h"
#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "MountedVolumes/MountedVolumes.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "RootedPaths/RootedPaths.h"
#include "VolumeClient/VolumeClient.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

constexpr int kCatalogLimit = 5;
constexpr int kFolderMinimumCount = 100;
// With 5,000 RAW files in the best-filled folder the share asks for 500; with 600 it asks for 60,
// and the minimum of 100 decides.
constexpr double kFolderMinimumShare = 0.1;
constexpr int kFolderLimit = 5;

}  // namespace

std::vector<DiscoveredSource> discoveredSources(const CatalogDiscovery& discovery) {
  std::vector<DiscoveredSource> sources;
  if (discovery.photosLibrary()) sources.push_back({"Photo Library", CatalogSource::photosLibrary(), std::nullopt});
  for (const URL& catalog : discovery.lightroomCatalogs(kCatalogLimit)) {
    LightroomCatalog::Mapping mapping;
    mapping.url = AbsoluteURL::fromFileSystemPath(catalog.fileSystemPath());
    sources.push_back(
        {catalog.deletingPathExtension().lastPathComponent(), CatalogSource::lightroom(std::move(mapping)), std::nullopt});
  }
  for (const RawFolder& folder : discovery.rawFolders(kFolderMinimumCount, kFolderMinimumShare, kFolderLimit)) {
    sources.push_back({folder.url.lastPathComponent(), CatalogSource::folder(RootURL::fromUnsafeURL(folder.url)),
                       folder.count});
  }
  return sources;
}

CatalogDiscovery liveCatalogDiscovery() {
  CatalogDiscovery discovery;
  discovery.homeDirectory = xdg::homeDirectory();
  // A volume is walked from its root, so "/" as one would give each top-level system folder a
  // counter of its own.
  for (const auto& path : VolumeClient::volumePaths(mountedVolumes()))
    if (path != "/") discovery.volumeRoots.push_back(path);
  discovery.photosLibraryFolder = photosLibraryFolder().string();
  discovery.clock = dependency<ContinuousClockKey>();
  return discovery;
}

CatalogDiscoveryClient CatalogDiscoveryClient::searching(std::function<CatalogDiscovery()> make) {
  return {.search = [make = std::move(make)] {
    // A discovery keeps its walk once made, so reusing one value would repeat the old result and
    // miss volumes mounted since.
    CatalogDiscovery discovery = make();
    // The calling task's cancellation reaches the walk between entries.
    discovery.stopToken = currentStopToken();
    return discoveredSources(discovery);
  }};
}

CatalogDiscoveryClient CatalogDiscoveryClient::liveValue() { return searching(liveCatalogDiscovery); }

CatalogDiscoveryClient CatalogDiscoveryClient::testValue() {
  return {.search = unimplemented<std::vector<DiscoveredSource>()>("CatalogDiscoveryClient.search")};
}

}  // namespace pelora
