/*
 * Decides whether names at a location fold case, starting from the file system type `statfs`
 * reports. Some types settle it at once, ext4 and f2fs depend on a folder's attribute, and FUSE
 * needs the mount table because its one magic number covers many drivers. Failed lookups mostly
 * lean to true, the cautious answer.
 */
#include "TransferCore/VolumeCaseFolding.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "MountedVolumes/MountedVolumes.h"

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

namespace pelora {

namespace {

// statfs magic numbers (linux/magic.h and the drivers that lack an entry).
constexpr std::int64_t kMSDOSMagic = 0x4d44;
constexpr std::int64_t kExFATMagic = 0x2011BAB0;
constexpr std::int64_t kNTFSMagic = 0x5346544e;
constexpr std::int64_t kNTFS3Magic = 0x7366746e;
constexpr std::int64_t kFUSEMagic = 0x65735546;
constexpr std::int64_t kExt4Magic = 0xEF53;
constexpr std::int64_t kF2FSMagic = 0xF2F52010;

bool foldingName(std::string_view type) {
  return type == "vfat" || type == "msdos" || type == "fat" || type == "exfat" || type == "ntfs" || type == "ntfs3" ||
         type == "ntfs-3g";
}

// The parent path of an absolute path ("/" stays "/").
std::string parentPath(const std::string& path) {
  // "/a/b" gives "/a" and "/a" gives "/". A longer path always gets shorter, so climbing by
  // repeated calls ends at the root.
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether the folder at `path` (or, for another kind of item, the folder
// holding it) carries the casefold attribute. True when it cannot be read.
bool folderCarriesCasefold(const std::string& path) {
  struct stat status {};
  std::string folder = path;
  // The attribute belongs to folders, so a file is judged by the one holding it. If `stat` fails,
  // the path is kept and the open below decides.
  if (::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) folder = parentPath(path);
  int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return true;
  int flags = 0;
  bool read = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  // Saved at once, because `close` may overwrite `errno`.
  int code = errno;
  ::close(descriptor);
  // These three codes mean the file system does not offer such flags, so nothing folds. Any other
  // error leaves the answer unknown and counts as folding.
  if (!read) return !(code == ENOTTY || code == EOPNOTSUPP || code == EINVAL);
  return (flags & FS_CASEFOLD_FL) != 0;
}

}  // namespace

FileSystemCaseFolding caseFoldingOfFileSystem(std::string_view type) {
  if (type == "ext4" || type == "f2fs") return FileSystemCaseFolding::perFolder;
  // Bare "fuseblk" has no driver name after it and matches neither prefix below, so it needs its
  // own test.
  if (type == "fuseblk") return FileSystemCaseFolding::folds;
  // "fuseblk.ntfs-3g" becomes "ntfs-3g" and folds; "fuse.sshfs" becomes "sshfs" and is exact.
  for (std::string_view prefix : {std::string_view("fuse."), std::string_view("fuseblk.")})
    if (type.starts_with(prefix)) type.remove_prefix(prefix.size());
  return foldingName(type) ? FileSystemCaseFolding::folds : FileSystemCaseFolding::exact;
}

bool volumeFoldsCase(const URL& url) {
  if (!url.isFileURL()) return true;
  std::string path = url.fileSystemPath();
  if (path.empty() || path.front() != '/') return true;
  struct statfs info {};
  while (::statfs(path.c_str(), &info) != 0) {
    // Only a missing item or a non-folder in the path is a reason to climb to the parent; other
    // errors end the search. Afterwards `path` is the nearest existing item, which the checks
    // below use.
    if ((errno != ENOENT && errno != ENOTDIR) || path == "/") return true;
    path = parentPath(path);
  }
  switch (static_cast<std::int64_t>(info.f_type)) {
    case kMSDOSMagic:
    case kExFATMagic:
    case kNTFSMagic:
    case kNTFS3Magic:
      return true;
    case kExt4Magic:
    case kF2FSMagic:
      return folderCarriesCasefold(path);
    case kFUSEMagic: {
      auto volume = volumeContaining(path, mountedVolumes());
      if (!volume) return true;
      switch (caseFoldingOfFileSystem(volume->fileSystemType)) {
        case FileSystemCaseFolding::folds:
          return true;
        case FileSystemCaseFolding::perFolder:
          return folderCarriesCasefold(path);
        case FileSystemCaseFolding::exact:
          return false;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pelora
