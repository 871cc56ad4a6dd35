#include "SettingsModel/ImportSources.h"

#include <filesystem>
#include <unordered_map>

#include "DatabaseTables/TableStatements.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "SettingsModel/SettingsSQL.h"

namespace pelora {

namespace {

using settings_sql::parameterList;

std::int64_t nextPosition(Connection& connection) {
  auto maximum = connection.fetchOne<std::optional<std::int64_t>>("SELECT max(\"position\") FROM \"importSources\"");
  return maximum && *maximum ? **maximum + 1 : 0;
}

ImportSource insertRegisteredSource(Connection& connection, ImportSource::Kind kind, std::string name,
                                    const RootURL& location) {
  auto registration = registerPath(connection, location).first;
  return insertReturning(connection, ImportSource::Draft{.id = std::nullopt,
                                                         .kind = kind,
                                                         .name = std::move(name),
                                                         .pathRegistrationId = registration.id,
                                                         .position = nextPosition(connection)});
}

}  // namespace

CatalogSource LocatedImportSource::catalogSource() const {
  if (const auto* folder = std::get_if<Location::Folder>(&location.value)) return CatalogSource::folder(folder->url);
  if (const auto* catalog = std::get_if<Location::LightroomCatalogFile>(&location.value))
    return CatalogSource::lightroom({catalog->url, catalog->rootLocations});
  return CatalogSource::photosLibrary();
}

std::optional<std::pair<LocatedImportSource, LightroomCatalog::Mapping>> LocatedImportSource::findLightroomCatalog(
    const AbsoluteURL& path, const std::vector<LocatedImportSource>& sources) {
  for (const auto& source : sources) {
    const auto* catalog = std::get_if<Location::LightroomCatalogFile>(&source.location.value);
    if (catalog && catalog->url.rawValue() == path.rawValue())
      return std::pair{source, LightroomCatalog::Mapping{catalog->url, catalog->rootLocations}};
  }
  return std::nullopt;
}

std::vector<LocatedImportSource> LocatedImportSource::locate(Connection& connection,
                                                             const std::vector<ImportSource>& rows,
                                                             const MachineID& machineId) {
  std::vector<LightroomCatalogRoot> roots;
  if (!rows.empty()) {
    auto statement = connection.cachedStatement(Select<LightroomCatalogRoot>::all().sql() +
                                                " WHERE \"importSourceId\" IN (" + parameterList(rows.size()) + ")");
    for (std::size_t i = 0; i < rows.size(); ++i) statement->bind(static_cast<int>(i) + 1, rows[i].id);
    RowReader row(*statement);
    while (statement->step()) roots.push_back(row.decodeRow<LightroomCatalogRoot>());
  }

  std::vector<PathRegistration::ID> registrationIds;
  for (const auto& source : rows)
    if (source.pathRegistrationId) registrationIds.push_back(*source.pathRegistrationId);
  for (const auto& root : roots) registrationIds.push_back(root.pathRegistrationId);

  std::unordered_map<PathRegistration::ID, RootURL> effective;
  std::unordered_map<PathRegistration::ID, RootURL> bound;
  std::unordered_map<PathRegistration::ID, PathBinding::ID> bindings;
  if (!registrationIds.empty()) {
    // The machine condition belongs to the join: a registration not bound
    // here still yields its row.
    auto statement = connection.cachedStatement(
        "SELECT \"pathRegistrations\".\"id\", \"pathRegistrations\".\"originalUrl\", \"pathBindings\".\"currentUrl\","
        " \"pathBindings\".\"id\" FROM \"pathRegistrations\" LEFT JOIN \"pathBindings\""
        " ON \"pathBindings\".\"pathRegistrationId\" = \"pathRegistrations\".\"id\" AND \"pathBindings\".\"machineId\" = ?"
        " WHERE \"pathRegistrations\".\"id\" IN (" +
        parameterList(registrationIds.size()) + ")");
    statement->bind(1, machineId);
    for (std::size_t i = 0; i < registrationIds.size(); ++i)
      statement->bind(static_cast<int>(i) + 2, registrationIds[i]);
    RowReader row(*statement);
    while (statement->step()) {
      auto [id, original, current, binding] =
          row.decodeRow<std::tuple<PathRegistration::ID, RootURL, std::optional<RootURL>, std::optional<PathBinding::ID>>>();
      effective.insert_or_assign(id, current ? *current : original);
      if (current && binding) {
        bound.insert_or_assign(id, *current);
        bindings.insert_or_assign(id, *binding);
      } else {
        bound.erase(id);
        bindings.erase(id);
      }
    }
  }

  std::vector<LocatedImportSource> located;
  for (const auto& source : rows) {
    std::optional<PathBinding::ID> bindingId;
    std::optional<RootURL> location;
    if (source.pathRegistrationId) {
      if (auto found = bindings.find(*source.pathRegistrationId); found != bindings.end()) bindingId = found->second;
      if (auto found = effective.find(*source.pathRegistrationId); found != effective.end()) location = found->second;
    }
    switch (source.kind) {
      case ImportSource::Kind::folder:
        if (location) located.push_back({source.id, source.name, {Location::Folder{*location}}, bindingId});
        break;
      case ImportSource::Kind::lightroomCatalog: {
        if (!location) break;
        std::map<std::string, RootURL> rootLocations;
        for (const auto& root : roots) {
          if (root.importSourceId != source.id) continue;
          if (auto found = bound.find(root.pathRegistrationId); found != bound.end())
            rootLocations.insert_or_assign(root.absolutePath, found->second);
          else
            rootLocations.erase(root.absolutePath);
        }
        located.push_back({source.id, source.name,
                           {Location::LightroomCatalogFile{AbsoluteURL::fromFileSystemPath(location->path()),
                                                           std::move(rootLocations)}},
                           bindingId});
        break;
      }
      case ImportSource::Kind::photosLibrary:
        located.push_back({source.id, source.name, {Location::PhotosLibrary{}}, std::nullopt});
        break;
    }
  }
  return located;
}

LocatedImportSourcesRequest::LocatedImportSourcesRequest() : machineId(dependency<DistibutionClient>().machineID()) {}

LocatedImportSourcesRequest::Value LocatedImportSourcesRequest::fetch(Connection& connection) const {
  auto rows = Select<ImportSource>::all().orderBy("\"position\"").fetchAll(connection);
  return LocatedImportSource::locate(connection, rows, machineId);
}

LocatedImportSourceRequest::LocatedImportSourceRequest(ImportSource::ID id)
    : id(std::move(id)), machineId(dependency<DistibutionClient>().machineID()) {}

LocatedImportSourceRequest::Value LocatedImportSourceRequest::fetch(Connection& connection) const {
  auto rows = Select<ImportSource>::all().where("\"id\" = ?", id).fetchAll(connection);
  auto located = LocatedImportSource::locate(connection, rows, machineId);
  if (located.empty()) return std::nullopt;
  return std::move(located.front());
}

ImportSource insertImportSource(Connection& connection, const CatalogSource& source) {
  if (const auto* folder = std::get_if<CatalogSource::Folder>(&source.value))
    return insertFolderSource(connection, folder->url);
  if (const auto* catalog = std::get_if<CatalogSource::Lightroom>(&source.value)) {
    // The catalog file is registered by its file URL; the mapping's roots
    // are recorded afterwards, one by one.
    auto location = RootURL::fromRawValue(catalog->mapping.url.rawValue());
    return insertLightroomCatalogSource(connection, location ? *location
                                                             : RootURL::fromFileSystemPath(catalog->mapping.url.path()));
  }
  return insertPhotosLibrarySource(connection);
}

ImportSource insertFolderSource(Connection& connection, const RootURL& folder) {
  return insertRegisteredSource(connection, ImportSource::Kind::folder,
                                std::filesystem::path(folder.path()).filename().string(), folder);
}

ImportSource insertLightroomCatalogSource(Connection& connection, const RootURL& catalog) {
  ImportSource source = insertRegisteredSource(connection, ImportSource::Kind::lightroomCatalog,
                                               std::filesystem::path(catalog.path()).stem().string(), catalog);
  // A catalog is a file: it is bound by its file URL, so that its
  // availability is followed through the folder holding it.
  if (source.pathRegistrationId) bindAsFile(connection, *source.pathRegistrationId, catalog);
  return source;
}

ImportSource insertPhotosLibrarySource(Connection& connection) {
  if (auto existing =
          Select<ImportSource>::all().where("\"kind\" = ?", ImportSource::Kind::photosLibrary).limit(1).fetchOne(connection))
    return *existing;
  return insertReturning(connection, ImportSource::Draft{.id = std::nullopt,
                                                         .kind = ImportSource::Kind::photosLibrary,
                                                         .name = "Photo Library",
                                                         .pathRegistrationId = std::nullopt,
                                                         .position = nextPosition(connection)});
}

void renameImportSource(Connection& connection, const ImportSource::ID& id, const std::string& name) {
  connection.execute("UPDATE \"importSources\" SET \"name\" = ? WHERE \"id\" = ?", name, id);
}

void moveImportSources(Connection& connection, const std::set<std::size_t>& offsets, std::size_t destination) {
  auto ids = connection.fetchAll<ImportSource::ID>("SELECT \"id\" FROM \"importSources\" ORDER BY \"position\"");
  std::vector<ImportSource::ID> moved, kept;
  std::size_t insertion = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (offsets.contains(i)) {
      moved.push_back(ids[i]);
    } else {
      kept.push_back(ids[i]);
      if (i < destination) ++insertion;
    }
  }
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(insertion), moved.begin(), moved.end());
  for (std::size_t i = 0; i < kept.size(); ++i)
    connection.execute("UPDATE \"importSources\" SET \"position\" = ? WHERE \"id\" = ?", -1 - static_cast<std::int64_t>(i),
                       kept[i]);
  for (std::size_t i = 0; i < kept.size(); ++i)
    connection.execute("UPDATE \"importSources\" SET \"position\" = ? WHERE \"id\" = ?", static_cast<std::int64_t>(i),
                       kept[i]);
}

