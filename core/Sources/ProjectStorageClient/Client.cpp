/*
 * Fills the project storage client with functions that share one service, and supplies the file
 * work they need: creating packages, renaming them, backing databases up and describing a project
 * file for salvage. Sessions and location lookups go to the service, while creation, renaming and
 * backup run in the helpers here. Creation and backup open databases themselves, with the
 * configuration the service's entry points give. The salvage description is a set of callbacks run
 * after it is returned, so they hold copies or shared state and no references to its locals. Most
 * low-level failures while creating a package are turned into ProjectStorageError with the URL
 * concerned.
 */
#include "ProjectStorageClient/Client.h"

#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>

#include "DamagedDatabaseFiles/RecentCopies.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "FileEnumeration/FileOperations.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/Schema/ProjectSchemaCheck.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "ProjectStorageClient/SalvagedProjects.h"
#include "ProjectStorageClient/Service.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

using Code = ProjectStorageError::Code;

// stat follows symbolic links, so a link to a directory counts as one. A failed call, for a
// missing item or a denied path, reads as false.
bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the link itself, so a symbolic link whose target is gone still counts as an item
// that occupies the name.
bool itemExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// create_directories returns false without an error when the directory is already there, so its
// result is ignored and the path is tested instead. An existing directory is therefore a success.
bool makeDirectories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error && isDirectory(path);
}

// "yyyyMMddHHmmss" in UTC.
std::string backupStamp(Date date) {
  // floor rounds down where a plain cast would round toward zero: half a second before 1970 gives
  // -1, which is 23:59:59 of the day before, not 0. Fractions are dropped: 09:30:00.75 on
  // 2025-03-01 gives "20250301093000".
  std::time_t seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
  return text;
}

// Creates the package and its database; a copy goes into a database that
// holds no tables yet.
void createPackage(const DatabaseConfiguration& configuration, const ProjectPackage& package,
                   const std::optional<ProjectDatabaseReference>& copyFrom) {
  // A package directory that already exists is accepted here; only the copying path below looks at
  // whether a project is in it.
  if (!makeDirectories(package.url.path())) throw ProjectStorageError(Code::failedToCreateProjectFiles, package.fileURL());
  URL databaseURL = package.databaseURL();
  // One error for the failures below, naming the new database even when it was the source that
  // could not be opened. The underlying exception's text is not passed on.
  auto failed = [&] { return ProjectStorageError(Code::failedToCreateProjectDatabase, databaseURL); };
  // Optional so that the pool can be opened inside the try and still be used after it.
  std::optional<Database> database;
  try {
    database = Database::openPool(databaseURL.fileSystemPath(), configuration);
  } catch (const std::exception&) {
    throw failed();
  }
  // Without a source the work ends with the opened database. No schema is written here; migration
  // belongs to prepareProject.
  if (!copyFrom) return;
  bool holdsTables;
  try {
    holdsTables = database->read([](Connection& connection) {
      return connection.fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table'").value_or(0) >
             0;
    });
  } catch (const std::exception&) {
    throw failed();
  }
  // Copying over a project that is already there would replace it.
  if (holdsTables) throw ProjectStorageError(Code::projectAlreadyExists, databaseURL);
  // Opening a missing source would create an empty database in its place.
  if (!isDirectory(copyFrom->fileUrl.deletingLastPathComponent().fileSystemPath()) ||
      !itemExists(copyFrom->fileUrl.fileSystemPath())) {
    throw failed();
  }
  // The copy is taken through two open databases. When the source was missing above, the new
  // package stays on disk with a database without tables, so a later attempt gets past the table
  // check.
  try {
    auto source = ProjectStorageService::openExistingProjectFile(*copyFrom, configuration);
    source.backup(*database);
  } catch (const std::exception&) {
    throw failed();
  }
}

// Renaming an item to the name it already has also ends here, because the target is then the item
// itself.
void requireAbsent(const RootURL& target) {
  if (itemExists(target.path())) throw ProjectStorageError(Code::projectAlreadyExists, target.url());
}

std::string packageDirectoryName(const std::string& name) {
  return name + "." + std::string(ProjectPackage::fileExtension);
}

