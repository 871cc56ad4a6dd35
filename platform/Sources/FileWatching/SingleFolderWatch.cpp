#include "FileWatching/SingleFolderWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <system_error>
#include <thread>

namespace pelora {

namespace {

std::system_error lastError(const char* what) { return std::system_error(errno, std::generic_category(), what); }

// Where the descriptor's folder is now.
std::string currentPath(int descriptor) {
  char buffer[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

struct SingleFolderWatch::State {
  Deliver deliver;
  Handlers handlers;
  std::atomic<bool> stopped{false};
  // Held while a handler runs, so that stopping waits for one in progress.
  std::recursive_mutex handling;
  int inotify = -1;
  int folder = -1;
  int wake = -1;
  std::string lastPath;
  // The folder's parent is watched too: Linux reports the folder's own
  // deletion only once no descriptor holds it, and ours does, so a deletion
  // is seen as a removal in the parent after which the folder has no links.
  int parentWatch = -1;
  int folderWatch = -1;
  bool deleted = false;
  std::thread reader;

  void watchParent() {
    if (parentWatch >= 0) ::inotify_rm_watch(inotify, parentWatch);
    std::string parent = lastPath.substr(0, lastPath.rfind('/'));
    if (parent.empty()) parent = "/";
    parentWatch = ::inotify_add_watch(inotify, parent.c_str(), IN_DELETE | IN_ONLYDIR);
  }

  bool isGone() const {
    struct stat status;
    return ::fstat(folder, &status) == 0 && status.st_nlink == 0;
  }

  void post(std::function<void(State&)> event, const std::shared_ptr<State>& self) {
    deliver([weak = std::weak_ptr<State>(self), event = std::move(event)] {
      auto state = weak.lock();
      if (!state) return;
      std::lock_guard lock(state->handling);
      if (!state->stopped.load()) event(*state);
    });
  }

  void run(const std::shared_ptr<State>& self) {
    alignas(inotify_event) char buffer[4096];
    pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
    while (true) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      ssize_t length = ::read(inotify, buffer, sizeof buffer);
      if (length <= 0) continue;
      bool ended = false;
      for (char* at = buffer; at < buffer + length;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        bool fromParent = event->wd != folderWatch;
        if (event->mask & (IN_MOVE_SELF | IN_Q_OVERFLOW)) {
          std::string path = currentPath(folder);
          if (!deleted && !path.empty() && path != lastPath) {
            lastPath = path;
            watchParent();
            post([path](State& state) { state.handlers.onMove(path); }, self);
          }
        }
        bool removal = (event->mask & IN_DELETE_SELF && !fromParent) ||
                       ((event->mask & (IN_DELETE | IN_Q_OVERFLOW)) && isGone());
        if (removal && !deleted) {
          deleted = true;
          post([](State& state) { state.handlers.onDeleted(); }, self);
        }
        if (event->mask & IN_IGNORED && !fromParent) ended = true;
      }
      if (ended) return;
    }
  }
};

SingleFolderWatch::SingleFolderWatch(const std::string& path, Deliver deliver, Handlers handlers)
    : state_(std::make_shared<State>()) {
  auto& state = *state_;
  state.deliver = std::move(deliver);
  state.handlers = std::move(handlers);
  state.inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state.inotify < 0) throw lastError("inotify_init1");
  auto cleanUp = [&] {
    if (state.folder >= 0) ::close(state.folder);
    if (state.wake >= 0) ::close(state.wake);
    ::close(state.inotify);
  };
  state.folderWatch =
      ::inotify_add_watch(state.inotify, path.c_str(), IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR);
  if (state.folderWatch < 0) {
    auto error = lastError("inotify_add_watch");
    cleanUp();
    throw error;
  }
  state.folder = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  state.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state.folder < 0 || state.wake < 0) {
    auto error = lastError("open");
    cleanUp();
    throw error;
  }
  state.lastPath = currentPath(state.folder);
  state.watchParent();
  state.reader = std::thread([self = state_] { self->run(self); });
}

SingleFolderWatch::~SingleFolderWatch() {
  {
    std::lock_guard lock(state_->handling);
    state_->stopped = true;
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(state_->wake, &one, sizeof one);
  if (state_->reader.joinable()) {
    if (state_->reader.get_id() == std::this_thread::get_id())
      state_->reader.detach();
    else
      state_->reader.join();
  }
  ::close(state_->folder);
  ::close(state_->wake);
  ::close(state_->inotify);
}

}  // namespace pelora
