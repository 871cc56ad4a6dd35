#include "Bookmarks/Bookmarks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

#include "FreedesktopTrash/Trash.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {
namespace {

// MARK: Stored form
//
// "PLBK", a version byte, then fields as (tag byte, 4-byte little-endian
// length, bytes). Readers skip tags they do not know, so later versions can
// add fields; a change of meaning takes a new version byte.

constexpr char kMagic[4] = {'P', 'L', 'B', 'K'};
constexpr std::uint8_t kVersion = 1;

enum Tag : std::uint8_t {
  tagPath = 1,
  tagFileType = 2,
  tagDevice = 3,
  tagInode = 4,
  tagBirthTime = 5,
  tagVolumeUUID = 6,
  tagVolumeLabel = 7,
  tagVolumeMountPoint = 8,
  tagPathInVolume = 9,
  tagRelativePath = 10,
};

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t fileType = 0;  // st_mode & S_IFMT
  std::optional<std::pair<std::int64_t, std::uint32_t>> birthTime;

  bool isDirectory() const { return fileType == S_IFDIR; }
};

struct Record {
  std::string path;
  Identity identity;
  std::string volumeUUID;
  std::string volumeLabel;
  std::string volumeMountPoint;
  std::string pathInVolume;
  std::optional<std::string> relativePath;
};

void putField(std::string& out, Tag tag, std::string_view bytes) {
  out += static_cast<char>(tag);
  auto length = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>(length >> (8 * i));
  out.append(bytes);
}

std::string littleEndian(std::uint64_t value, int bytes = 8) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

std::uint64_t readLittleEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 8; ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

Data encode(const Record& record) {
  std::string out(kMagic, 4);
  out += static_cast<char>(kVersion);
  putField(out, tagPath, record.path);
  putField(out, tagFileType, littleEndian(record.identity.fileType, 4));
  putField(out, tagDevice, littleEndian(record.identity.device));
  putField(out, tagInode, littleEndian(record.identity.inode));
  if (record.identity.birthTime)
    putField(out, tagBirthTime,
             littleEndian(static_cast<std::uint64_t>(record.identity.birthTime->first)) +
                 littleEndian(record.identity.birthTime->second, 4));
  if (!record.volumeUUID.empty()) putField(out, tagVolumeUUID, record.volumeUUID);
  if (!record.volumeLabel.empty()) putField(out, tagVolumeLabel, record.volumeLabel);
  if (!record.volumeMountPoint.empty()) putField(out, tagVolumeMountPoint, record.volumeMountPoint);
  if (!record.pathInVolume.empty()) putField(out, tagPathInVolume, record.pathInVolume);
  if (record.relativePath) putField(out, tagRelativePath, *record.relativePath);
  return Data(std::string_view(out));
}

[[noreturn]] void throwCorrupt() { throw FileError(FileError::Code::fileReadCorruptFile); }

Record decode(const Data& data) {
  std::string_view bytes = data.view();
  if (bytes.size() < 5 || bytes.substr(0, 4) != std::string_view(kMagic, 4) ||
      static_cast<std::uint8_t>(bytes[4]) != kVersion)
    throwCorrupt();
  Record record;
  bool hasPath = false;
  std::size_t i = 5;
  while (i < bytes.size()) {
    if (bytes.size() - i < 5) throwCorrupt();
    auto tag = static_cast<std::uint8_t>(bytes[i]);
    auto length = static_cast<std::size_t>(readLittleEndian(bytes.substr(i + 1, 4)));
    i += 5;
    if (bytes.size() - i < length) throwCorrupt();
    std::string_view value = bytes.substr(i, length);
    i += length;
    switch (tag) {
      case tagPath:
        record.path.assign(value);
        hasPath = true;
        break;
      case tagFileType: record.identity.fileType = static_cast<std::uint32_t>(readLittleEndian(value)); break;
      case tagDevice: record.identity.device = readLittleEndian(value); break;
      case tagInode: record.identity.inode = readLittleEndian(value); break;
      case tagBirthTime:
        if (value.size() != 12) throwCorrupt();
        record.identity.birthTime = std::pair(static_cast<std::int64_t>(readLittleEndian(value.substr(0, 8))),
                                              static_cast<std::uint32_t>(readLittleEndian(value.substr(8, 4))));
        break;
      case tagVolumeUUID: record.volumeUUID.assign(value); break;
      case tagVolumeLabel: record.volumeLabel.assign(value); break;
      case tagVolumeMountPoint: record.volumeMountPoint.assign(value); break;
      case tagPathInVolume: record.pathInVolume.assign(value); break;
      case tagRelativePath: record.relativePath = std::string(value); break;
      default: break;  // a field of a later version
    }
  }
  if (!hasPath || record.path.empty() || record.path.front() != '/') throwCorrupt();
  return record;
}

// MARK: Identity

