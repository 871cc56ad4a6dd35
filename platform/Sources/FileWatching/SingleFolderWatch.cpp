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

#include "FileWatching/Internal/InotifyHub.h"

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
  int folder = -1;
  std::string lastPath;
  // The folder's parent is watched too: Linux reports the folder's own
  // deletion only once no descriptor holds it, and ours does, so a deletion
  // is seen as a removal in the parent after which the folder has no links.
  int parentWatch = -1;
  int folderWatch = -1;
  bool deleted = false;
  // The folder's own watch is gone (deleted, unmounted): nothing more comes.
  bool ended = false;
  // A watch could not be added for lack of inotify watches: the folder's
  // place is looked at periodically instead.
  bool rescanning = false;

  ~State() override {
    if (folder >= 0) ::close(folder);
  }

  void watchParent() {
    if (parentWatch >= 0) hub.removeWatch(this, parentWatch);
    std::string parent = lastPath.substr(0, lastPath.rfind('/'));
    if (parent.empty()) parent = "/";
    parentWatch = hub.addWatch(shared_from_this(), parent, IN_DELETE | IN_ONLYDIR);
    if (parentWatch < 0 && errno == ENOSPC) rescanFromNowOn();
  }

  void rescanFromNowOn() {
    if (rescanning) return;
    rescanning = true;
    hub.setRescanning(shared_from_this(), true);
  }

  bool isGone() const {
    struct stat status;
    return ::fstat(folder, &status) == 0 && status.st_nlink == 0;
  }

  void post(std::function<void(State&)> event) {
    deliver([weak = weak_from_this(), event = std::move(event)] {
      auto state = weak.lock();
      if (!state) return;
      std::lock_guard lock(state->handling);
      if (!state->stopped.load()) event(*state);
    });
  }

  // Where the folder is now, reported when it moved.
  void lookForMove() {
    std::string path = currentPath(folder);
    if (!deleted && !path.empty() && path != lastPath) {
      lastPath = path;
      watchParent();
      if (handlers.onMove) post([path](State& state) { state.handlers.onMove(path); });
    }
  }

  void reportDeletion() {
    if (deleted) return;
    deleted = true;
    if (handlers.onDeleted) post([](State& state) { state.handlers.onDeleted(); });
  }

  void onEvent(const inotify_event& event) override {
    std::lock_guard lock(reading);
    if (ended || stopped.load()) return;
    bool fromParent = event.wd != folderWatch;
    if (event.mask & (IN_MOVE_SELF | IN_Q_OVERFLOW)) lookForMove();
    bool removal = (event.mask & IN_DELETE_SELF && !fromParent) ||
                   ((event.mask & (IN_DELETE | IN_Q_OVERFLOW)) && isGone());
    if (removal) reportDeletion();
    if (event.mask & IN_IGNORED && !fromParent) {
      ended = true;
      hub.removeSubscriber(this);
    }
  }

  void onRescanDue() override {
    std::lock_guard lock(reading);
    if (ended || stopped.load()) return;
    // A deleted folder's descriptor names its last place "(deleted)".
    if (isGone())
      reportDeletion();
    else
      lookForMove();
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
  state.folder = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (state.folder < 0) fail("open");
  state.lastPath = currentPath(state.folder);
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
