// The search of this computer for photo sources that can become import
// sources: the photo library at its default place, Lightroom Classic
// catalogs, and folders that hold many RAW files. It registers and stores
// nothing; every missing piece only shortens what it finds.
//
// Lightroom Classic keeps its current and recent catalogs in two preference
// texts ("libraryToLoad20", "recentLibraries20"); where they can be read they
// come first. This system has no such preference store, so the catalogs that
// one bounded walk of the home folder and the mounted volumes finds follow
// them. The same walk counts the RAW files (by the extensions the content-type
// table marks as camera RAW): it follows no symbolic link, enters no other
// file system, skips hidden entries, the photo library folder and the folders
// of catalog, library and project packages, and stops after a number of
// entries or a time on its clock, keeping what it counted.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Clocks/Clock.h"
#include "URL/URL.h"

namespace pelora {

// One folder that holds RAW files: its directory URL (ending with "/") and
// how many RAW files were counted for it.
struct RawFolder {
  URL url;
  int count = 0;

  bool operator==(const RawFolder&) const = default;
};

// What one walk found.
struct CatalogDiscoveryWalk {
  // A Lightroom Classic catalog file with its modification time.
  struct Catalog {
    std::string path;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    bool operator==(const Catalog&) const = default;
  };
  // RAW files counted per folder key (the folder's path).
  std::map<std::string, int> rawCounts;
  // Every catalog file met, in walk order.
  std::vector<Catalog> catalogs;
  // How many directory entries were read.
  std::size_t entries = 0;
  // False when the walk stopped at its entry or time limit, or was cancelled.
  bool isComplete = true;
};

struct CatalogDiscovery {
  // The folder taken as the user's home (a path): RAW files are grouped
  // relative to it and the photo library is looked for under it.
  std::string homeDirectory;
  // The mount points that stand for volumes: a RAW file on one counts for
  // the volume's top-level folder holding it (the volume itself for a file
  // at its root).
  std::vector<std::string> volumeRoots;
  // The photo library folder; absent: "Pictures/Photos Library" in the home
  // folder.
  std::optional<std::string> photosLibraryFolder;
  // Lightroom Classic's preference texts, when they could be read.
  std::optional<std::string> recentLibraries;
  std::optional<std::string> libraryToLoad;
  // The clock of the walk's time limit; none: no time limit.
  std::shared_ptr<Clock> clock;
  // Asked between entries: a stop ends the walk where it is.
  std::stop_token stopToken;
  std::size_t entryLimit = 2'000'000;
  Clock::Duration timeLimit = std::chrono::seconds(60);

  // The photo library folder when an item exists there.
  std::optional<URL> photosLibrary() const;
  // Up to `limit` existing catalog files, in preference order: the
  // preferences' catalogs, then those the walk found, newest first.
  std::vector<URL> lightroomCatalogs(int limit) const;
  // Up to `limit` folders holding at least `minimumCount` RAW files and at
  // least `minimumShare` (rounded up) of the best-filled folder's count,
  // largest count first, equal counts by path.
  std::vector<RawFolder> rawFolders(int minimumCount, double minimumShare, int limit) const;

  // The walk, made on first use and shared by the searches above.
  const CatalogDiscoveryWalk& walk() const;

  // The photo library folder this value looks at.
  std::string photosLibraryPath() const;

 private:
  mutable std::shared_ptr<const CatalogDiscoveryWalk> walk_;
};

// -- The preference rules, as pure functions ---------------------------------

// The paths of the quoted texts in a "recentLibraries20" value, in stored
// order: every match of "((?:[^"\\]|\\.)*)" (a backslash escapes the next
// character, which is not a line break), its inside unescaped in two passes:
// \" becomes ", then \\ becomes \.
std::vector<std::string> recentCatalogPaths(std::string_view recentLibraries);

// Whether the file name of `path` without its extension ends with
// -v<digits>(-<digits>)*, as the catalogs that Lightroom Classic upgraded
// from another version are named ("Lightroom Catalog-v13-3").
bool isVersionedCatalogPath(std::string_view path);

// The candidate catalog paths in preference order before the existence
// test: "libraryToLoad20" as stored, then the recent paths without the
// versioned ones, then `found` without the versioned ones; exact repeats
// dropped, the first kept.
std::vector<std::string> catalogCandidatePaths(const std::optional<std::string>& libraryToLoad,
                                               const std::optional<std::string>& recentLibraries,
                                               const std::vector<std::string>& found = {});

}  // namespace pelora