std::optional<Identity> identityAt(int directoryFd, const char* path, bool followLinks, int* error = nullptr) {
  struct statx info;
  int flags = AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
  if (::statx(directoryFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  Identity identity;
  identity.device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
  identity.inode = info.stx_ino;
  identity.fileType = info.stx_mode & S_IFMT;
  if (info.stx_mask & STATX_BTIME) identity.birthTime = std::pair(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
  return identity;
}

std::optional<Identity> identityOf(const std::string& path, int* error = nullptr) {
  return identityAt(AT_FDCWD, path.c_str(), true, error);
}

bool isSameItem(const Identity& found, const Identity& recorded) {
  if (found.device != recorded.device || found.inode != recorded.inode || found.fileType != recorded.fileType)
    return false;
  // The birth time tells a reused inode number from the original item.
  return !found.birthTime || !recorded.birthTime || *found.birthTime == *recorded.birthTime;
}

std::string parentPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string joinPath(const std::string& folder, std::string_view name) {
  if (folder == "/") return "/" + std::string(name);
  return folder + "/" + std::string(name);
}

bool isAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder == "/") return !path.empty() && path.front() == '/';
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string lexicallyNormal(const std::string& path) {
  return URL::fileURL(path, false).lexicallyNormalized(false).fileSystemPath();
}

// MARK: Search for a moved item

class Search {
 public:
  Search(const Record& record, std::size_t budget) : record_(record), budget_(budget) {}

  // Breadth-first walk of `root`'s subtree on the recorded device, without
  // following links, leaving out `skip` (a subtree already walked) and hidden
  // folders other than Trash folders.
  std::optional<std::string> walk(const std::string& root, const std::string& skip = {}) {
    std::deque<std::string> pending{root};
    while (!pending.empty() && budget_ > 0) {
      std::string folder = std::move(pending.front());
      pending.pop_front();
      if (!walked_.insert(folder).second) continue;
      DIR* directory = ::opendir(folder.c_str());
      if (!directory) continue;
      struct stat folderInfo;
      if (::fstat(::dirfd(directory), &folderInfo) != 0 ||
          static_cast<std::uint64_t>(folderInfo.st_dev) != record_.identity.device) {
        ::closedir(directory);
        continue;
      }
      while (struct dirent* entry = ::readdir(directory)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (budget_ == 0) break;
        --budget_;
        if (entry->d_ino == record_.identity.inode) {
          auto identity = identityAt(::dirfd(directory), entry->d_name, false);
          if (identity && isSameItem(*identity, record_.identity)) {
            std::string found = joinPath(folder, name);
            ::closedir(directory);
            return found;
          }
        }
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat info;
          isFolder = ::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISDIR(info.st_mode);
        }
        if (!isFolder) continue;
        if (name.front() == '.' && !isTrashFolderName(name)) continue;
        std::string child = joinPath(folder, name);
        if (!skip.empty() && child == skip) continue;
        pending.push_back(std::move(child));
      }
      ::closedir(directory);
    }
    return std::nullopt;
  }

 private:
  const Record& record_;
  std::size_t budget_;
  std::unordered_set<std::string> walked_;
};

std::optional<std::string> searchMovedItem(const Record& record, const BookmarkEnvironment& environment,
                                           const std::vector<MountedVolume>& volumes) {
  if (record.identity.inode == 0) return std::nullopt;
  std::string start = parentPath(record.path);
  std::optional<Identity> startIdentity;
  while (!(startIdentity = identityOf(start)) || !startIdentity->isDirectory()) {
    if (start == "/") return std::nullopt;
    start = parentPath(start);
  }
  // The nearest existing folder lies on another device: the item's volume is
  // not mounted, and nothing of it can be found by walking this one.
  if (startIdentity->device != record.identity.device) return std::nullopt;

  Search search(record, environment.searchBudget);
  if (auto found = search.walk(start)) return found;

  // The Trash folders of the item's device.
  std::vector<std::string> trashes;
  std::string homeTrash = homeTrashDirectory() + "/files";
  if (auto identity = identityOf(homeTrash); identity && identity->device == record.identity.device)
    trashes.push_back(homeTrash);
  std::string uid = std::to_string(::getuid());
  for (const auto& volume : volumes) {
    if (volume.deviceId != record.identity.device) continue;
    trashes.push_back(joinPath(volume.mountPoint, ".Trash/" + uid + "/files"));
    trashes.push_back(joinPath(volume.mountPoint, ".Trash-" + uid + "/files"));
  }
  for (const auto& trash : trashes)
    if (auto found = search.walk(trash)) return found;

  // Outward through the ancestors, while they lie on the same device.
  std::string walked = start;
  while (walked != "/") {
    std::string up = parentPath(walked);
    auto identity = identityOf(up);
    if (!identity || identity->device != record.identity.device) break;
    if (auto found = search.walk(up, walked)) return found;
    walked = up;
  }
  return std::nullopt;
}

BookmarkResolution resolutionAt(const std::string& path, const Identity& identity, bool isStale) {
  return {URL::fileURL(path, identity.isDirectory()), isStale};
}

}  // namespace

const BookmarkEnvironment& BookmarkEnvironment::live() {
  static const BookmarkEnvironment environment;
  return environment;
}

