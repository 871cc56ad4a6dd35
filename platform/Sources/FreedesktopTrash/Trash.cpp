#include "FreedesktopTrash/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "FileEnumeration/FileOperations.h"
#include "MountedVolumes/MountedVolumes.h"
#include "URL/FileError.h"
#include "URL/URL.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {
namespace {

bool isAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A directory of ours: made 0700 when missing; a link, another owner or
// anything but a directory does not do.
bool ensurePrivateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

bool ensureTrashDirectory(const std::string& trash) {
  return ensurePrivateDirectory(trash) && ensurePrivateDirectory(trash + "/files") &&
         ensurePrivateDirectory(trash + "/info");
}

bool ensureDirectories(const std::string& path) {
  if (path.empty() || path == "/") return true;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (!ensureDirectories(parentOf(path))) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

struct TrashChoice {
  std::string trash;
  std::string topdir;  // empty for the home Trash
};

// The home Trash, when it lies on the item's device `device`.
std::optional<TrashChoice> homeTrashFor(dev_t device) {
  std::string home = homeTrashDirectory();
  struct stat info;
  if (ensureDirectories(parentOf(home)) && ensureTrashDirectory(home) && ::stat(home.c_str(), &info) == 0 &&
      info.st_dev == device) {
    return TrashChoice{home, {}};
  }
  return std::nullopt;
}

// The trash at the top of the mount that holds `folder`: $topdir/.Trash/$uid
// when $topdir/.Trash is a real directory (no link) with the sticky bit,
// else $topdir/.Trash-$uid, each made 0700 when missing. Without one,
// `error` says why: the error of making the trash (no permission at the
// top of the mount), else EXDEV.
std::optional<TrashChoice> topdirTrashFor(dev_t device, const std::string& folder, int& error) {
  error = EXDEV;
  auto volume = volumeContaining(folder, mountedVolumes());
  if (!volume) return std::nullopt;
  std::string topdir = volume->mountPoint;
  std::string base = topdir == "/" ? "" : topdir;
  std::string uid = std::to_string(::getuid());
  std::string shared = base + "/.Trash";
  std::optional<std::string> trash;
  struct stat info;
  if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) &&
      ensureTrashDirectory(shared + "/" + uid)) {
    trash = shared + "/" + uid;
  } else if (ensureTrashDirectory(base + "/.Trash-" + uid)) {
    trash = base + "/.Trash-" + uid;
  } else if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC || errno == EDQUOT) {
    error = errno;
  }
  if (!trash || ::stat(trash->c_str(), &info) != 0 || info.st_dev != device) return std::nullopt;
  return TrashChoice{*trash, topdir};
}

std::string infoText(const std::string& path, const TrashChoice& choice, std::time_t deletionTime) {
  std::string stored = path;
  if (!choice.topdir.empty() && choice.topdir != "/") stored = path.substr(choice.topdir.size() + 1);
  std::tm local{};
  ::localtime_r(&deletionTime, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + percentEncodePath(stored) + "\nDeletionDate=" + date + "\n";
}

bool writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

namespace {

// Moves the item into `choice`'s files with its info beside; a name taken
// there takes the next free one. Throws the move's error (EXDEV when the
// trash lies on another mount of the same file system).
std::string moveInto(const std::string& path, const TrashChoice& choice, std::time_t deletionTime) {
  std::string name = nameOf(path);
  std::string text = infoText(path, choice, deletionTime);
  for (int attempt = 1; attempt < 10000; ++attempt) {
    std::string candidate = attempt == 1 ? name : name + " " + std::to_string(attempt);
    std::string info = choice.trash + "/info/" + candidate + ".trashinfo";
    std::string target = choice.trash + "/files/" + candidate;
    int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw FileError::fromErrno(errno, info, true);
    }
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    int writeError = errno;
    ::close(fd);
    if (!written) {
      ::unlink(info.c_str());
      throw FileError::fromErrno(writeError, info, true);
    }
    try {
      moveItemWithoutReplacing(path, target);
    } catch (const FileError& error) {
      ::unlink(info.c_str());
      if (error.posixError == EEXIST && error.path == target) continue;  // a stray file of that name
      throw;
    }
    return target;
  }
  throw FileError::fromErrno(EEXIST, path, true);
}

}  // namespace

std::string moveToTrash(const std::string& path, std::time_t deletionTime) {
  struct stat item;
  if (::lstat(path.c_str(), &item) != 0) throw FileError::fromErrno(errno, path, true);
  std::string folder = parentOf(path);
  // Nothing leaves a read-only mount: that is the cause, not the EXDEV of
  // the home Trash's rename that would fail first.
  struct statvfs mount {};
  if (::statvfs(folder.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY)) throw FileError::fromErrno(EROFS, path, true);
  // The home Trash when it is on the item's file system; a bind mount or a
  // second mount of that file system still refuses the rename (EXDEV),
  // and then the trash at the top of the item's own mount takes it.
  if (auto home = homeTrashFor(item.st_dev)) {
    try {
      return moveInto(path, *home, deletionTime);
    } catch (const FileError& error) {
      if (error.posixError != EXDEV) throw;
    }
  }
  int refusal = EXDEV;
  auto topdir = topdirTrashFor(item.st_dev, folder, refusal);
  if (!topdir) throw FileError::fromErrno(refusal, path, true);
  return moveInto(path, *topdir, deletionTime);
}

void restoreFromTrash(const std::string& trashedPath, const std::string& originalPath) {
  moveItemWithoutReplacing(trashedPath, originalPath);
  std::string files = parentOf(trashedPath);
  if (nameOf(files) == "files") ::unlink((parentOf(files) + "/info/" + nameOf(trashedPath) + ".trashinfo").c_str());
}

std::string homeTrashDirectory() { return xdg::dataHome() + "/Trash"; }

bool isTrashFolderName(std::string_view name) {
  if (name == ".Trash" || name == ".Trashes") return true;
  constexpr std::string_view prefix = ".Trash-";
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

bool isInTrash(std::string_view path) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    if (end > i && isTrashFolderName(path.substr(i, end - i))) return true;
    i = end + 1;
  }
  std::string home = homeTrashDirectory();
  if (isAtOrBelow(path, home)) return true;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(home.c_str(), nullptr), &std::free);
  return resolved && isAtOrBelow(path, resolved.get());
}

}  // namespace pelora
