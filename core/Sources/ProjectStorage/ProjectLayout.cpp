/*
 * Derives the names and URLs of a project from its directories, and classifies directories by
 * probing the disk. The locator builds in layers: subdirectories are filtered by extension into
 * candidates, candidates by their database into packages, and the number of packages decides which
 * kind of location results. Nothing is cached between calls, so two probes can disagree when the
 * disk changes in between. The locating methods either return a location or say, by an error or an
 * empty result, why there is none.
 */
#include "ProjectStorage/ProjectLayout.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "FileEnumeration/FileEnumeration.h"
#include "FileEnumeration/FileOperations.h"

namespace pelora {

namespace {

// Because stat follows links, a link to a directory counts as one; a dangling link or a failed
// call reads as false.
bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string lastComponent(const RootURL& url) { return url.url().lastPathComponent(); }

}  // namespace

// ProjectFolder, ProjectPackage ----------------------------------------------

ProjectPackage ProjectFolder::defaultPackage() const {
  return {url.appendingDirectory(lastComponent(url) + "." + std::string(ProjectPackage::fileExtension))};
}

std::string ProjectPackage::name() const { return deletingPathExtension(lastComponent(url)); }

URL ProjectPackage::databaseURL() const { return fileURL().appending(databaseFileName); }
URL ProjectPackage::sidecarURL() const { return fileURL().appending(sidecarFileName); }
URL ProjectPackage::coverURL() const { return fileURL().appending(coverFileName); }

// The suffix follows the name without its extension: /Shoots/Trip.peloraproject/ with "Exports"
// gives /Shoots/Trip Exports/.
std::optional<RootURL> ProjectPackage::siblingURL(std::string_view suffix) const {
  auto parent = url.parent();
  if (!parent) return std::nullopt;
  return parent->appendingDirectory(name() + " " + std::string(suffix));
}

// ProjectLocation ------------------------------------------------------------

const ProjectPackage& ProjectLocation::package() const {
  // Works for every alternative because each has a member called package; the explicit return type
  // keeps the result a reference into the variant instead of a copy.
  return std::visit([](const auto& location) -> const ProjectPackage& { return location.package; }, value);
}

std::optional<ProjectFolder> ProjectLocation::folder() const {
  if (auto* folder = std::get_if<Folder>(&value)) return folder->folder;
  if (auto* inFolder = std::get_if<PackageInFolder>(&value)) return inFolder->folder;
  return std::nullopt;
}

// The reference points into this location and must not outlive it.
const RootURL& ProjectLocation::url() const {
  if (auto* folder = std::get_if<Folder>(&value)) return folder->folder.url;
  return package().url;
}

std::string ProjectLocation::displayName() const {
  if (auto* folder = std::get_if<Folder>(&value)) return lastComponent(folder->folder.url);
  return package().name();
}

std::optional<RootURL> ProjectLocation::exportsURL() const {
  // A project folder uses the exports name of its own configuration; a standalone package has no
  // configuration and takes the default one.
  if (auto folder = this->folder()) return folder->exportsURL();
  return package().siblingURL(ProjectFolderConfiguration::defaultConfiguration().exportsPath);
}

ProjectPackageReference ProjectLocation::packageReference() const {
  return ProjectPackageReference(displayName(), package().fileURL());
}

// ProjectStorageError --------------------------------------------------------

std::string ProjectStorageError::projectName(const URL& url) {
  std::string last = url.lastPathComponent();
  // Only the package extension is removed, so a folder called "Trip.2024" keeps its full name,
  // while "Trip.peloraproject" becomes "Trip".
  if (pathExtension(last) == ProjectPackage::fileExtension) return deletingPathExtension(last);
  return last;
}

// Builds the text once, so that what() can hand out a pointer without allocating. The lambdas and
// the last case read the members through this, since the parameters have been moved from. A
// missing URL gives an empty name between the quotation marks.
ProjectStorageError::ProjectStorageError(Code code, std::optional<URL> url, std::string name)
    : code(code), url(std::move(url)), name(std::move(name)) {
  auto named = [&] { return this->url ? projectName(*this->url) : std::string(); };
  // For errors whose URL is the database file, the project is named by the directory above it:
  // Trip.peloraproject/Project.sqlite gives "Trip".
  auto parentNamed = [&] { return this->url ? projectName(this->url->deletingLastPathComponent()) : std::string(); };
  switch (code) {
    case Code::missingProjectDatabase: description_ = "“" + parentNamed() + "” is missing its database."; break;
    case Code::notAProjectFolder: description_ = "“" + named() + "” is not a project folder."; break;
    case Code::noParentDirectory: description_ = "“" + named() + "” is not inside a folder."; break;
    case Code::noProjectPackageInFolder: description_ = "“" + named() + "” contains no project."; break;
    case Code::multipleProjectPackagesInFolder:
      description_ = "“" + named() + "” contains more than one project.";
      break;
    case Code::projectAlreadyExists: description_ = "A project named “" + named() + "” already exists."; break;
    case Code::failedToCreateProjectFiles:
      description_ = "The files for “" + named() + "” could not be created.";
      break;
    case Code::failedToCreateProjectDatabase:
      description_ = "The database for “" + parentNamed() + "” could not be created.";
      break;
    case Code::databaseNotFound: description_ = "The project database could not be found."; break;
    case Code::invalidProjectName: description_ = "“" + this->name + "” can’t be used as a project name."; break;
  }
}

bool isValidProjectName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // A slash would split the name into several path components, and a NUL would cut the path short
  // in system calls.
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Content types ----------------------------------------------------------------

const UTType& ProjectContentTypes::projectFolder() {
  static const UTType type("co.sorvanel.pelora.project-folder");
  return type;
}

const UTType& ProjectContentTypes::projectPackage() {
  static const UTType type("co.sorvanel.pelora.project-package");
  return type;
}

const UTType& ProjectContentTypes::legacyProjectPackage() {
  static const UTType type("us.sorvanel.ProjectPackage");
  return type;
}

const UTType& ProjectContentTypes::sqlite() {
  // The lambda runs during the initialisation of the static, so the lookup and its check happen
  // once, and later calls return the stored type.
  static const UTType type = [] {
    auto found = UTType::fromFilenameExtension("sqlite", UTType::data());
    if (!found) {
      std::fputs("No content type is declared for the extension \"sqlite\"\n", stderr);
      std::abort();
    }
    return *found;
  }();
  return type;
}

std::optional<UTType> ProjectContentTypes::contentType(const URL& url) {
  try {
    return resourceValues(url, {URLResourceKey::contentType}).contentType;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

// ProjectLocator -----------------------------------------------------------------

std::vector<RootURL> ProjectLocator::subdirectories(const RootURL& directory) const {
  std::vector<RootURL> result;
  std::error_code error;
  // The error_code overloads keep the iterator from throwing on a directory that cannot be opened.
  // A failure part way through ends the loop, and the entries gathered until then are returned.
  std::filesystem::directory_iterator entries(directory.path(), error);
  if (error) return result;
  for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
    if (error) break;
    std::string name = entries->path().filename().string();
    // Names with a leading dot are hidden, so a package called ".Trip.peloraproject" is not found
    // by listing.
    if (name.empty() || name.front() == '.') continue;
    RootURL child = directory.appendingDirectory(name);
    if (isDirectory(child.path())) result.push_back(std::move(child));
  }
  return result;
}

bool ProjectLocator::isProjectFolder(const RootURL& directory) const {
  return isDirectory(directory.appendingDirectory(configuration.exportsPath).path());
}

std::vector<ProjectPackage> ProjectLocator::candidatePackages(const RootURL& directory) const {
  std::vector<ProjectPackage> result;
  // The loop keeps the returned vector alive, so its elements can be moved out.
  for (auto& child : subdirectories(directory))
    if (pathExtension(lastComponent(child)) == ProjectPackage::fileExtension) result.push_back({std::move(child)});
  return result;
}

std::optional<ProjectPackage> ProjectLocator::package(const RootURL& url) const {
  ProjectPackage candidate{url};
  // The database is only checked for existence and is not opened, so a damaged file still makes a
  // package.
  if (!isDirectory(url.path()) || !fileExists(candidate.databaseURL().fileSystemPath())) return std::nullopt;
  return candidate;
}

std::vector<ProjectPackage> ProjectLocator::packages(const RootURL& directory) const {
  std::vector<ProjectPackage> result;
  for (auto& candidate : candidatePackages(directory))
    if (package(candidate.url)) result.push_back(std::move(candidate));
  return result;
}

bool ProjectLocator::containsProjects(const RootURL& directory) const {
  return isProjectFolder(directory) && !packages(directory).empty();
}

// The number of valid packages picks the kind of location, and candidates without a database do
// not count. Trip.peloraproject with a database beside Old.peloraproject without one gives a
// single Folder; once Old has its database too, both become PackageInFolder.
std::vector<ProjectLocation> ProjectLocator::locations(const RootURL& directory) const {
  std::vector<ProjectLocation> result;
  if (!isProjectFolder(directory)) return result;
  auto found = packages(directory);
  ProjectFolder folder{directory, configuration};
  // Moving the packages out leaves the size of the vector unchanged, so the test gives the same
  // answer on each pass.
  for (auto& package : found) {
    result.push_back(found.size() == 1 ? ProjectLocation::folder(folder, std::move(package))
                                       : ProjectLocation::packageInFolder(folder, std::move(package)));
  }
  return result;
}

// The checks run from the outside in, so the error names the first thing that fails: no exports
// directory, then too many valid packages, then none.
ProjectLocation ProjectLocator::locateProjectFolder(const RootURL& directory) const {
  using Code = ProjectStorageError::Code;
  if (!isProjectFolder(directory)) throw ProjectStorageError(Code::notAProjectFolder, directory.url());
  auto found = locations(directory);
  if (found.size() > 1) throw ProjectStorageError(Code::multipleProjectPackagesInFolder, directory.url());
  if (found.size() == 1) return std::move(found.front());
  // Reached only without a valid package. A candidate here has the extension but no database,
  // which is told apart from a folder that holds no candidate at all.
  auto candidates = candidatePackages(directory);
  if (!candidates.empty()) {
    throw ProjectStorageError(Code::missingProjectDatabase, candidates.front().databaseURL());
  }
  throw ProjectStorageError(Code::noProjectPackageInFolder, directory.url());
}

// The result depends on the neighbours as well as on the package: in a project folder the same
// package is a Folder while it is the only valid one, and a PackageInFolder once a second appears
// beside it.
std::optional<ProjectLocation> ProjectLocator::locateProjectPackage(const RootURL& url) const {
  auto found = package(url);
  if (!found) return std::nullopt;
  auto parent = url.parent();
  // Without a parent there is no folder to belong to, so a package at the root of its URL also
  // stands alone.
  if (!parent || !isProjectFolder(*parent)) return ProjectLocation::standalone(std::move(*found));
  ProjectFolder folder{*parent, configuration};
  if (packages(*parent).size() > 1) return ProjectLocation::packageInFolder(std::move(folder), std::move(*found));
  return ProjectLocation::folder(std::move(folder), std::move(*found));
}

}  // namespace pelora
