/*
 * Finds projects by a recursive walk over a directory tree, and builds the live client that reads
 * and replaces small files. The walk asks a ProjectLocator about each directory it enters and
 * appends results to one vector, with a set of entered directories shared by the whole recursion.
 * Only the root is probed for readability, so a failure there throws while one further down just
 * adds nothing.
 */
#include "ProjectStorage/ProjectFilesystem.h"

#include "AtomicFiles/AtomicFiles.h"
#include "FileEnumeration/FileOperations.h"
#include "UserFiles/UserFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <utility>

namespace pelora {

namespace {

using DirectoryIdentity = std::pair<dev_t, ino_t>;

void walk(const ProjectLocator& locator, const RootURL& directory, std::vector<ProjectLocation>& into,
          std::set<DirectoryIdentity>& entered) {
  struct stat info;
  if (::stat(directory.path().c_str(), &info) != 0) return;
  // Recorded before descending, so a link that leads back to an ancestor stops here instead of
  // recursing again.
  if (!entered.insert({info.st_dev, info.st_ino}).second) return;

  auto locations = locator.locations(directory);
  // Empty also for a project folder without a valid package; its subdirectories are then walked
  // like those of a plain directory.
  if (!locations.empty()) {
    for (auto& location : locations) into.push_back(std::move(location));
    return;
  }
  for (const auto& child : locator.subdirectories(directory)) {
    if (pathExtension(child.url().lastPathComponent()) != ProjectPackage::fileExtension) {
      // A directory with the package extension but no database matches neither branch: it is not
      // reported and not entered.
      walk(locator, child, into, entered);
    } else if (auto package = locator.package(child)) {
      into.push_back(ProjectLocation::standalone(std::move(*package)));
    }
  }
}

std::string describe(const RootURL& root, const FileError& underlying) {
  return "The projects folder " + root.path() + " cannot be read: " + underlying.what();
}

}  // namespace

// The message is built from the members, because the parameters of the same names have already
// been moved from.
ProjectScanError::ProjectScanError(RootURL root, FileError underlying)
    : root(std::move(root)), underlying(std::move(underlying)), message_(describe(this->root, this->underlying)) {}

void ProjectScanner::scan(const RootURL& directory, std::vector<ProjectLocation>& into) const {
  std::set<DirectoryIdentity> entered;
  walk(locator, directory, into, entered);
}

ProjectFilesystemClient ProjectFilesystemClient::liveValue() {
  ProjectFilesystemClient client;
  client.discoverProjects = [](const RootURL& root) {
    // Listing proves that the folder can be read; the walk lists it again.
    DIR* listing = ::opendir(root.path().c_str());
    if (!listing) throw ProjectScanError::rootUnreadable(root, FileError::fromErrno(errno, root.path()));
    ::closedir(listing);
    std::vector<ProjectLocation> found;
    ProjectScanner{ProjectLocator{}}.scan(root, found);
    return found;
  };
  client.readFileIfExists = [](const URL& url) -> std::optional<Data> {
    std::string path = url.fileSystemPath();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      // ENOTDIR means that a parent in the path is a file, so nothing can exist there; other
      // failures, such as a denied search permission, throw.
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      throw FileError::fromErrno(errno, path);
    }
    // The sidecar and the cover: a cover is the larger of the two.
    return readFileContents(path, coverImageByteLimit);
  };
  client.writeFileCoordinated = [](const URL& url, const Data& bytes) {
    writeFileAtomically(url.fileSystemPath(), bytes.view());
  };
  return client;
}

}  // namespace pelora
