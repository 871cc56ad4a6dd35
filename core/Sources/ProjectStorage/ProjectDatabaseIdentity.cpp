/*
 * Identifies a database file by device and inode where stat succeeds, and by its path otherwise.
 * The path is filled in either way, since a comparison falls back to it when one side has no
 * inode. A location is first narrowed to a single package, whose database is then identified the
 * same way.
 */
#include "ProjectStorage/ProjectDatabaseIdentity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "ProjectStorage/ProjectLayout.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

ProjectDatabaseIdentity ProjectDatabaseIdentity::ofDatabaseFile(const URL& databaseURL) {
  ProjectDatabaseIdentity identity;
  const std::string path = databaseURL.fileSystemPath();
  std::error_code error;
  const auto canonical = std::filesystem::weakly_canonical(path, error);
  identity.canonicalPath = error ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
  struct stat status {};
  // stat follows symbolic links, so a link and its target yield the same pair.
  if (::stat(path.c_str(), &status) == 0) {
    identity.file = FileID{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  }
  return identity;
}

std::optional<ProjectDatabaseIdentity> ProjectDatabaseIdentity::ofLocation(const URL& url) {
  const auto root = RootURL::fromURL(url);
  if (!root) return std::nullopt;
  const ProjectLocator locator;
  if (const auto package = locator.package(*root)) return ofDatabaseFile(package->databaseURL());
  const auto locations = locator.locations(*root);
  // With several packages, nothing says which database is meant.
  if (locations.size() != 1) return std::nullopt;
  return ofDatabaseFile(locations.front().package().databaseURL());
}

std::string ProjectDatabaseIdentity::text() const {
  if (file) return "file:" + std::to_string(file->device) + ":" + std::to_string(file->inode);
  return "path:" + canonicalPath;
}

}  // namespace pelora