void deleteImportSource(Connection& connection, const ImportSource::ID& id) {
  std::vector<PathRegistration::ID> registrations;
  if (auto own = connection.fetchOne<std::optional<PathRegistration::ID>>(
          "SELECT \"pathRegistrationId\" FROM \"importSources\" WHERE \"id\" = ?", id);
      own && *own)
    registrations.push_back(**own);
  for (auto& root : connection.fetchAll<PathRegistration::ID>(
           "SELECT \"pathRegistrationId\" FROM \"lightroomCatalogRoots\" WHERE \"importSourceId\" = ?", id))
    registrations.push_back(std::move(root));
  connection.execute("DELETE FROM \"importSources\" WHERE \"id\" = ?", id);
  for (const auto& registration : registrations) deleteIfUnreferenced(connection, registration);
}

void relocateImportSource(Connection& connection, const ImportSource::ID& id, const RootURL& location) {
  auto registration = connection.fetchOne<std::optional<PathRegistration::ID>>(
      "SELECT \"pathRegistrationId\" FROM \"importSources\" WHERE \"id\" = ? LIMIT 1", id);
  if (registration && *registration) bindRegistration(connection, **registration, location);
}

void mapLightroomRoot(Connection& connection, const ImportSource::ID& id, const std::string& absolutePath,
                      const RootURL& folder) {
  auto source = Select<ImportSource>::all()
                    .where("\"id\" = ?", id)
                    .where("\"kind\" = ?", ImportSource::Kind::lightroomCatalog)
                    .limit(1)
                    .fetchOne(connection);
  if (!source) return;
  auto root = Select<LightroomCatalogRoot>::all()
                  .where("\"importSourceId\" = ?", id)
                  .where("\"absolutePath\" = ?", absolutePath)
                  .limit(1)
                  .fetchOne(connection);
  PathRegistration::ID registration;
  if (root) {
    registration = root->pathRegistrationId;
  } else {
    registration = registerPath(connection, RootURL::fromFileSystemPath(absolutePath)).first.id;
    insertReturning(connection, LightroomCatalogRoot::Draft{.id = std::nullopt,
                                                            .importSourceId = id,
                                                            .absolutePath = absolutePath,
                                                            .pathRegistrationId = registration});
  }
  bindRegistration(connection, registration, folder);
}

