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
  tagSize = 11,
  tagModificationTime = 12,
};

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t fileType = 0;  // st_mode & S_IFMT
  std::optional<std::pair<std::int64_t, std::uint32_t>> birthTime;
  // Absent only in bookmarks made before they were recorded.
  std::optional<std::uint64_t> size;
  std::optional<std::pair<std::int64_t, std::uint32_t>> modificationTime;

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

std::string timeField(const std::pair<std::int64_t, std::uint32_t>& time) {
  return littleEndian(static_cast<std::uint64_t>(time.first)) + littleEndian(time.second, 4);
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
  if (record.identity.birthTime) putField(out, tagBirthTime, timeField(*record.identity.birthTime));
  if (record.identity.size) putField(out, tagSize, littleEndian(*record.identity.size));
  if (record.identity.modificationTime)
    putField(out, tagModificationTime, timeField(*record.identity.modificationTime));
  if (!record.volumeUUID.empty()) putField(out, tagVolumeUUID, record.volumeUUID);
  if (!record.volumeLabel.empty()) putField(out, tagVolumeLabel, record.volumeLabel);
  if (!record.volumeMountPoint.empty()) putField(out, tagVolumeMountPoint, record.volumeMountPoint);
  if (!record.pathInVolume.empty()) putField(out, tagPathInVolume, record.pathInVolume);
  if (record.relativePath) putField(out, tagRelativePath, *record.relativePath);
  return Data(std::string_view(out));
}

[[noreturn]] void throwCorrupt() { throw FileError(FileError::Code::fileReadCorruptFile); }

std::pair<std::int64_t, std::uint32_t> readTime(std::string_view value) {
  if (value.size() != 12) throwCorrupt();
  return {static_cast<std::int64_t>(readLittleEndian(value.substr(0, 8))),
          static_cast<std::uint32_t>(readLittleEndian(value.substr(8, 4)))};
}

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
      case tagBirthTime: record.identity.birthTime = readTime(value); break;
      case tagSize: record.identity.size = readLittleEndian(value); break;
      case tagModificationTime: record.identity.modificationTime = readTime(value); break;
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
  identity.size = info.stx_size;
  identity.modificationTime = std::pair(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
  return identity;
}

std::optional<Identity> identityOf(const std::string& path, int* error = nullptr) {
  return identityAt(AT_FDCWD, path.c_str(), true, error);
}