// Moves on disk and answers the location built from the new paths. For a folder this takes two
// moves: renaming "Old" to "New" first makes New/Old.<extension>, then New/New.<extension>. The
// name is checked before anything is touched, since it becomes a path component.
ProjectLocation renameLocation(const ProjectLocation& location, const std::string& name) {
  if (!isValidProjectName(name)) throw ProjectStorageError::invalidProjectName(name);
  if (auto* folderCase = std::get_if<ProjectLocation::Folder>(&location.value)) {
    const RootURL& folder = folderCase->folder.url;
    auto parent = folder.parent();
    if (!parent) throw ProjectStorageError(Code::noParentDirectory, folder.url());
    RootURL newFolder = parent->appendingDirectory(name);
    requireAbsent(newFolder);
    moveItemWithoutReplacing(folder.path(), newFolder.path());
    // After the first move the package's old URL no longer exists. Its new place is the new folder
    // plus its last path component, which relies on the package lying directly inside the folder.
    RootURL movedPackage = newFolder.appendingDirectory(folderCase->package.url.url().lastPathComponent());
    RootURL newPackage = newFolder.appendingDirectory(packageDirectoryName(name));
    // A package that already bears the new name needs no second move, and moving it onto itself
    // would find the target taken.
    if (movedPackage != newPackage) {
      try {
        moveItemWithoutReplacing(movedPackage.path(), newPackage.path());
      } catch (...) {
        // A folder renamed without its package would leave an open project's
        // database path behind: put the folder back.
        try {
          moveItemWithoutReplacing(newFolder.path(), folder.path());
        } catch (...) {
        }
        // Rethrows the error of the package's move. A failure to put the folder back is swallowed
        // above, so it cannot hide the first cause.
        throw;
      }
    }
    return ProjectLocation::folder(ProjectFolder{newFolder}, ProjectPackage{newPackage});
  }
  const RootURL& package = location.package().url;
  auto parent = package.parent();
  if (!parent) throw ProjectStorageError(Code::noParentDirectory, package.url());
  RootURL target = parent->appendingDirectory(packageDirectoryName(name));
  requireAbsent(target);
  moveItemWithoutReplacing(package.path(), target.path());
  // Only the package moved, so the enclosing folder is handed back unchanged and keeps its name.
  if (auto* inFolder = std::get_if<ProjectLocation::PackageInFolder>(&location.value)) {
    return ProjectLocation::packageInFolder(inFolder->folder, ProjectPackage{target});
  }
  return ProjectLocation::standalone(ProjectPackage{target});
}

URL backupDatabase(const DatabaseConfiguration& configuration, const ProjectDatabaseReference& reference) {
  // Opened first: a project file that is gone fails before anything is made.
  auto pool = ProjectStorageService::openExistingProjectFile(reference, configuration);
  URL backups = reference.fileUrl.deletingLastPathComponent().appending("Backups", DirectoryHint::isDirectory);
  auto environment = dependency<DistibutionClient>().currentDistributionEnvironment();
  // The error code overload is used so that a failure becomes a FileError. A Backups directory
  // left by an earlier backup is no error.
  std::error_code error;
  std::filesystem::create_directories(backups.fileSystemPath(), error);
  if (error) throw FileError::fromErrno(error.value(), backups.fileSystemPath(), true);
  std::string name = "Project-" + backupStamp(dependency<DateGenerator>()()) + "-" +
                     std::string(enumText(environment.channel)) + "-" + environment.version.rawValue + ".sqlite";
  URL backup = backups.appending(name, DirectoryHint::notDirectory);
  pool.backup(backup.fileSystemPath());
  return backup;
}

