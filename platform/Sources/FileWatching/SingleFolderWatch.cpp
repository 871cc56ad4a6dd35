#include "FileWatching/SingleFolderWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <system_error>
#include <thread>

#include "FileWatching/Internal/InotifyReader.h"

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
  detail::InotifyReader events;
  int folder = -1;
  std::string lastPath;
  // The folder's parent is watched too: Linux reports the folder's own
  // deletion only once no descriptor holds it, and ours does, so a deletion
  // is seen as a removal in the parent after which the folder has no links.
  int parentWatch = -1;
  int folderWatch = -1;
  bool deleted = false;
  std::thread reader;

  ~State() {
    if (folder >= 0) ::close(folder);
  }

  void watchParent() {
    if (parentWatch >= 0) ::inotify_rm_watch(events.descriptor(), parentWatch);
    std::string parent = lastPath.substr(0, lastPath.rfind('/'));
    if (parent.empty()) parent = "/";
    parentWatch = ::inotify_add_watch(events.descriptor(), parent.c_str(), IN_DELETE | IN_ONLYDIR);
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
    // The folder's own watch gone (deleted, unmounted): nothing more comes
    // once this read's events are handled.
    bool ended = false;
    events.readEvents(
        [&](const inotify_event& event) {
          bool fromParent = event.wd != folderWatch;
          if (event.mask & (IN_MOVE_SELF | IN_Q_OVERFLOW)) {
            std::string path = currentPath(folder);
            if (!deleted && !path.empty() && path != lastPath) {
              lastPath = path;
              watchParent();
              post([path](State& state) { state.handlers.onMove(path); }, self);
            }
          }
          bool removal = (event.mask & IN_DELETE_SELF && !fromParent) ||
                         ((event.mask & (IN_DELETE | IN_Q_OVERFLOW)) && isGone());
          if (removal && !deleted) {
            deleted = true;
            post([](State& state) { state.handlers.onDeleted(); }, self);
          }
          if (event.mask & IN_IGNORED && !fromParent) ended = true;
          return true;
        },
        [&] { return !ended; });
  }
};

SingleFolderWatch::SingleFolderWatch(const std::string& path, Deliver deliver, Handlers handlers)
    : state_(std::make_shared<State>()) {
  auto& state = *state_;
  state.deliver = std::move(deliver);
  state.handlers = std::move(handlers);
  state.folderWatch = ::inotify_add_watch(state.events.descriptor(), path.c_str(),
                                          IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR);
  if (state.folderWatch < 0) throw lastError("inotify_add_watch");
  state.folder = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (state.folder < 0) throw lastError("open");
  state.lastPath = currentPath(state.folder);
  state.watchParent();
  state.reader = std::thread([self = state_] { self->run(self); });
}

SingleFolderWatch::~SingleFolderWatch() {
  {
    std::lock_guard lock(state_->handling);
    state_->stopped = true;
  }
  detail::stopReader(state_->events, state_->reader);
}

}  // namespace pelora
