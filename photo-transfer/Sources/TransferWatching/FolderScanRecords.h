// The values in which the folder scanner is asked for work and reports it:
// what to list, which arrival times count, files that landed and files that
// settled, and its one listing failure.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "Coding/Hashing.h"
#include "TransferModel/ArrivalTime.h"
#include "URL/URL.h"

namespace pelora {

namespace FolderScanner {

// Equal and hashed by kind, then by folder.
struct Scope {
  enum class Kind {
    directory,  // the folder's own items, not descending
    subtree,    // the folder and everything below it
  };
  Kind kind = Kind::directory;
  URL folder;

  static Scope directory(URL folder) { return {Kind::directory, std::move(folder)}; }
  static Scope subtree(URL folder) { return {Kind::subtree, std::move(folder)}; }

  bool operator==(const Scope&) const = default;
  void hashInto(Hasher& hasher) const {
    hasher.combine(kind);
    hasher.combine(folder.absoluteString());
  }
};

// Which arrival times count; both bounds inclusive, compared by `date`
// alone. Without `arrivedBefore` the window is open; with neither bound it
// is unbounded. Equal when both bounds are equal (date and offset).
struct Window {
  std::optional<ArrivalTime> arrivedAfter;
  std::optional<ArrivalTime> arrivedBefore;

  static const Window& unbounded();
  bool isUnbounded() const { return !arrivedAfter && !arrivedBefore; }
  bool isClosed() const { return arrivedBefore.has_value(); }

  // The window from `ArrivalTime::clockSlack` plus `lookback` seconds before
  // `reference`, on the reference's clock (the lower bound's local instant
  // is the reference's less 2 s and the lookback, and it keeps the
  // reference's offset), up to `arrivedBefore`. Without a reference, from
  // before the current date (the registry's) with offset 0.
  static Window since(const std::optional<ArrivalTime>& reference, double lookback,
                      const std::optional<ArrivalTime>& arrivedBefore);

  bool operator==(const Window&) const = default;
};

// A regular file found in a listing.
struct LandedFile {
  URL url;
  // Absent only when the window was unbounded and the file's arrival time
  // could not be read.
  std::optional<ArrivalTime> arrived;

  bool operator==(const LandedFile&) const = default;
  void hashInto(Hasher& hasher) const {
    hasher.combine(url.absoluteString());
    hasher.combine(arrived);
  }
};

// A landed file that stopped changing.
struct SettledFile {
  LandedFile file;
  // Whether it came to wait through a full scan of the watched folder,
  // rather than through a listing caused by a change.
  bool isFromFolderScan = false;

  bool operator==(const SettledFile&) const = default;
  void hashInto(Hasher& hasher) const {
    hasher.combine(file);
    hasher.combine(isFromFolderScan);
  }
};

}  // namespace FolderScanner

// A scope's folder does not exist, is not a folder, or cannot be listed.
// Equal by folder.
class FolderScanError : public std::exception {
 public:
  static FolderScanError unreadableFolder(URL folder) { return FolderScanError(std::move(folder)); }
  const URL& folder() const { return folder_; }
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const FolderScanError& a, const FolderScanError& b) { return a.folder_ == b.folder_; }

 private:
  explicit FolderScanError(URL folder);
  URL folder_;
  std::string description_;
};

}  // namespace pelora