Data makeBookmarkData(const URL& url, const std::optional<URL>& relativeTo, const BookmarkEnvironment& environment) {
  if (!url.isFileURL()) throw FileError(FileError::Code::fileReadUnknown, url.absoluteString());
  Record record;
  record.path = lexicallyNormal(url.fileSystemPath());
  int error = 0;
  auto identity = identityOf(record.path, &error);
  if (!identity) throw FileError::fromErrno(error, record.path);
  record.identity = *identity;

  auto volumes = environment.mountedVolumes();
  if (auto volume = volumeContaining(record.path, volumes)) {
    record.volumeUUID = volume->uuid.value_or("");
    record.volumeLabel = volume->label.value_or("");
    record.volumeMountPoint = volume->mountPoint;
    std::string_view inside = std::string_view(record.path).substr(volume->mountPoint == "/" ? 0 : volume->mountPoint.size());
    std::string root = volume->root == "/" ? std::string() : volume->root;
    record.pathInVolume = root + std::string(inside.empty() ? "/" : inside);
  }
  if (relativeTo && relativeTo->isFileURL()) {
    std::filesystem::path base(lexicallyNormal(relativeTo->fileSystemPath()));
    std::string relative = std::filesystem::path(record.path).lexically_relative(base).string();
    if (!relative.empty()) record.relativePath = relative;
  }
  return encode(record);
}

BookmarkResolution resolveBookmarkData(const Data& data, BookmarkResolutionOptions /*options*/,
                                       const std::optional<URL>& relativeTo, const BookmarkEnvironment& environment) {
  const Record record = decode(data);

  std::optional<std::string> relativeCandidate;
  if (relativeTo && relativeTo->isFileURL() && record.relativePath)
    relativeCandidate = lexicallyNormal(relativeTo->fileSystemPath() + "/" + *record.relativePath);

  // 1, 2: the path relative to the base, then the recorded path, holding the recorded item.
  if (relativeCandidate)
    if (auto identity = identityOf(*relativeCandidate); identity && isSameItem(*identity, record.identity))
      return resolutionAt(*relativeCandidate, *identity, *relativeCandidate != record.path);
  if (auto identity = identityOf(record.path); identity && isSameItem(*identity, record.identity))
    return resolutionAt(record.path, *identity, false);

  // 3: the path inside the volume, wherever a volume with its UUID is
  // mounted; by label only where a UUID cannot tell (cards of one make often
  // share a label). The recorded path itself, when a matching volume is
  // mounted there again, is kept for after the search.
  auto volumes = environment.mountedVolumes();
  std::optional<BookmarkResolution> volumeAtRecordedPath;
  auto tryVolumes = [&](auto matches) -> std::optional<BookmarkResolution> {
    for (const auto& volume : volumes) {
      if (!matches(volume)) continue;
      std::string root = volume.root == "/" ? std::string() : volume.root;
      if (!root.empty() && !isAtOrBelow(record.pathInVolume, root)) continue;
      std::string inside = record.pathInVolume.substr(root.size());
      std::string candidate = lexicallyNormal(volume.mountPoint + "/" + inside);
      auto identity = identityOf(candidate);
      if (!identity || identity->fileType != record.identity.fileType) continue;
      BookmarkResolution found = resolutionAt(candidate, *identity, candidate != record.path || !isSameItem(*identity, record.identity));
      if (candidate == record.path) {
        if (!volumeAtRecordedPath) volumeAtRecordedPath = found;
        continue;
      }
      return found;
    }
    return std::nullopt;
  };
  if (!record.pathInVolume.empty()) {
    if (!record.volumeUUID.empty())
      if (auto found = tryVolumes([&](const MountedVolume& v) { return v.uuid == record.volumeUUID; })) return *found;
    if (!record.volumeLabel.empty())
      if (auto found = tryVolumes([&](const MountedVolume& v) {
            return v.label == record.volumeLabel && (record.volumeUUID.empty() || !v.uuid);
          }))
        return *found;
  }

  // 4: the same item elsewhere on its device.
  if (auto found = searchMovedItem(record, environment, volumes))
    if (auto identity = identityOf(*found)) return resolutionAt(*found, *identity, true);

  // 5: another item of the same kind now stands where the recorded one was:
  // on its volume mounted again, or on the same device. An item on another
  // device at that path (a folder left where a volume was mounted) is not it.
  if (volumeAtRecordedPath) return *volumeAtRecordedPath;
  bool volumeKnown = !record.volumeUUID.empty() || !record.volumeLabel.empty();
  for (const auto& candidate : {relativeCandidate, std::optional<std::string>(record.path)}) {
    if (!candidate) continue;
    auto identity = identityOf(*candidate);
    if (!identity || identity->fileType != record.identity.fileType) continue;
    if (candidate == relativeCandidate || !volumeKnown || identity->device == record.identity.device)
      return resolutionAt(*candidate, *identity, true);
  }
  throw FileError(FileError::Code::fileNoSuchFile, record.path);
}

}  // namespace pelora
