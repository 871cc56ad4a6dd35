#include "FileWatching/SingleFolderWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "Bookmarks/Bookmarks.h"
#include "FileWatching/Internal/InotifyHub.h"

namespace pelora {

namespace detail {

// What tells the watched folder from any other: its inode on its device, and
// its birth time where the file system keeps one (an inode number is given
// again once its folder is deleted and no watch keeps it).
struct WatchedFolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::optional<std::pair<std::int64_t, std::uint32_t>> birthTime;
};

}  // namespace detail

namespace {

using Identity = detail::WatchedFolderIdentity;

std::system_error lastError(const char* what) { return std::system_error(errno, std::generic_category(), what); }

// The identity of the folder at `path` (relative to `folder`), links not
// followed; none for anything else (errno then tells why).
std::optional<Identity> folderIdentityAt(int folder, const char* path) {
  struct statx info;
  if (::statx(folder, path, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    return std::nullopt;
  if ((info.stx_mode & S_IFMT) != S_IFDIR) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  Identity identity;
  identity.device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
  identity.inode = info.stx_ino;
  if (info.stx_mask & STATX_BTIME) identity.birthTime = std::pair(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
  return identity;
}

bool isSameFolder(const std::optional<Identity>& found, const Identity& folder) {
  return found && found->device == folder.device && found->inode == folder.inode &&
         (!found->birthTime || !folder.birthTime || *found->birthTime == *folder.birthTime);
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string join(const std::string& folder, std::string_view name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

// How many ancestors' folders are probed for the folder under its own name,
// and how many probes one search makes at most.
constexpr int kProbedAncestors = 3;
constexpr int kMostProbes = 4096;

}  // namespace

struct SingleFolderWatch::State final : detail::InotifySubscriber, std::enable_shared_from_this<State> {
  Deliver deliver;
  Handlers handlers;
  std::atomic<bool> stopped{false};
  // Held while a handler runs, so that stopping waits for one in progress.
  std::recursive_mutex handling;
  detail::InotifyHub& hub = detail::InotifyHub::shared();
  // Held while the state is set up and while an event is looked at: what
  // follows is touched under it only.
  std::mutex reading;
  detail::WatchedFolderIdentity identity;
  std::string lastPath;
  std::string volumeTop;
  // The parent is watched for the folder's renames (a moved-from and a
  // moved-to of one cookie), for its removal, and for moves of the parent
  // itself, which move the folder along.
  int parentWatch = -1;
  int folderWatch = -1;
  // A rename of the folder seen in the parent, waiting for the folder's own
  // move event, which the kernel queues after the pair.
  std::optional<std::uint32_t> movedFromCookie;
  std::optional<std::string> movedToName;
  bool deleted = false;
  // Nothing more comes: the folder's own watch is gone (deleted,
  // unmounted), or the folder was reported deleted.
  bool ended = false;
  // A watch could not be added for lack of inotify watches: the folder's
  // place is looked at periodically instead.
  bool rescanning = false;

  void watchParent() {
    if (parentWatch >= 0) hub.removeWatch(this, parentWatch);
    parentWatch = -1;
    // A watch being stopped takes no new kernel watch that nothing would end.
    if (stopped.load()) return;
    parentWatch = hub.addWatch(shared_from_this(), parentOf(lastPath),
                               IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_ONLYDIR);
    if (parentWatch < 0 && errno == ENOSPC) rescanFromNowOn();
  }

  void rescanFromNowOn() {
    if (rescanning) return;
    rescanning = true;
    hub.setRescanning(shared_from_this(), true);
  }

  bool isAt(const std::string& path) const { return isSameFolder(folderIdentityAt(AT_FDCWD, path.c_str()), identity); }

  void post(std::function<void(State&)> event) {
    deliver([weak = weak_from_this(), event = std::move(event)] {
      auto state = weak.lock();
      if (!state) return;
      std::lock_guard lock(state->handling);
      if (!state->stopped.load()) event(*state);
    });
  }

  // The folder under its own name in the folders of its former parent and
  // of the ancestors above it on its volume: moved into a sibling folder,
  // or up. Each folder is opened only while it is read.
  std::optional<std::string> probeByName() const {
    const std::string name = nameOf(lastPath);
    int probes = 0;
    std::string ancestor = parentOf(lastPath);
    for (int level = 0; level < kProbedAncestors && probes < kMostProbes; ++level) {
      if (level > 0) {
        if (ancestor == "/") break;
        ancestor = parentOf(ancestor);
      }
      DIR* directory = ::opendir(ancestor.c_str());
      if (!directory) continue;
      struct stat info;
      if (::fstat(::dirfd(directory), &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != identity.device) {
        ::closedir(directory);
        break;
      }
      std::optional<std::string> found;
      if (level > 0 && isSameFolder(folderIdentityAt(::dirfd(directory), name.c_str()), identity))
        found = join(ancestor, name);
      while (!found && probes < kMostProbes) {
        struct dirent* entry = ::readdir(directory);
        if (!entry) break;
        std::string_view child = entry->d_name;
        if (child == "." || child == ".." || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)) continue;
        ++probes;
        std::string inside = std::string(child) + "/" + name;
        if (isSameFolder(folderIdentityAt(::dirfd(directory), inside.c_str()), identity))
          found = join(join(ancestor, child), name);
      }
      ::closedir(directory);
      if (found) return found;
    }
    return std::nullopt;
  }

  // The top folder of the folder's own file system on its path (its mount
  // point, or the root of its btrfs subvolume): the last ancestor of the
  // same device. Told by the path, not the mount table, whose device
  // numbers are not always those files report (btrfs) and which may list
  // the same volume mounted at another place too.
  void findVolumeTop() {
    std::string top = lastPath;
    while (top != "/") {
      const std::string parent = parentOf(top);
      struct stat info;
      if (::stat(parent.c_str(), &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != identity.device) break;
      top = parent;
    }
    volumeTop = top;
  }

  // Whether the folder's file system is still there at its top: an
  // unmounted volume leaves there the folder it was mounted on (of another
  // device), or nothing when that folder went with it.
  bool isVolumeMounted() const {
    struct stat info;
    return ::stat(volumeTop.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == identity.device;
  }

  // Where the folder is now that it is no longer at its last path.
  std::optional<std::string> lookForFolder() const {
    if (auto found = probeByName()) return found;
    return findMovedItem(lastPath, identity.device, identity.inode, [this](int folder, const char* name) {
      return isSameFolder(folderIdentityAt(folder, name), identity);
    });
  }

  // Finds the folder after something may have moved it: at `candidate`
  // (where a rename took it), still at its last path, or elsewhere by a
  // search. A folder not found is gone from where it was: a deletion.
  void follow(const std::optional<std::string>& candidate) {
    if (deleted) return;
    std::optional<std::string> now;
    if (candidate && isAt(*candidate))
      now = *candidate;
    else if (isAt(lastPath))
      return;
    else
      now = lookForFolder();
    if (!now) {
      // Its volume went away while no watch of its own could tell (a
      // rescanned folder): an unmount, which ends the watch without a
      // deletion as the kernel's unmount event does.
      if (!isVolumeMounted()) {
        ended = true;
        hub.removeSubscriber(this);
        return;
      }
      reportDeletion();
      return;
    }
    if (*now == lastPath) return;
    lastPath = *now;
    findVolumeTop();
    watchParent();
    if (handlers.onMove) post([path = *now](State& state) { state.handlers.onMove(path); });
  }

  void reportDeletion() {
    if (deleted) return;
    deleted = true;
    ended = true;
    hub.removeSubscriber(this);
    if (handlers.onDeleted) post([](State& state) { state.handlers.onDeleted(); });
  }

  void onEvent(const inotify_event& event) override {
    std::lock_guard lock(reading);
    if (ended || stopped.load()) return;
    if (event.mask & IN_Q_OVERFLOW) {
      // Events were lost: the folder is looked at where it was last.
      movedFromCookie.reset();
      movedToName.reset();
      follow(std::nullopt);
      return;
    }
    const bool named = event.len > 0 && event.name[0] != '\0';
    if (folderWatch >= 0 && event.wd == folderWatch) {
      if (event.mask & IN_MOVE_SELF) {
        std::optional<std::string> renamedTo;
        if (movedToName) renamedTo = join(parentOf(lastPath), *movedToName);
        movedFromCookie.reset();
        movedToName.reset();
        follow(renamedTo);
      }
      if (event.mask & IN_DELETE_SELF) reportDeletion();
      if (event.mask & IN_IGNORED && !ended) {
        ended = true;
        hub.removeSubscriber(this);
      }
      return;
    }
    if (parentWatch < 0 || event.wd != parentWatch) return;
    if (event.mask & IN_IGNORED) {
      parentWatch = -1;
      return;
    }
    if (!named) {
      if (event.mask & IN_MOVE_SELF) follow(std::nullopt);
      return;
    }
    const bool isOurs = (event.mask & IN_ISDIR) && nameOf(lastPath) == event.name;
    if ((event.mask & IN_MOVED_FROM) && isOurs) {
      movedFromCookie = event.cookie;
      movedToName.reset();
    } else if ((event.mask & IN_MOVED_TO) && movedFromCookie && *movedFromCookie == event.cookie) {
      movedToName = std::string(event.name);
      // Without a watch of its own no move event of the folder follows.
      if (folderWatch < 0) {
        std::string renamedTo = join(parentOf(lastPath), *movedToName);
        movedFromCookie.reset();
        movedToName.reset();
        follow(renamedTo);
      }
    } else if ((event.mask & IN_DELETE) && isOurs && !isAt(lastPath)) {
      reportDeletion();
    }
  }

  void onRescanDue() override {
    std::lock_guard lock(reading);
    if (ended || stopped.load()) return;
    follow(std::nullopt);
  }
};

SingleFolderWatch::SingleFolderWatch(const std::string& path, Deliver deliver, Handlers handlers)
    : state_(std::make_shared<State>()) {
  auto& state = *state_;
  std::lock_guard lock(state.reading);
  state.deliver = std::move(deliver);
  state.handlers = std::move(handlers);
  auto fail = [&](const char* what) {
    std::system_error error = lastError(what);
    state.hub.removeSubscriber(state_.get());
    throw error;
  };
  state.folderWatch =
      state.hub.addWatch(state_, path, IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR);
  const bool withoutWatch = state.folderWatch < 0 && errno == ENOSPC;
  if (state.folderWatch < 0 && !withoutWatch) fail("inotify_add_watch");
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) fail("realpath");
  state.lastPath = real;
  std::free(real);
  auto identity = folderIdentityAt(AT_FDCWD, state.lastPath.c_str());
  if (!identity) fail("statx");
  state.identity = *identity;
  state.findVolumeTop();
  if (withoutWatch) state.rescanFromNowOn();
  state.watchParent();
}

SingleFolderWatch::~SingleFolderWatch() {
  {
    std::lock_guard lock(state_->handling);
    state_->stopped = true;
  }
  state_->hub.removeSubscriber(state_.get());
}

}  // namespace pelora
