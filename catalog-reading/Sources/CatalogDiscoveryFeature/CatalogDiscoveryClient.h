// The search of this computer for import sources as a dependency client
// (`catalogDiscoveryClient`), and the candidates it answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogPickerModel/CatalogSource.h"
#include "Coding/Coding.h"

namespace pelora {

struct CatalogDiscovery;

// One candidate source: "Apple Photos" for the photo library, a catalog
// file's name without its extension, or a folder's own name; a folder
// carries the number of RAW files counted for it. Identified by `source`.
struct DiscoveredSource {
  std::string name;
  CatalogSource source;
  std::optional<int> rawFileCount;

  PELORA_RECORD(DiscoveredSource, name, source, rawFileCount)
};

struct CatalogDiscoveryClient {
  // The photo library, then up to five Lightroom Classic catalogs, then up
  // to five folders of RAW files. Blocks while it searches, so it is called
  // from an effect (on the task pool); it never fails, and stops early with
  // what it has when the calling task is cancelled.
  std::function<std::vector<DiscoveredSource>()> search;

  static constexpr std::string_view dependencyName = "catalogDiscoveryClient";
  // Searches the home folder, the mounted volumes and the photo library
  // folder of this machine.
  static CatalogDiscoveryClient liveValue();
  static CatalogDiscoveryClient previewValue() { return liveValue(); }
  // Reports "Unimplemented: 'CatalogDiscoveryClient.search'" and answers [].
  static CatalogDiscoveryClient testValue();

  // A client searching with the discovery `make` builds for each search.
  static CatalogDiscoveryClient searching(std::function<CatalogDiscovery()> make);
};

// The candidates of one discovery, in the order `search` answers them.
std::vector<DiscoveredSource> discoveredSources(const CatalogDiscovery& discovery);

// The discovery of this machine: its home folder, the mount points of its
// named volumes, its photo library folder and the walk's clock.
CatalogDiscovery liveCatalogDiscovery();

}  // namespace pelora
