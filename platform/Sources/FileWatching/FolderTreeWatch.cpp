#include "FileWatching/FolderTreeWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace pelora {

namespace {

constexpr std::uint32_t kRootMask = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;
// Links inside the tree are not followed (they may lead out of it or round
// in a loop); the watched folder itself may be reached through one.
constexpr std::uint32_t kFolderMask = kRootMask | IN_DONT_FOLLOW;

}  // namespace

struct FolderTreeWatch::State {
  Handlers handlers;
  std::atomic<bool> stopped{false};
  std::atomic<bool> rootLost{false};
  // Held while a handler runs, so that stopping waits for one in progress.
  std::recursive_mutex handling;
  int inotify = -1;
  int wake = -1;
  int rootWatch = -1;
  std::string rootPath;
  // Only the reader thread touches the paths after start.
  std::map<int, std::string> paths;
  std::thread reader;

  ~State() {
    if (wake >= 0) ::close(wake);
    if (inotify >= 0) ::close(inotify);
  }

  // Watches `path` and every folder below it (links are not followed).
  void watchTree(const std::string& path) {
    int watch = ::inotify_add_watch(inotify, path.c_str(), path == rootPath ? kRootMask : kFolderMask);
    if (watch < 0) return;
    paths[watch] = path;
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
        ::inotify_rm_watch(inotify, it->first);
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

  void run() {
    alignas(inotify_event) char buffer[16384];
    pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
    while (true) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      ssize_t length = ::read(inotify, buffer, sizeof buffer);
      if (length <= 0) continue;
      // A moved-from waits for its moved-to, which inotify queues next.
      // Unpaired, the item left the tree; a folder's watches are dropped.
      struct MovedFrom {
        std::uint32_t cookie;
        std::string path;
        bool isFolder;
      };
      std::optional<MovedFrom> movedFrom;
      auto flushMovedFrom = [&] {
        if (!movedFrom) return;
        if (movedFrom->isFolder) forget(movedFrom->path);
        changed(movedFrom->path);
        movedFrom.reset();
      };
      for (char* at = buffer; at < buffer + length;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        if (stopped.load()) return;
        if (event->mask & IN_Q_OVERFLOW) {
          flushMovedFrom();
          // Events were lost: folders created meanwhile need their watches.
          watchTree(rootPath);
          deliver([&] {
            if (handlers.onFolderChanged) handlers.onFolderChanged();
          });
          continue;
        }
        auto folder = paths.find(event->wd);
        if (event->mask & IN_IGNORED) {
          if (event->wd == rootWatch) rootLost = true;
          if (folder != paths.end()) paths.erase(folder);
          continue;
        }
        if (folder == paths.end()) continue;
        bool isFolder = event->mask & IN_ISDIR;
        if (event->len == 0 || event->name[0] == '\0') {
          // The folder itself: its own deletion is seen as a change in its
          // parent; the watched folder's attributes are a change of it.
          if (event->wd == rootWatch && (event->mask & IN_ATTRIB))
            deliver([&] {
              if (handlers.onFolderChanged) handlers.onFolderChanged();
            });
          continue;
        }
        std::string path = folder->second + "/" + event->name;
        if (event->mask & IN_MOVED_FROM) {
          flushMovedFrom();
          movedFrom = MovedFrom{event->cookie, path, isFolder};
          continue;
        }
        if (event->mask & IN_MOVED_TO) {
          if (movedFrom && movedFrom->cookie == event->cookie) {
            std::string from = std::move(movedFrom->path);
            movedFrom.reset();
            if (isFolder) relocate(from, path);
            deliver([&] {
              if (handlers.onItemMoved) handlers.onItemMoved(from, path);
            });
            continue;
          }
          flushMovedFrom();
          if (isFolder) watchTree(path);
          changed(path);
          continue;
        }
        flushMovedFrom();
        if ((event->mask & IN_CREATE) && isFolder) watchTree(path);
        changed(path);
      }
      flushMovedFrom();
    }
  }
};

FolderTreeWatch::FolderTreeWatch(const std::string& path, Handlers handlers) : state_(std::make_shared<State>()) {
  auto& state = *state_;
  state.handlers = std::move(handlers);
  state.rootPath = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  state.inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state.inotify < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
  state.rootWatch = ::inotify_add_watch(state.inotify, state.rootPath.c_str(), kRootMask);
  if (state.rootWatch < 0) throw std::system_error(errno, std::generic_category(), "inotify_add_watch");
  state.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state.wake < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  state.watchTree(state.rootPath);
  state.reader = std::thread([self = state_] { self->run(); });
}

bool FolderTreeWatch::isWatching() const { return !state_->rootLost.load(); }

FolderTreeWatch::~FolderTreeWatch() {
  {
    std::lock_guard lock(state_->handling);
    state_->stopped = true;
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(state_->wake, &one, sizeof one);
  // Stopped from a handler, the thread ends by itself; it holds the state,
  // which closes the descriptors after it.
  if (state_->reader.get_id() == std::this_thread::get_id())
    state_->reader.detach();
  else if (state_->reader.joinable())
    state_->reader.join();
}

}  // namespace pelora