void unmapLightroomRoot(Connection& connection, const ImportSource::ID& id, const std::string& absolutePath) {
  auto root = Select<LightroomCatalogRoot>::all()
                  .where("\"importSourceId\" = ?", id)
                  .where("\"absolutePath\" = ?", absolutePath)
                  .limit(1)
                  .fetchOne(connection);
  if (!root) return;
  connection.execute("DELETE FROM \"lightroomCatalogRoots\" WHERE \"id\" = ?", root->id);
  deleteIfUnreferenced(connection, root->pathRegistrationId);
}

void bindRegistration(Connection& connection, const PathRegistration::ID& registrationId, const RootURL& location) {
  Date now = dependency<DateGenerator>().now();
  const auto& distribution = dependency<DistibutionClient>();
  MachineID machineId = distribution.machineID();
  auto [bookmark, volume] = bindingDetails(location);
  auto existing = Select<PathBinding>::all()
                      .where("\"pathRegistrationId\" = ?", registrationId)
                      .where("\"machineId\" = ?", machineId)
                      .limit(1)
                      .fetchOne(connection);
  if (!existing) {
    insertReturning(connection, PathBinding::Draft{.id = std::nullopt,
                                                   .pathRegistrationId = registrationId,
                                                   .machineId = machineId,
                                                   .machineName = distribution.machineName(),
                                                   .currentUrl = location,
                                                   .bookmark = std::move(bookmark),
                                                   .volumeName = std::move(volume),
                                                   .updatedAt = now});
    return;
  }
  PathBinding updated = *existing;
  updated.currentUrl = location;
  updated.bookmark = std::move(bookmark);
  updated.volumeName = std::move(volume);
  updated.updatedAt = now;
  update(connection, updated);
}

}  // namespace pelora
