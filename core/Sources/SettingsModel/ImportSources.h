// Import sources located on one machine (each source with where its folder
// or catalog file, and each catalog's root folders, lie there), the
// requests that observe them, and every edit of the import sources: adding
// a folder, a catalog or the photo library, renaming, reordering, deleting,
// relocating, and mapping a catalog's root folders on this machine.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "CatalogPickerModel/CatalogSource.h"
#include "Database/Connection.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "SettingsModel/ImportSource.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {

struct LocatedImportSource {
  struct Location {
    struct Folder {
      RootURL url;
      bool operator==(const Folder&) const = default;
    };
    struct LightroomCatalogFile {
      AbsoluteURL url;
      // By the root's path as the catalog records it; roots not bound on
      // this machine are left out.
      std::map<std::string, RootURL> rootLocations;
      bool operator==(const LightroomCatalogFile&) const = default;
    };
    struct PhotosLibrary {
      bool operator==(const PhotosLibrary&) const = default;
    };
    std::variant<Folder, LightroomCatalogFile, PhotosLibrary> value;
    bool operator==(const Location&) const = default;
  };

  ImportSource::ID id;
  std::string name;
  Location location;
  // This machine's binding of the source's registration; never for the
  // photo library.
  std::optional<PathBinding::ID> pathBindingId;

  CatalogSource catalogSource() const;

  // The first source whose catalog file is `path`, with its mapping.
  static std::optional<std::pair<LocatedImportSource, LightroomCatalog::Mapping>> findLightroomCatalog(
      const AbsoluteURL& path, const std::vector<LocatedImportSource>& sources);

  // Locates `rows` in their order with two more statements whatever their
  // number: the catalogs' roots, then the registrations with the machine's
  // bindings. A folder or catalog without a registration is left out.
  static std::vector<LocatedImportSource> locate(Connection& connection, const std::vector<ImportSource>& rows,
                                                 const MachineID& machineId);

  bool operator==(const LocatedImportSource&) const = default;
};

// Every source by ascending position (this machine's id read when made).
struct LocatedImportSourcesRequest {
  using Value = std::vector<LocatedImportSource>;
  MachineID machineId;

  LocatedImportSourcesRequest();
  explicit LocatedImportSourcesRequest(MachineID machineId) : machineId(std::move(machineId)) {}
  Value fetch(Connection& connection) const;
  bool operator==(const LocatedImportSourcesRequest&) const = default;
};

// One source, or nothing when it does not exist or cannot be located.
struct LocatedImportSourceRequest {
  using Value = std::optional<LocatedImportSource>;
  ImportSource::ID id;
  MachineID machineId;

  explicit LocatedImportSourceRequest(ImportSource::ID id);
  LocatedImportSourceRequest(ImportSource::ID id, MachineID machineId) : id(std::move(id)), machineId(std::move(machineId)) {}
  Value fetch(Connection& connection) const;
  bool operator==(const LocatedImportSourceRequest&) const = default;
};

// Each runs inside the caller's settings write and throws its errors
// unchanged; an operation aimed at a row that does not exist writes nothing.

// Adds the source; for the photo library, answers the existing row if any.
ImportSource insertImportSource(Connection& connection, const CatalogSource& source);
// Named after the folder's last component; a new registration each time.
ImportSource insertFolderSource(Connection& connection, const RootURL& folder);
// Named after the catalog file without its extension; the file is
// registered as a directory-style location.
ImportSource insertLightroomCatalogSource(Connection& connection, const RootURL& catalog);
// "Apple Photos", without registration; at most one.
ImportSource insertPhotosLibrarySource(Connection& connection);
void renameImportSource(Connection& connection, const ImportSource::ID& id, const std::string& name);
// Moves the sources at `offsets` (in the list by position) before the one at
// `destination` (the end when it equals the count), then renumbers all from
// 0, through negative positions so uniqueness holds throughout.
void moveImportSources(Connection& connection, const std::set<std::size_t>& offsets, std::size_t destination);
// Deletes the source (and a catalog's roots), then every registration they
// used that nothing else refers to.
void deleteImportSource(Connection& connection, const ImportSource::ID& id);
// Binds the source's registration on this machine to `location`.
void relocateImportSource(Connection& connection, const ImportSource::ID& id, const RootURL& location);
// Records where a catalog root lies on this machine (registering the root
// the first time).
void mapLightroomRoot(Connection& connection, const ImportSource::ID& id, const std::string& absolutePath,
                      const RootURL& folder);
void unmapLightroomRoot(Connection& connection, const ImportSource::ID& id, const std::string& absolutePath);
// Inserts or updates this machine's binding of the registration at
// `location`, with a bookmark and volume name when they can be had.
void bindRegistration(Connection& connection, const PathRegistration::ID& registrationId, const RootURL& location);

}  // namespace pelora

template <>
struct std::hash<pelora::LocatedImportSourcesRequest> {
  std::size_t operator()(const pelora::LocatedImportSourcesRequest& r) const noexcept {
    return std::hash<std::string>()(r.machineId.rawValue);
  }
};
template <>
struct std::hash<pelora::LocatedImportSourceRequest> {
  std::size_t operator()(const pelora::LocatedImportSourceRequest& r) const noexcept {
    return r.id.hashValue() ^ (std::hash<std::string>()(r.machineId.rawValue) << 1);
  }
};
