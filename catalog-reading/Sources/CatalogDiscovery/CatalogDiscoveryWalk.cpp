// The walk of the home folder and the volumes: one pass over each tree,
// reading directory entries by type where the file system gives it, so a
// file costs a name comparison and no status call.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CatalogDiscovery/CatalogDiscovery.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

// Folders whose files belong to a package of their own: catalog data,
// libraries and projects are not folders of RAW files.
constexpr std::array<std::string_view, 5> kPackageExtensions = {"cocatalog", "lrdata", "lrlibrary", "photoslibrary",
                                                                "peloraproject"};
// How often the clock is asked: reading it costs more than an entry does.
constexpr std::size_t kClockInterval = 256;

std::string_view extensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool isPackage(std::string_view name) {
  const std::string_view extension = extensionOf(name);
  return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), extension) != kPackageExtensions.end();
}

std::string lowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Without trailing slashes, "/" staying "/".
std::string trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

class Walker {
 public:
  Walker(const CatalogDiscovery& discovery, CatalogDiscoveryWalk& result)
      : discovery_(discovery), result_(result), libraryPath_(trimmed(discovery.photosLibraryPath())) {
    if (discovery.clock) start_ = discovery.clock->now();
    if (!discovery.homeDirectory.empty()) roots_.insert(trimmed(discovery.homeDirectory));
    for (const auto& root : discovery.volumeRoots) roots_.insert(trimmed(root));
  }

  void walkHome(const std::string& home) { walkTree(trimmed(home), Tree::home); }
  void walkVolume(const std::string& volume) { walkTree(trimmed(volume), Tree::volume); }
  bool stopped() const { return stopped_; }

 private:
  enum class Tree { home, volume };

  // A folder to read: its path, the counter its RAW files go to (none: not
  // counted) and how deep below the tree's root it lies.
  struct Folder {
    std::string path;
    std::string name;
    int counter = -1;
    int depth = 0;
  };

  // A folder being walked: its subfolders still to visit and, while it is
  // among the deepest few, its descriptor. Folders are opened relative to
  // their parent's descriptor, never by path, so no depth is too deep for
  // the path length limit; to hold few descriptors at any depth, a folder
  // far above the current one gives its descriptor up and is opened again
  // through ".." of its child on the way back (checked to be the same
  // folder by device and inode).
  struct Frame {
    Folder folder;
    std::vector<Folder> subfolders;
    std::size_t next = 0;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  };
  static constexpr std::size_t kOpenFrames = 32;

  void walkTree(const std::string& root, Tree tree) {
    if (stopped_) return;
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status;
    if (::fstat(fd, &status) != 0) {
      ::close(fd);
      return;
    }
    device_ = status.st_dev;
    tree_ = tree;
    // In the home folder only files below a folder count; on a volume a
    // file at its root counts for the volume.
    std::vector<Frame> frames;
    frames.push_back(Frame{Folder{root, {}, tree == Tree::volume ? counter(root) : -1, 0}, {}, 0, fd, status.st_dev,
                           status.st_ino});
    readFolder(frames.back());
    while (!frames.empty()) {
      Frame& top = frames.back();
      if (stopped_ || top.next >= top.subfolders.size()) {
        leave(frames);
        continue;
      }
      Folder folder = std::move(top.subfolders[top.next++]);
      if (top.fd < 0) continue;  // the folder could not be found again
      const int child = ::openat(top.fd, folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) continue;
      if (::fstat(child, &status) != 0 || status.st_dev != device_) {
        ::close(child);
        continue;
      }
      frames.push_back(Frame{std::move(folder), {}, 0, child, status.st_dev, status.st_ino});
      if (frames.size() > kOpenFrames) {
        Frame& far = frames[frames.size() - 1 - kOpenFrames];
        if (far.fd >= 0) ::close(std::exchange(far.fd, -1));
      }
      readFolder(frames.back());
    }
  }