std::string parentPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string_view fileName(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether an item named `name` with `found`'s identity is the recorded item;
// the caller checks its device. Where both sides have a birth time, it tells
// the item from a new one that received its inode number after it was
// deleted. Without one, an item at the recorded place (the recorded path, or
// the same path on its volume or below its base) is taken for it, but one
// found anywhere else must also have kept its name, or its size and
// modification time.
bool isRecordedItem(const Identity& found, std::string_view name, const Record& record, bool atRecordedPlace) {
  const Identity& recorded = record.identity;
  if (found.inode != recorded.inode || found.fileType != recorded.fileType) return false;
  if (found.birthTime && recorded.birthTime) return *found.birthTime == *recorded.birthTime;
  if (atRecordedPlace || name == fileName(record.path)) return true;
  return recorded.size && recorded.modificationTime && found.size == recorded.size &&
         found.modificationTime == recorded.modificationTime;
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

// Breadth-first walks for one item, found by its inode number and told from
// other items of that number by `isItem` (given the entry's folder
// descriptor, its name and the walked device), sharing one budget of
// directory entries among all walks of one search.
class Search {
 public:
  using IsItem = std::function<bool(int folder, std::string_view name, std::uint64_t device)>;
  Search(std::uint64_t inode, IsItem isItem, std::size_t budget)
      : inode_(inode), isItem_(std::move(isItem)), budget_(budget) {}

  // Walks `root`'s subtree on `device`, without following links, leaving out
  // `skip` (a subtree already walked) and hidden folders other than Trash
  // folders.
  std::optional<std::string> walk(const std::string& root, std::uint64_t device, const std::string& skip = {}) {
    std::deque<std::string> pending{root};
    while (!pending.empty() && budget_ > 0) {
      std::string folder = std::move(pending.front());
      pending.pop_front();
      if (!walked_.insert(folder).second) continue;
      DIR* directory = ::opendir(folder.c_str());
      if (!directory) continue;
      struct stat folderInfo;
      if (::fstat(::dirfd(directory), &folderInfo) != 0 || static_cast<std::uint64_t>(folderInfo.st_dev) != device) {
        ::closedir(directory);
        continue;
      }
      while (struct dirent* entry = ::readdir(directory)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (budget_ == 0) break;
        --budget_;
        if (entry->d_ino == inode_ && isItem_(::dirfd(directory), name, device)) {
          std::string found = joinPath(folder, name);
          ::closedir(directory);
          return found;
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
  std::uint64_t inode_;
  IsItem isItem_;
  std::size_t budget_;
  std::unordered_set<std::string> walked_;
};

// The search for the recorded item: an entry of its inode number on the
// searched device that `isRecordedItem` takes for it.
Search searchFor(const Record& record, std::size_t budget) {
  return Search(
      record.identity.inode,
      [&record](int folder, std::string_view name, std::uint64_t device) {
        std::string entry(name);
        auto identity = identityAt(folder, entry.c_str(), false);
        return identity && identity->device == device && isRecordedItem(*identity, name, record, false);
      },
      budget);
}

// Searches `device` for the item that was at `place`: the subtree of the
// nearest folder of `place` that still exists, then the Trash folders on the
// device, then outward through the ancestors while they lie on the device,
// never above `top`.
std::optional<std::string> searchAround(Search& search, const std::string& place, std::uint64_t device,
                                        const std::string& top, const std::vector<MountedVolume>& volumes) {
  std::string start = parentPath(place);
  std::optional<Identity> startIdentity;
  while (!(startIdentity = identityOf(start)) || !startIdentity->isDirectory()) {
    if (start == "/" || start == top) return std::nullopt;
    start = parentPath(start);
  }
  // The nearest existing folder lies on another device: the item's volume is
  // not mounted there, and nothing of it can be found by walking this one.
  if (startIdentity->device != device) return std::nullopt;

  if (auto found = search.walk(start, device)) return found;

  std::vector<std::string> trashes;
  std::string homeTrash = homeTrashDirectory() + "/files";
  if (auto identity = identityOf(homeTrash); identity && identity->device == device) trashes.push_back(homeTrash);
  std::string uid = std::to_string(::getuid());
  std::vector<std::string> mountPoints;
  if (top != "/") mountPoints.push_back(top);
  for (const auto& volume : volumes)
    if (volume.deviceId == device) mountPoints.push_back(volume.mountPoint);
  for (const auto& mountPoint : mountPoints) {
    trashes.push_back(joinPath(mountPoint, ".Trash/" + uid + "/files"));
    trashes.push_back(joinPath(mountPoint, ".Trash-" + uid + "/files"));
  }
  for (const auto& trash : trashes)
    if (auto found = search.walk(trash, device)) return found;

  std::string walked = start;
  while (walked != "/" && walked != top) {
    std::string up = parentPath(walked);
    auto identity = identityOf(up);
    if (!identity || identity->device != device) break;
    if (auto found = search.walk(up, device, walked)) return found;
    walked = up;
  }
  return std::nullopt;
}

BookmarkResolution resolutionAt(const std::string& path, const Identity& identity, bool isStale) {
  return {URL::fileURL(path, identity.isDirectory()), isStale};
}

// Where the recorded path inside its volume lies on `volume` as mounted now;
// no value when the mount shows only a part of the volume without it.
std::optional<std::string> placeOnVolume(const Record& record, const MountedVolume& volume) {
  if (record.pathInVolume.empty()) return std::nullopt;
  std::string root = volume.root == "/" ? std::string() : volume.root;
  if (!root.empty() && !isAtOrBelow(record.pathInVolume, root)) return std::nullopt;
  return lexicallyNormal(volume.mountPoint + "/" + record.pathInVolume.substr(root.size()));
}

// MARK: Resolution

class Resolver {
 public:
  Resolver(const Record& record, const std::optional<URL>& relativeTo, const BookmarkEnvironment& environment)
      : record_(record), environment_(environment) {
    if (relativeTo && relativeTo->isFileURL() && record.relativePath)
      relativeCandidate_ = lexicallyNormal(relativeTo->fileSystemPath() + "/" + *record.relativePath);
  }

  BookmarkResolution resolve() {
    // The item moved along with the base it was recorded relative to.
    if (relativeCandidate_)
      if (auto identity = identityOf(*relativeCandidate_);
          identity && identity->device == record_.identity.device &&
          isRecordedItem(*identity, fileName(*relativeCandidate_), record_, true))
        return resolutionAt(*relativeCandidate_, *identity, *relativeCandidate_ != record_.path);
    return record_.volumeUUID.empty() ? resolveByPathAndDevice() : resolveOnRecordedVolume();
  }

 private:
  // Another item of the same kind below the base: a copy made along with it.
  std::optional<BookmarkResolution> itemBelowBase() const {
    if (!relativeCandidate_) return std::nullopt;
    auto identity = identityOf(*relativeCandidate_);
    if (!identity || identity->fileType != record_.identity.fileType) return std::nullopt;
    return resolutionAt(*relativeCandidate_, *identity, true);
  }

  // A volume with a UUID is the only place the item can be: cards of one
  // camera share their label, layout, mount point and even the device
  // number of their reader, and only the UUID tells them apart.
  BookmarkResolution resolveOnRecordedVolume() {
    auto volumes = environment_.mountedVolumes();
    std::vector<const MountedVolume*> recordedVolumes;
    for (const auto& volume : volumes)
      if (volume.uuid == record_.volumeUUID) recordedVolumes.push_back(&volume);
    if (recordedVolumes.empty()) {
      if (auto copy = itemBelowBase()) return *copy;
      throw FileError(FileError::Code::fileVolumeNotMounted, record_.path);
    }
    auto isOnRecordedVolume = [&](const std::string& path) {
      auto volume = volumeContaining(path, volumes);
      return volume && volume->uuid == record_.volumeUUID;
    };

    // The path inside the volume, wherever the volume is mounted now and
    // whatever device number it has now.
    std::vector<std::pair<std::string, std::string>> places;  // (place, mount point)
    std::optional<BookmarkResolution> otherItemInPlace;
    for (const MountedVolume* volume : recordedVolumes) {
      auto place = placeOnVolume(record_, *volume);
      if (!place) continue;
      places.emplace_back(*place, lexicallyNormal(volume->mountPoint));
      auto identity = identityOf(*place);
      if (!identity || identity->fileType != record_.identity.fileType || !isOnRecordedVolume(*place)) continue;
      if (isRecordedItem(*identity, fileName(*place), record_, true))
        return resolutionAt(*place, *identity, *place != record_.path || identity->device != record_.identity.device);
      if (!otherItemInPlace) otherItemInPlace = resolutionAt(*place, *identity, true);
    }

    // Moved or renamed on the volume.
    Search search = searchFor(record_, environment_.searchBudget);
    for (const auto& [place, mountPoint] : places) {
      auto top = identityOf(mountPoint);
      if (!top || !isOnRecordedVolume(mountPoint)) continue;
      if (auto found = searchAround(search, place, top->device, mountPoint, volumes))
        if (auto identity = identityOf(*found)) return resolutionAt(*found, *identity, true);
    }

    if (otherItemInPlace) return *otherItemInPlace;
    if (auto copy = itemBelowBase()) return *copy;
    throw FileError(FileError::Code::fileNoSuchFile, record_.path);
  }

  // Without a UUID the device number and the label are all there is to go by.
  BookmarkResolution resolveByPathAndDevice() {
    if (auto identity = identityOf(record_.path); identity && identity->device == record_.identity.device &&
                                                  isRecordedItem(*identity, fileName(record_.path), record_, true))
      return resolutionAt(record_.path, *identity, false);

    // The path inside the volume, on every mounted volume with its label.
    // The recorded path itself, when such a volume is mounted there again,
    // is kept for after the search.
    auto volumes = environment_.mountedVolumes();
    std::optional<BookmarkResolution> volumeAtRecordedPath;
    if (!record_.volumeLabel.empty()) {
      for (const auto& volume : volumes) {
        if (volume.label != record_.volumeLabel) continue;
        auto place = placeOnVolume(record_, volume);
        if (!place) continue;
        auto identity = identityOf(*place);
        if (!identity || identity->fileType != record_.identity.fileType) continue;
        bool isItem = identity->device == record_.identity.device &&
                      isRecordedItem(*identity, fileName(*place), record_, true);
        BookmarkResolution found = resolutionAt(*place, *identity, *place != record_.path || !isItem);
        if (*place != record_.path) return found;
        if (!volumeAtRecordedPath) volumeAtRecordedPath = found;
      }
    }

    Search search = searchFor(record_, environment_.searchBudget);
    if (record_.identity.inode != 0)
      if (auto found = searchAround(search, record_.path, record_.identity.device, "/", volumes))
        if (auto identity = identityOf(*found)) return resolutionAt(*found, *identity, true);

    // Another item of the same kind now stands where the recorded one was:
    // on its volume mounted again, or on the same device. An item on another
    // device at that path (a folder left where a volume was mounted) is not it.
    if (volumeAtRecordedPath) return *volumeAtRecordedPath;
    if (auto copy = itemBelowBase()) return *copy;
    if (auto identity = identityOf(record_.path);
        identity && identity->fileType == record_.identity.fileType &&
        (record_.volumeLabel.empty() || identity->device == record_.identity.device))
      return resolutionAt(record_.path, *identity, true);
    throw FileError(FileError::Code::fileNoSuchFile, record_.path);
  }

  const Record& record_;
  const BookmarkEnvironment& environment_;
  std::optional<std::string> relativeCandidate_;
};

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
  return Resolver(record, relativeTo, environment).resolve();
}

std::optional<std::string> findMovedItem(const std::string& place, std::uint64_t device, std::uint64_t inode,
                                         const std::function<bool(int folder, const char* name)>& isItem,
                                         const BookmarkEnvironment& environment) {
  if (place.empty() || place.front() != '/') return std::nullopt;
  Search search(
      inode,
      [&](int folder, std::string_view name, std::uint64_t walked) {
        std::string entry(name);
        struct stat info;
        return ::fstatat(folder, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               static_cast<std::uint64_t>(info.st_dev) == walked && info.st_ino == inode &&
               isItem(folder, entry.c_str());
      },
      environment.searchBudget);
  return searchAround(search, lexicallyNormal(place), device, "/", environment.mountedVolumes());
}

}  // namespace pelora
