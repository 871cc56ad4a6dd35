#include "ProjectStorage/ProjectFilesystem.h"

#include "FileEnumeration/FileOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <set>
#include <utility>

namespace pelora {

namespace {

using DirectoryIdentity = std::pair<dev_t, ino_t>;

void walk(const ProjectLocator& locator, const RootURL& directory, std::vector<ProjectLocation>& into,
          std::set<DirectoryIdentity>& entered) {
  struct stat info;
  if (::stat(directory.path().c_str(), &info) != 0) return;
  if (!entered.insert({info.st_dev, info.st_ino}).second) return;

  auto locations = locator.locations(directory);
  if (!locations.empty()) {
    for (auto& location : locations) into.push_back(std::move(location));
    return;
  }
  for (const auto& child : locator.subdirectories(directory)) {
    if (pathExtension(child.url().lastPathComponent()) != ProjectPackage::fileExtension) {
      walk(locator, child, into, entered);
    } else if (auto package = locator.package(child)) {
      into.push_back(ProjectLocation::standalone(std::move(*package)));
    }
  }
}

std::string describe(const RootURL& root, const FileError& underlying) {
  return "The projects folder " + root.path() + " cannot be read: " + underlying.what();
}

void writeAll(int fd, const Data& bytes, const std::string& path) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw FileError::fromErrno(errno, path, true);
    }
    written += static_cast<std::size_t>(count);
  }
}

std::string temporaryName(const std::string& name) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix += digits[random() % 36];
  return "." + name + ".tmp-" + suffix;
}

}  // namespace

ProjectScanError::ProjectScanError(RootURL root, FileError underlying)
    : root(std::move(root)), underlying(std::move(underlying)), message_(describe(this->root, this->underlying)) {}

void ProjectScanner::scan(const RootURL& directory, std::vector<ProjectLocation>& into) const {
  std::set<DirectoryIdentity> entered;
  walk(locator, directory, into, entered);
}

void writeFileAtomically(const std::string& path, const Data& bytes) {
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = folder + "/" + temporaryName(name);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw FileError::fromErrno(errno, path, true);
  }
  if (fd < 0) throw FileError::fromErrno(EEXIST, path, true);
  try {
    writeAll(fd, bytes, path);
    if (::fsync(fd) != 0) throw FileError::fromErrno(errno, path, true);
    if (::close(std::exchange(fd, -1)) != 0) throw FileError::fromErrno(errno, path, true);
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw FileError::fromErrno(errno, path, true);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is durable once the folder is synced; a folder that cannot be
  // synced (some network file systems) still holds the new file.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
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
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      throw FileError::fromErrno(errno, path);
    }
    return readFileContents(path);
  };
  client.writeFileCoordinated = [](const URL& url, const Data& bytes) {
    writeFileAtomically(url.fileSystemPath(), bytes);
  };
  return client;
}

}  // namespace pelora
