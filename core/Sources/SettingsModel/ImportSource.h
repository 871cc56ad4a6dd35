// Import sources (`importSources`), in the user's order, and the root folders
// of Lightroom Classic catalog sources mapped on this machine
// (`lightroomCatalogRoots`). Folders and catalog files are registrations,
// never paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Coding/Coding.h"
#include "Coding/TaggedUUID.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {

// Stored as the case's text, letter case included.
enum class ImportSourceKind { folder, lightroomCatalog, photosLibrary };
PELORA_ENUM_TEXTS(ImportSourceKind, {folder, "folder"}, {lightroomCatalog, "lightroomCatalog"},
                  {photosLibrary, "photosLibrary"})

struct ImportSourceTag;
struct LightroomCatalogRootTag;

template <class Key>
struct ImportSourceRow {
  using ID = TaggedUUID<ImportSourceTag>;
  using Kind = ImportSourceKind;
  using Record = ImportSourceRow<ID>;
  using Draft = ImportSourceRow<std::optional<ID>>;

  Key id{};
  Kind kind = Kind::folder;
  std::string name;
  // The folder or catalog file; absent for the photo library.
  std::optional<PathRegistration::ID> pathRegistrationId;
  // Unique across all sources; lists ascend by it.
  std::int64_t position = 0;

  static constexpr std::string_view tableName = "importSources";
  static constexpr auto tableColumns() {
    using R = ImportSourceRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("kind", &R::kind), column("name", &R::name),
                      column("pathRegistrationId", &R::pathRegistrationId), column("position", &R::position)};
  }
  bool operator==(const ImportSourceRow&) const = default;
};
using ImportSource = ImportSourceRow<TaggedUUID<ImportSourceTag>>;

// One root folder of a catalog source, by the absolute path the catalog
// records (unique per source), and the registration made for it.
template <class Key>
struct LightroomCatalogRootRow {
  using ID = TaggedUUID<LightroomCatalogRootTag>;
  using Record = LightroomCatalogRootRow<ID>;
  using Draft = LightroomCatalogRootRow<std::optional<ID>>;

  Key id{};
  ImportSource::ID importSourceId;
  std::string absolutePath;
  PathRegistration::ID pathRegistrationId;

  static constexpr std::string_view tableName = "lightroomCatalogRoots";
  static constexpr auto tableColumns() {
    using R = LightroomCatalogRootRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("importSourceId", &R::importSourceId),
                      column("absolutePath", &R::absolutePath),
                      column("pathRegistrationId", &R::pathRegistrationId)};
  }
  bool operator==(const LightroomCatalogRootRow&) const = default;
};
using LightroomCatalogRoot = LightroomCatalogRootRow<TaggedUUID<LightroomCatalogRootTag>>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ImportSourceKind);