// What the package's sidecar kept of the project (its identifier and
// creation date), read from the file itself; none when it holds nothing.
std::optional<ProjectSidecar> sidecarOf(const ProjectPackage& package) {
  // A missing, unreadable or undecodable sidecar gives none in each case, so that salvage goes on
  // without it. Only FileError is caught; other exceptions pass on.
  try {
    auto bytes = readUserFileIfPresent(package.sidecarURL().fileSystemPath(), userDocumentByteLimit);
    if (!bytes) return std::nullopt;
    return ProjectSidecar::decode(Data(std::string_view(*bytes)));
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace

// Describes how the database at the reference is checked, salvaged and reported on. The package,
// and from it the project's name, is derived from the directory that holds the file.
ApplicationDatabaseFile salvageableProjectFile(const ProjectDatabaseReference& reference) {
  const ProjectPackage package{RootURL::fromFileSystemPath(reference.fileUrl.deletingLastPathComponent().fileSystemPath())};
  const std::string name = package.name();
  ApplicationDatabaseFile file;
  file.path = reference.fileUrl.fileSystemPath();
  file.contents = "the project \u201c" + name + "\u201d";
  file.configuration = projectDatabaseConfiguration();
  file.migrator = projectDatabaseMigrator();
  // Answers the first damage found as a phrase for a message, or none. The migrator is captured by
  // copy because this function's `file` does not outlive the return.
  file.schemaDamage = [migrator = file.migrator](Connection& connection) -> std::optional<std::string> {
    // A later build's file holds that build's schema, which may lack what
    // this one's migrations made: it is no damage, and the open policy
    // tells that a newer Pelora made it.
    if (migrator.hasBeenSuperseded(connection)) return std::nullopt;
    try {
      verifyProjectSchema(connection);
    } catch (const ProjectDatabaseDamagedError& error) {
      return "it is damaged: " + error.difference();
    }
    // The small tables every opening reads and writes, each checked alone
    // (a full check reads every page, which no opening of a large project
    // should wait for): damage there is found before the opening writes.
    for (const char* table : {"projects", "projectLooks", "projectDatabaseHistory"}) {
      std::optional<std::string> damage;
      connection.forEachRow(std::string("PRAGMA quick_check(") + table + ")", [&](RowReader& row) {
        auto [line] = row.read<std::string>();
        if (!damage && line != "ok") damage = "the quick check reports: " + line;
      });
      if (damage) return damage;
    }
    return std::nullopt;
  };
  file.mayStartAfresh = false;
  // The stand-ins of one carry-over, for the sentence that tells of it.
  auto standIns = std::make_shared<ProjectStandIns>();
  // Must run before describeCarriedOver, which reads the counts stored here. Both callbacks hold
  // the same shared object, so copies of `file` share it too.
  file.restoreReferencedRows = [package, name, standIns](Connection& connection, const KeptIndexEntries& indexes) {
    // Read when the rows are restored, not when the description is built. The identifier and date
    // are passed separately, so a sidecar with only one of them still supplies that one.
    const auto sidecar = sidecarOf(package);
    restoreProjectRow(connection, name, sidecar ? sidecar->uuid : std::nullopt,
                      sidecar ? sidecar->createdAt : std::nullopt);
    // Finds entries only for an index listed in keptIndexes below; without any, an empty set is
    // passed on.
    const auto places = indexes.find(kImportItemPlacesIndex);
    *standIns = restoreReferencedProjectRows(connection, places == indexes.end() ? KeptIndexEntries::mapped_type{}
                                                                                 : places->second);
  };
  // A file record lost with its table's page is put back at the place its
  // index still holds.
  file.keptIndexes = {kImportItemPlacesIndex};
  file.restoreDerivedRows = &fillMissingImportItemFacts;
  file.describeTable = [](const std::string& table) { return projectTableContents(table); };
  file.describeCarriedOver = [standIns](Connection& fresh, const std::vector<CarriedTable>& tables) {
    return std::optional(describeSalvagedProject(fresh, tables, *standIns));
  };
  file.logCategory = "ProjectStorageService";
  // Unlike the callbacks, this is looked up at once, so it names the latest copy known when the
  // description was made.
  file.fallbackCopy = latestRecentCopy(file.path);
  return file;
}

// The text is built from the member, as the parameter has been moved from by then. This needs
// `url` to stay declared before `description_`, since members are initialised in that order.
UnrecognizedProjectType::UnrecognizedProjectType(URL url)
    : url(std::move(url)), description_("There is no project at “" + this->url.lastPathComponent() + "”.") {}

// Goes through the client's own locateProject member, so a replaced function there changes the
// answer here too.
URL ProjectStorageClient::projectRootURL(const URL& url) const {
  auto location = locateProject(url);
  if (!location) throw UnrecognizedProjectType(url);
  if (auto* folder = std::get_if<ProjectLocation::Folder>(&location->value)) return folder->folder.fileURL();
  return location->package().fileURL();
}

// The functions hold the service by shared pointer, so it lives as long as any copy of them. Each
// call makes a separate service that knows nothing of another's sessions, so callers must share
// one client.
ProjectStorageClient ProjectStorageClient::liveValue() {
  auto service = std::make_shared<ProjectStorageService>(ProjectDatabaseEntryPoints{
      .configuration = &projectDatabaseConfiguration,
      .migrate = &migrateProjectDatabase,
      .recreateTransientTables = [](Connection& connection) { createProjectTemporaryTables(connection); },
      .installTemporaryTriggers = &createProjectTemporaryTriggers,
      .salvageableFile = &salvageableProjectFile,
  });
  ProjectStorageClient client;
  // Opens the file by its reference without asking for a session, so a project that is not open
  // can be backed up.
  client.backupProjectDatabase = [service](const ProjectDatabaseReference& reference) {
    return backupDatabase(service->databaseEntryPoints().configuration(), reference);
  };
  client.closeProjectDatabase = [service](const ProjectDatabaseReference& reference) {
    service->closeProjectDatabase(reference);
  };
  client.purgeHostScratch = [] { ProjectStorageService::purgeHostScratch(); };
  client.awaitRecentCopies = [service] { service->awaitRecentCopies(); };
  client.createProjectFolder = [service](const CreateProjectFolderRequest& request) {
    const auto& folder = request.folder;
    // The folder and its exports directory come first, then the package. A failure of either
    // directory is reported with the folder's URL.
    if (!makeDirectories(folder.url.path()) || !makeDirectories(folder.exportsURL().path())) {
      throw ProjectStorageError(Code::failedToCreateProjectFiles, folder.fileURL());
    }
    createPackage(service->databaseEntryPoints().configuration(), request.package, request.copyFromDatabase);
  };
  client.createProjectPackage = [service](const CreateProjectPackageRequest& request) {
    createPackage(service->databaseEntryPoints().configuration(), request.package, request.copyFromDatabase);
  };
  client.renameProjectLocation = [service](const ProjectLocation& location, const std::string& name) {
    // The whole rename, including a folder's second move or its putting back, runs inside one
    // call, so the half-renamed state stays within it.
    return service->whileNoMoveIsFollowed([&] { return renameLocation(location, name); });
  };
  client.getProjectDatabase = [service](const ProjectDatabaseReference& reference) {
    return service->getProjectDatabase(reference);
  };
  client.prepareProject = [service](const ProjectDatabaseReference& reference, const ProjectDatabaseBody& body) {
    service->prepareProject(reference, body);
  };
  client.updateAttachedProjectPath = [service](const ProjectDatabaseReference& reference, const URL& url) {
    service->updateAttachedProjectPath(reference, url);
  };
  client.isProjectFolder = [service](const URL& url) {
    auto root = RootURL::fromURL(url);
    return root && service->projectLocator().containsProjects(*root);
  };
  client.isProjectPackage = [service](const URL& url) {
    auto root = RootURL::fromURL(url);
    return root && service->projectLocator().isProjectPackage(*root);
  };
  // A URL that cannot be made a RootURL gives none, just as a place without a project does;
  // locateProjectPackage below throws instead.
  client.locateProject = [service](const URL& url) -> std::optional<ProjectLocation> {
    auto root = RootURL::fromURL(url);
    if (!root) return std::nullopt;
    return service->projectLocator().locateProjectPackage(*root);
  };
  client.locateProjectFolder = [service](const URL& url) {
    auto root = RootURL::fromURL(url);
    if (!root) throw ProjectStorageError(Code::notAProjectFolder, url);
    return service->projectLocator().locateProjectFolder(*root);
  };
  // Tells two failures apart: an item that exists but is not recognised is reported as lacking its
  // database, at the path where that would lie, while a path with nothing there is an unrecognised
  // project.
  client.locateProjectPackage = [service](const URL& url) {
    auto root = RootURL::fromURL(url);
    if (!root) throw UnrecognizedProjectType(url);
    if (auto location = service->projectLocator().locateProjectPackage(*root)) return *location;
    if (itemExists(root->path())) {
      throw ProjectStorageError(Code::missingProjectDatabase, ProjectPackage{*root}.databaseURL());
    }
    throw UnrecognizedProjectType(url);
  };
  client.withDirectProjectDatabase = [service](const ProjectDatabaseReference& reference,
                                               const ProjectDatabaseBody& body) {
    service->withDirectProjectDatabase(reference, body);
  };
  return client;
}

}  // namespace pelora
