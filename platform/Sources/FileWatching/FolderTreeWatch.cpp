#include "FileWatching/FolderTreeWatch.h"

#include <sys/inotify.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "FileWatching/Internal/InotifyHub.h"

namespace pelora {

namespace {

constexpr std::uint32_t kRootMask = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;
// Links inside the tree are not followed (they may lead out of it or round
// in a loop); the watched folder itself may be reached through one.
constexpr std::uint32_t kFolderMask = kRootMask | IN_DONT_FOLLOW;

}  // namespace

struct FolderTreeWatch::State final : detail::InotifySubscriber, std::enable_shared_from_this<State> {
  Handlers handlers;
  std::atomic<bool> stopped{false};
  std::atomic<bool> rootLost{false};
  // Held while the state is set up and while an event is handled (with the
  // handler it calls), so that stopping waits for one in progress.
  std::recursive_mutex handling;
  detail::InotifyHub& hub = detail::InotifyHub::shared();
  int rootWatch = -1;
  std::string rootPath;
  bool recursive = true;
  // Some folder could not be watched for lack of inotify watches: the tree
  // is rescanned periodically until every folder is watched again.
  bool limited = false;
  bool rescanning = false;
  std::map<int, std::string> paths;

  // Watches `path` and every folder below it (links are not followed).
  void watchTree(const std::string& path) {
    if (!recursive && path != rootPath) return;
    int watch = hub.addWatch(shared_from_this(), path, path == rootPath ? kRootMask : kFolderMask);
    if (watch < 0) {
      if (errno == ENOSPC) limited = true;
      return;
    }
    if (path == rootPath) rootWatch = watch;
    paths[watch] = path;
    if (!recursive) return;
    std::error_code error;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      if (it->is_directory(error) && !it->is_symlink(error)) watchTree(it->path().string());
    }
  }

  // A folder moved inside the tree: its watches (which follow the inodes)
  // now stand below the new path.
  void relocate(const std::string& from, const std::string& to) {
    for (auto& [watch, path] : paths) {
      if (path == from)
        path = to;
      else if (path.size() > from.size() && path.compare(0, from.size(), from) == 0 && path[from.size()] == '/')
        path = to + path.substr(from.size());
    }
  }

  // A folder moved out of the tree: inotify watches follow the inode, so
  // its watches (and those below it) would go on reporting, under paths it
  // no longer has, what happens in it outside the tree.
  void forget(const std::string& folder) {
    for (auto it = paths.begin(); it != paths.end();) {
      const std::string& path = it->second;
      bool inside = path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                                       path[folder.size()] == '/');
      if (inside && it->first != rootWatch) {
        hub.removeWatch(this, it->first);
        it = paths.erase(it);
      } else {
        ++it;
      }
    }
  }

  template <class F>
  void deliver(F&& handler) {
    std::lock_guard lock(handling);
    if (!stopped.load()) handler();
  }

  void changed(const std::string& path) {
    deliver([&] {
      if (handlers.onItemChanged) handlers.onItemChanged(path);
    });
  }

  // A moved-from waits for its moved-to, which inotify queues next, in the
  // same read. Unpaired, the item left the tree; a folder's watches are
  // dropped. Only the reader thread touches it.
  struct MovedFrom {
    std::uint32_t cookie;
    std::string path;
    bool isFolder;
  };
  std::optional<MovedFrom> movedFrom;

  void flushMovedFrom() {
    if (!movedFrom) return;
    if (movedFrom->isFolder) forget(movedFrom->path);
    changed(movedFrom->path);
    movedFrom.reset();
  }

  // Asks for periodic rescans while some folder is not watched.
  void followLimit() {
    if (limited == rescanning) return;
    rescanning = limited;
    hub.setRescanning(shared_from_this(), rescanning);
  }

  void onEvent(const inotify_event& event) override {
    std::lock_guard lock(handling);
    if (stopped.load()) return;
    handle(event);
    followLimit();
  }

  void afterBatch() override {
    std::lock_guard lock(handling);
    if (!stopped.load()) flushMovedFrom();
  }

  // What inotify could not watch is looked at now: the folders are watched
  // again where watches are free, and the whole folder counts as changed.
  void onRescanDue() override {
    std::lock_guard lock(handling);
    if (stopped.load()) return;
    limited = false;
    watchTree(rootPath);
    followLimit();
    deliver([&] {
      if (handlers.onFolderChanged) handlers.onFolderChanged();
    });
  }

  void handle(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      flushMovedFrom();
      // Events were lost: folders created meanwhile need their watches.
      watchTree(rootPath);
      deliver([&] {
        if (handlers.onFolderChanged) handlers.onFolderChanged();
      });
      return;
    }
    auto folder = paths.find(event.wd);
    if (event.mask & IN_IGNORED) {
      if (event.wd == rootWatch) rootLost = true;
      if (folder != paths.end()) paths.erase(folder);
      return;
    }
    if (folder == paths.end()) return;
    bool isFolder = event.mask & IN_ISDIR;
    if (event.len == 0 || event.name[0] == '\0') {
      // The folder itself: its own deletion is seen as a change in its
      // parent; the watched folder's attributes are a change of it.
      if (event.wd == rootWatch && (event.mask & IN_ATTRIB))
        deliver([&] {
          if (handlers.onFolderChanged) handlers.onFolderChanged();
        });
      return;
    }
    std::string path = folder->second + "/" + event.name;
    if (event.mask & IN_MOVED_FROM) {
      flushMovedFrom();
      movedFrom = MovedFrom{event.cookie, path, isFolder};
      return;
    }
    if (event.mask & IN_MOVED_TO) {
      if (movedFrom && movedFrom->cookie == event.cookie) {
        std::string from = std::move(movedFrom->path);
        movedFrom.reset();
        if (isFolder) relocate(from, path);
        deliver([&] {
          if (handlers.onItemMoved) handlers.onItemMoved(from, path);
        });
        return;
      }
      flushMovedFrom();
      if (isFolder) watchTree(path);
      changed(path);
      return;
    }
    flushMovedFrom();
    if ((event.mask & IN_CREATE) && isFolder) watchTree(path);
    changed(path);
  }
};

FolderTreeWatch::FolderTreeWatch(const std::string& path, Handlers handlers, Depth depth)
    : state_(std::make_shared<State>()) {
  auto& state = *state_;
  std::lock_guard lock(state.handling);
  state.handlers = std::move(handlers);
  state.recursive = depth == Depth::subtree;
  state.rootPath = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  state.watchTree(state.rootPath);
  if (state.rootWatch < 0 && !state.limited) {
    const int error = errno;
    state.hub.removeSubscriber(state_.get());
    throw std::system_error(error, std::generic_category(), "inotify_add_watch");
  }
  state.followLimit();
}

bool FolderTreeWatch::isWatching() const { return !state_->rootLost.load(); }

FolderTreeWatch::~FolderTreeWatch() {
  {
    std::lock_guard lock(state_->handling);
    state_->stopped = true;
  }
  state_->hub.removeSubscriber(state_.get());
}

}  // namespace pelora