  // Pops the top frame, first opening its parent again through ".." when
  // the parent gave its descriptor up (its own parent may need it in turn).
  // A parent that cannot be found again (moved meanwhile) leaves the rest
  // of its tree unwalked, and the walk says it is incomplete.
  void leave(std::vector<Frame>& frames) {
    Frame& top = frames.back();
    if (frames.size() > 1 && frames[frames.size() - 2].fd < 0 && !stopped_) {
      Frame& parent = frames[frames.size() - 2];
      const int up = top.fd >= 0 ? ::openat(top.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
      struct stat status;
      if (up >= 0 && ::fstat(up, &status) == 0 && status.st_dev == parent.device && status.st_ino == parent.inode) {
        parent.fd = up;
      } else {
        if (up >= 0) ::close(up);
        unreached_ = true;
      }
    }
    if (top.fd >= 0) ::close(top.fd);
    frames.pop_back();
  }

  // Reads the entries of the frame's open folder, counting its RAW files
  // and noting its subfolders; the frame keeps its descriptor.
  void readFolder(Frame& frame) {
    const Folder& folder = frame.folder;
    const int listing = ::openat(frame.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
      ::close(listing);
      return;
    }
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!admitEntry()) break;
      if (name.front() == '.') continue;

      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat status;
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR) {
        if (isPackage(name)) continue;
        std::string path = joined(folder.path, name);
        if (path == libraryPath_ || roots_.contains(path)) continue;
        const int childCount = childCounter(folder, name, path);
        frame.subfolders.push_back(Folder{std::move(path), std::string(name), childCount, folder.depth + 1});
      } else if (type == DT_REG) {
        const std::string_view extension = extensionOf(name);
        if (extension.empty()) continue;
        if (folder.counter >= 0 && isRawExtension(extension)) ++counts_[static_cast<std::size_t>(folder.counter)];
        if (extension.size() == 5 && lowercased(extension) == "lrcat") addCatalog(::dirfd(dir), folder.path, name);
      }
    }
    ::closedir(dir);
    // Visited in the order the old walk took them: the last one listed first.
    std::reverse(frame.subfolders.begin(), frame.subfolders.end());
  }

  // The counter of a subfolder: in the home folder a folder right below
  // home starts one (unless it is "Library"), and so does each folder below
  // that; deeper folders count for their ancestor two levels below home. On
  // a volume each top-level folder starts one and deeper folders count for it.
  int childCounter(const Folder& parent, std::string_view name, const std::string& path) {
    const int depth = parent.depth + 1;
    if (tree_ == Tree::home) {
      if (depth == 1) return name == "Library" ? -1 : counter(path);
      if (depth == 2) return parent.counter < 0 ? -1 : counter(path);
      return parent.counter;
    }
    return depth == 1 ? counter(path) : parent.counter;
  }

  int counter(const std::string& key) {
    auto [it, inserted] = counterIndex_.try_emplace(key, static_cast<int>(keys_.size()));
    if (inserted) {
      keys_.push_back(key);
      counts_.push_back(0);
    }
    return it->second;
  }

  bool isRawExtension(std::string_view extension) {
    std::string key = lowercased(extension);
    auto it = rawExtensions_.find(key);
    if (it != rawExtensions_.end()) return it->second;
    const auto type = UTType::fromFilenameExtension(key);
    const bool isRaw = type && type->conforms(UTType::rawImage());
    rawExtensions_.emplace(std::move(key), isRaw);
    return isRaw;
  }

  void addCatalog(int dirFd, const std::string& folder, std::string_view name) {
    struct stat status;
    std::int64_t modified = 0;
    if (::fstatat(dirFd, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
      modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    result_.catalogs.push_back({joined(folder, name), modified});
  }

  // Counts one entry; false (and the walk stops) at a limit or a stop.
  bool admitEntry() {
    if (stopped_) return false;
    if (discovery_.stopToken.stop_requested() || result_.entries >= discovery_.entryLimit) return stop();
    ++result_.entries;
    if (discovery_.clock && result_.entries % kClockInterval == 0 &&
        discovery_.clock->now() - start_ >= discovery_.timeLimit)
      return stop();
    return true;
  }

  bool stop() {
    stopped_ = true;
    return false;
  }

 public:
  void finish() {
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (counts_[i] > 0) result_.rawCounts[keys_[i]] = counts_[i];
    result_.isComplete = !stopped_ && !unreached_;
  }

 private:
  const CatalogDiscovery& discovery_;
  CatalogDiscoveryWalk& result_;
  std::string libraryPath_;
  std::unordered_set<std::string> roots_;
  Clock::Instant start_{};
  dev_t device_ = 0;
  Tree tree_ = Tree::home;
  bool stopped_ = false;
  bool unreached_ = false;
  std::vector<std::string> keys_;
  std::vector<int> counts_;
  std::unordered_map<std::string, int> counterIndex_;
  std::unordered_map<std::string, bool> rawExtensions_;
};

}  // namespace

const CatalogDiscoveryWalk& CatalogDiscovery::walk() const {
  if (walk_) return *walk_;
  auto result = std::make_shared<CatalogDiscoveryWalk>();
  Walker walker(*this, *result);
  if (!homeDirectory.empty()) walker.walkHome(homeDirectory);
  for (const auto& volume : volumeRoots) walker.walkVolume(volume);
  walker.finish();
  walk_ = std::move(result);
  return *walk_;
}

}  // namespace pelora
