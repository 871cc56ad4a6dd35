// A folder named by the settings is kept in two layers: its registration
// (`pathRegistrations`: where it was first chosen, on which machine) and one
// binding per machine (`pathBindings`: where it is on that machine, a
// bookmark that reopens it, the name of the volume holding it). Settings rows
// refer to the registration by id and never store a location, so a folder
// keeps its identity when it moves or its volume is offline.
//
// Both records have the common shape of the settings tables: a typed UUID id
// (36 lower-case characters in the column), an insert form `Draft` whose id
// may be absent (the database then stores a fresh uuid()), their columns in
// field order, and field-by-field equality. Unlike the other settings records
// they also have a JSON form keyed by their field names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "BookmarkedURL/BookmarkedURL.h"
#include "Coding/Coding.h"
#include "Coding/Date.h"
#include "Coding/TaggedUUID.h"
#include "Database/Connection.h"
#include "DatabaseTables/TableStatements.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "RootedPaths/RootedPathsDatabase.h"
#include "SettingsModel/SettingsColumns.h"

namespace pelora {

struct PathRegistrationTag;
struct PathBindingTag;

template <class Key>
struct PathRegistrationRow {
  using ID = TaggedUUID<PathRegistrationTag>;
  using Record = PathRegistrationRow<ID>;
  using Draft = PathRegistrationRow<std::optional<ID>>;

  Key id{};
  // Where the folder was when it was registered, on the machine that did.
  RootURL originalUrl;
  MachineID machineId;
  // That machine's name then; absent when the system gave none.
  std::optional<std::string> machineName;
  Date createdAt;

  static constexpr std::string_view tableName = "pathRegistrations";
  static constexpr auto tableColumns() {
    using R = PathRegistrationRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("originalUrl", &R::originalUrl),
                      column("machineId", &R::machineId), column("machineName", &R::machineName),
                      column("createdAt", &R::createdAt)};
  }
  template <class Record = PathRegistrationRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const PathRegistrationRow&) const = default;
};
using PathRegistration = PathRegistrationRow<TaggedUUID<PathRegistrationTag>>;

// At most one binding exists per registration and machine; a registration's
// bindings go with it.
template <class Key>
struct PathBindingRow {
  using ID = TaggedUUID<PathBindingTag>;
  using Record = PathBindingRow<ID>;
  using Draft = PathBindingRow<std::optional<ID>>;

  Key id{};
  PathRegistration::ID pathRegistrationId;
  MachineID machineId;
  std::optional<std::string> machineName;
  // Where the folder is on that machine, as last established. Compared by
  // its text.
  RootURL currentUrl;
  // Compared by where it resolved to, symbolic links resolved: bookmark
  // bytes and `relativeToUrl` take no part. The column holds its JSON text.
  std::optional<BookmarkedURL> bookmark;
  std::optional<std::string> volumeName;
  Date updatedAt;

  static constexpr std::string_view tableName = "pathBindings";
  static constexpr auto tableColumns() {
    using R = PathBindingRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("pathRegistrationId", &R::pathRegistrationId),
                      column("machineId", &R::machineId),
                      column("machineName", &R::machineName),
                      column("currentUrl", &R::currentUrl),
                      column("bookmark", &R::bookmark).json(),
                      column("volumeName", &R::volumeName),
                      column("updatedAt", &R::updatedAt)};
  }
  template <class Record = PathBindingRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const PathBindingRow&) const = default;
};
using PathBinding = PathBindingRow<TaggedUUID<PathBindingTag>>;

// -- Registering folders and finding them on this machine ---------------------
//
// Each runs on the connection it is given, inside the caller's access, and
// throws the database's errors unchanged.

// Registers `root` and binds it on this machine: a new registration and a new
// binding (plain inserts, fresh ids, read back as stored), with this
// machine's identifier and name from the distribution client, the current
// date (read once per row), and a bookmark and volume name from the
// `PathBindingClient` (absent when it throws). Never looks for an existing
// registration of the same folder. Both inserts belong to the caller's write
// transaction.
std::pair<PathRegistration, PathBinding> registerPath(Connection& connection, const RootURL& root);

// What a binding of `root` records besides its location: a bookmark and the
// volume's name from the `PathBindingClient`, each absent when the client
// throws (neither is needed to bind a folder).
struct BindingDetails {
  std::optional<BookmarkedURL> bookmark;
  std::optional<std::string> volumeName;
};
BindingDetails bindingDetails(const RootURL& root);

// The text a location is stored with: a folder's root URL (ending in "/"),
// or, for a regular file such as a Lightroom Classic catalog, its file URL
// without the trailing "/". Readers take both as the same RootURL.
std::string storedLocationText(const RootURL& location);

// Makes the registration `registrationId` and this machine's binding of it
// name the file at `file`: its file URL, and a bookmark of the file.
void bindAsFile(Connection& connection, const PathRegistration::ID& registrationId, const RootURL& file);

// This machine's binding of the registration, or nothing.
std::optional<PathBinding> localBinding(Connection& connection, const PathRegistration::ID& registrationId);

// Deletes the registration, and with it its bindings on every machine, unless
// a project template, export preset, transfer preset destination, import
// source or catalog root refers to it. One statement; a referenced or unknown
// registration is left alone without error.
void deleteIfUnreferenced(Connection& connection, const PathRegistration::ID& registrationId);

}  // namespace pelora
