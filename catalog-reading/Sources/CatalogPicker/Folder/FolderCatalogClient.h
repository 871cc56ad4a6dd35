// The folder source's way to the folder catalog index: the contents of a
// root for the sidebar, the synchronisation of the index with the disk, and
// the photos of a scope for the grid, each photo with the availability of
// its root. One index (FolderCatalog.sqlite) serves every root of the
// process; no feature touches it but through this client.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogPicker/PhotoSort.h"
#include "FolderCatalog/FolderCatalog.h"
#include "FolderCatalog/FolderCatalogReader.h"
#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora {

// One indexed photo as the grid shows it, with whether its root folder was
// on disk when the list was read.
struct FolderPickerPhoto {
  FolderCatalog::Photo photo;
  bool isAvailable = false;

  bool operator==(const FolderPickerPhoto&) const = default;

  // The photo's identity: its first image's file.
  AbsoluteURL id() const;
  // The first image that is no RAW file (in a RAW and JPEG pair, the JPEG),
  // else the first image.
  std::optional<URL> thumbnail() const;
  // The image files' names, one a line, then "Unavailable" when it is.
  std::string toolTip() const;
};

// The index could not be created or opened; every operation throws this.
struct FolderIndexUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The index shared by the process: a reader, or why there is none.
struct FolderCatalogIndex {
  std::shared_ptr<const FolderCatalogReader> reader;
  // "The folder index could not be opened: <reason>." when `reader` is null.
  std::string failure;

  // The reader; throws FolderIndexUnavailable with `failure` when there is none.
  const FolderCatalogReader& get() const;
  // Opens (creating it and its folders) the index file at `file`; a damaged
  // one is set aside and a fresh one opened (the reader's
  // `openSettingAsideDamage`, dated by the date generator).
  static FolderCatalogIndex open(const AbsoluteURL& file);
  static FolderCatalogIndex inMemory();
};

// The dependency `folderCatalogReader`. Live: FolderCatalog.sqlite in a
// folder named by the application's identifier ("CatalogPicker" without
// one) inside the application-support folder; preview and test: a fresh
// index in memory. Opened the first time it is read; never retried.
struct FolderCatalogReaderKey {
  using Value = FolderCatalogIndex;
  static constexpr std::string_view dependencyName = "folderCatalogReader";
  static FolderCatalogIndex liveValue();
  static FolderCatalogIndex previewValue() { return FolderCatalogIndex::inMemory(); }
  static FolderCatalogIndex testValue() { return FolderCatalogIndex::inMemory(); }
  // Where the live index lives.
  static AbsoluteURL liveFile();
};

struct FolderCatalogClient {
  using Progress = std::function<void(const FolderCatalogReader::SyncProgress&)>;

  // The root's folders, capture days, undated count and ratings; a root the
  // index has not seen gets its (empty) entry.
  std::function<FolderCatalog::Contents(const RootURL&)> contents;
  // Brings the root's index up to date with the disk, 8 files read at once,
  // stored 100 at a time: `progress` hears (0, 0, total) first, then after
  // every stored batch. A cancelled caller's sync ends at its next batch.
  std::function<void(const RootURL&, Progress)> sync;
  // The root's photos in the scope that pass the filter, in the sort's
  // order, each available when the root folder is on disk (one check per call).
  std::function<std::vector<FolderPickerPhoto>(const RootURL&, const FolderCatalog::Scope&, const FolderCatalog::Filter&,
                                               const PhotoSort&)>
      photos;

  static constexpr std::string_view dependencyName = "folderCatalogClient";
  // Over the `folderCatalogReader` in force when it is built.
  static FolderCatalogClient liveValue();
  static FolderCatalogClient previewValue() { return liveValue(); }
  // Each operation reports "Unimplemented: 'FolderCatalogClient.<name>'" and throws.
  static FolderCatalogClient testValue();
  // The live operations over one index.
  static FolderCatalogClient over(FolderCatalogIndex index);
};

FolderCatalog::Sort folderCatalogSort(const PhotoSort& sort);

}  // namespace pelora
