// The Lightroom Classic source's way to its catalogs. A catalog is opened
// before it is read and closed when its user goes: the client keeps one
// snapshot per catalog file, shared by every open of it and counted, so the
// picker, its grid and the root-mapping editors of one catalog read one copy
// made once. Roots and photo files are resolved through the mapping given
// with each read, so a changed mapping needs no new open.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogPicker/PhotoSort.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

// A root folder of a catalog, the folder it resolves to on this machine, and
// whether that folder was there when the roots were read.
struct LightroomRootLocation {
  LightroomCatalog::Root root;
  RootURL location;
  bool isAvailable = false;

  std::int64_t id() const { return root.id; }
  bool operator==(const LightroomRootLocation&) const = default;
};

// What the sidebar shows of an open catalog.
struct LightroomCatalogContents {
  std::vector<LightroomRootLocation> roots;
  std::vector<LightroomCatalog::Collection> collections;
  std::vector<LightroomCatalog::CaptureDayCount> captureDays;
  LightroomCatalog::PhotoCounts photoCounts;
  std::int64_t undatedPhotoCount = 0;

  bool operator==(const LightroomCatalogContents&) const = default;
};

// A catalog photo as the grid shows it: its master file on this machine (none
// when its root is unknown or its path does not stay below the root) and
// whether the folder holding that file was there when the list was read.
struct LightroomPickerPhoto {
  LightroomCatalog::Photo photo;
  std::optional<AbsoluteURL> file;
  bool isAvailable = false;

  std::int64_t id() const { return photo.id; }
  const std::optional<AbsoluteURL>& thumbnail() const { return file; }
  // The file name, then "Unavailable", "Picked" or "Rejected", the rating's
  // stars and the colour label, each on a line of its own when it applies.
  std::string toolTip() const;
  bool operator==(const LightroomPickerPhoto&) const = default;
};

// A catalog whose file or database could not be read: "This catalog cannot
// be read: <reason>." with SQLite's or the system's reason (the failed
// statement and the paths go to the log).
struct CatalogUnreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A read of a catalog that is not open (or no longer).
struct CatalogNotOpen : std::runtime_error {
  AbsoluteURL catalog;
  // "The catalog <path> is not open."
  explicit CatalogNotOpen(AbsoluteURL catalog);
};

// The reads the client makes of one snapshot; the live one is a
// LightroomCatalogReader.
class LightroomCatalogSnapshot {
 public:
  virtual ~LightroomCatalogSnapshot() = default;
  virtual std::vector<LightroomCatalog::Root> roots() const = 0;
  virtual std::vector<LightroomCatalog::Collection> collections() const = 0;
  virtual std::vector<LightroomCatalog::CaptureDayCount> captureDays() const = 0;
  virtual LightroomCatalog::PhotoCounts photoCounts() const = 0;
  virtual std::int64_t undatedPhotoCount() const = 0;
  virtual std::vector<LightroomCatalog::Photo> photos(const LightroomCatalog::Scope& scope,
                                                      const LightroomCatalog::Filter& filter,
                                                      const LightroomCatalog::Sort& sort) const = 0;
};

// What the client stands on: making a snapshot of a catalog file (which may
// throw) and asking whether something exists at a file-system path.
struct LightroomCatalogBackend {
  std::function<std::shared_ptr<const LightroomCatalogSnapshot>(const AbsoluteURL&)> snapshot;
  std::function<bool(const std::string& path)> exists;

  // LightroomCatalogReader snapshots and the file system.
  static LightroomCatalogBackend live();
};

// Every operation but `close` throws CatalogUnreadable for a database or file
// error of the catalog, and every other error as it was met.
struct LightroomCatalogClient {
  std::function<LightroomCatalogContents(const LightroomCatalog::Mapping&)> contents;
  std::function<std::vector<LightroomPickerPhoto>(const LightroomCatalog::Mapping&, const LightroomCatalog::Scope&,
                                                  const LightroomCatalog::Filter&, const PhotoSort&)>
      photos;
  std::function<std::vector<LightroomRootLocation>(const LightroomCatalog::Mapping&)> roots;
  // Each open that returns must be matched by one close; one that throws
  // opened nothing.
  std::function<void(const AbsoluteURL&)> open;
  // Withdraws one open; nothing for a catalog that is not open. Never fails.
  std::function<void(const AbsoluteURL&)> close;

  static constexpr std::string_view dependencyName = "lightroomCatalogClient";
  // Removes the snapshots that ended processes left, then serves a table of
  // open catalogs of its own.
  static LightroomCatalogClient liveValue();
  static LightroomCatalogClient previewValue() { return liveValue(); }
  // Every operation reports "Unimplemented: 'LightroomCatalogClient.<name>'";
  // all but `close` then throw.
  static LightroomCatalogClient testValue();
  // A client with a table of its own over `backend`.
  static LightroomCatalogClient over(LightroomCatalogBackend backend);
};

LightroomCatalog::Sort lightroomCatalogSort(const PhotoSort& sort);

// Holds `catalog` open for the running effect that calls it: opens it, runs
// `opened`, waits until the effect is cancelled, and closes the catalog,
// exactly once, also when `opened` or the wait throws. An open that throws
// opened nothing: `failed` gets its error and nothing is closed.
void holdCatalogOpen(const LightroomCatalogClient& client, const AbsoluteURL& catalog,
                     const std::function<void(std::exception_ptr)>& failed, const std::function<void()>& opened);

}  // namespace pelora
