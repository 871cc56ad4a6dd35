// The catalog tests' common ground: a migrated catalog in memory, projects
// folders on disk and the configurations that name them.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ProjectStorage/ProjectFilesystem.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "SettingsModel/ProjectConfiguration.h"

namespace pelora::testing {

// Each call gives a separate in-memory database, so tests share no rows. Migrating here is needed
// because a new database has no catalog table.
inline Database migratedCatalog() {
  Database database = Database::inMemory(catalogDatabaseConfiguration());
  catalogDatabaseMigrator().migrate(database);
  return database;
}

// 2025-03-14 09:26:53 UTC.
inline constexpr Date kMarch14 = Date::fromSecondsSince1970(1741944413);

// Registration n yields registration id n and template id 100 + n, so 1 gives UUIDs ending in 01
// and 65 (hex for 101). Calling it again with the same number and another URL describes the same
// folder moved. Without a URL the configuration has no binding at all.
inline ProjectConfiguration projectsFolder(const std::optional<RootURL>& bound, std::uint64_t registration,
                                           std::string machine = "machine-a") {
  ProjectConfiguration configuration;
  configuration.machineId = {machine};
  configuration.projectTemplate.id = ProjectTemplate::ID(UUID::fromInteger(100 + registration));
  configuration.projectTemplate.rootPathRegistrationId = PathRegistration::ID(UUID::fromInteger(registration));
  configuration.pathRegistration.id = PathRegistration::ID(UUID::fromInteger(registration));
  if (bound) {
    configuration.pathRegistration.originalUrl = *bound;
    PathBinding binding;
    binding.pathRegistrationId = configuration.pathRegistration.id;
    binding.machineId = configuration.machineId;
    binding.currentUrl = *bound;
    configuration.pathBinding = binding;
  }
  return configuration;
}

// A package "<name>.peloraproject" at `relative` below `root`, with an empty
// database file and, when given, a sidecar.
inline std::filesystem::path makePackage(const std::filesystem::path& root, const std::string& relative,
                                         const std::optional<ProjectSidecar>& sidecar = std::nullopt) {
  // `relative` may be nested, as missing parents are created too. The streams are temporaries that
  // close at the end of their statement, so the files are complete on return.
  auto package = root / relative;
  std::filesystem::create_directories(package);
  std::ofstream(package / "Project.sqlite") << "";
  if (sidecar) {
    auto bytes = sidecar->encoded();
    std::ofstream(package / "Project.json", std::ios::binary) << bytes.view();
  }
  return package;
}

// A date generator whose answer a test moves.
struct MovableDate {
  // Shared with the generators handed out, so a later advance reaches a reconciler that already
  // holds one, and the date lives as long as any of them.
  std::shared_ptr<Date> current = std::make_shared<Date>(kMarch14);
  DateGenerator generator() const {
    return DateGenerator{[current = current] { return *current; }};
  }
  void advance(double seconds) const { current->secondsSinceReferenceDate += seconds; }
};

// Only the machine's name is answered here; the rest of the client stays as the test value has it.
inline DistibutionClient onMachine(std::string machine) {
  auto client = DistibutionClient::testValue();
  client.machineID = [machine] { return MachineID{machine}; };
  return client;
}

// Ordered by path and then machine. Rows of two folders with the same path on one machine tie, so
// tests must not rely on their order.
inline std::vector<CatalogProject> allRows(const Database& database) {
  return database.read(
      [](Connection& c) { return Select<CatalogProject>::all().orderBy("\"packagePath\", \"machineId\"").fetchAll(c); });
}

// Returns the row as stored, with the id the database chose if the draft had none. A second row
// with the same key throws.
inline CatalogProject insertRow(const Database& database, CatalogProject::Draft draft) {
  return database.write([&](Connection& c) { return insertReturning(c, draft); });
}

// `packagePath` must parse as a relative URL, since the result is dereferenced unchecked. The
// package URL under /old/ and the name "Old" do not depend on the configuration.
inline CatalogProject::Draft rowDraft(const ProjectConfiguration& configuration, const std::string& packagePath,
                                      std::optional<UUID> projectUUID = std::nullopt) {
  return CatalogProject::Draft{
      .key = {configuration.machineId, configuration.pathRegistration.id, *RelativeURL::fromRawValue(packagePath)},
      .projectUUID = projectUUID,
      .currentPackageUrl = RootURL::fromFileSystemPath("/old/" + packagePath),
      .lastIndexedAt = kMarch14,
      .metadata = {.displayName = "Old"},
  };
}

}  // namespace pelora::testing
