// Files that landed in a watched folder, held until they stop changing and
// then handed out once, so that a file still being written is never taken
// up half-written. A file's state is its footprint: size and modification
// date. Owned by one watch and changed by its task alone.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Coding/Date.h"
#include "TransferWatching/FolderScanRecords.h"
#include "URL/URL.h"

namespace pelora {

struct SettlingFiles {
  struct Footprint {
    std::int64_t size = 0;
    std::optional<Date> modified;

    // The file's footprint now (not following a final link); none when it
    // cannot be read.
    static std::optional<Footprint> of(const URL& file);
    bool operator==(const Footprint&) const = default;
  };

  struct Waiting {
    FolderScanner::LandedFile file;
    bool isFromFolderScan = false;
    // The footprint at the last look.
    Footprint footprint;
    // The next check that finds the file unchanged only clears this.
    bool skipsNextSettle = false;
    bool operator==(const Waiting&) const = default;
  };

  // Files that landed and have not settled yet.
  std::map<URL, Waiting> waiting;
  // Files that settled, with the footprint they settled with; kept for the
  // life of the watch, so a file is not handed out again unchanged.
  std::map<URL, Footprint> settled;

  // Admits each file with a readable footprint, unless it is waiting already
  // (it keeps its footprint and flags) or settled with the same footprint.
  void add(const std::vector<FolderScanner::LandedFile>& files, bool isFromFolderScan, bool skipsNextSettle);

  // Looks at every waiting file once: one gone is forgotten; one changed
  // waits again with its new footprint; one unchanged settles (or, with
  // `skipsNextSettle`, clears the flag and waits once more). Returns the
  // settled files of at least one byte in path order; empty files settle
  // without being returned.
  std::vector<FolderScanner::SettledFile> settle();
};

}  // namespace pelora
