/*
 * Turns the events of up to two watches, one on the directory's contents and one on the directory
 * itself, into calls of one callback. Each handler makes a log line and passes it to the shared
 * state, which queues it on a serial executor, where the line is logged and the callback runs. The
 * state is shared because a queued notice may outlive the observer.
 */
#include "ImportClient/Observer/ImportsDirectoryObserver.h"

#include <sys/stat.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "FileWatching/FolderTreeWatch.h"
#include "FileWatching/SingleFolderWatch.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& directoryObserverLogger() {
  static const Logger instance("ImportsObserver");
  return instance;
}

bool isDirectoryPath(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

struct ImportsDirectoryObserver::State : std::enable_shared_from_this<State> {
  std::function<void()> onChange;
  std::shared_ptr<SerialExecutor> queue = SerialExecutor::make();
  std::atomic<bool> stopped{false};
  std::mutex mutex;  // guards the watches
  std::unique_ptr<FolderTreeWatch> tree;
  std::unique_ptr<SingleFolderWatch> self;

  // Hands one notice to the queue: its line, then `onChange`.
  void notice(std::string line) {
    if (stopped.load()) return;
    queue->enqueue([state = shared_from_this(), line = std::move(line)] {
      // Checked again on the queue, for a notice that was queued before `unregister` ran.
      if (state->stopped.load()) return;
      directoryObserverLogger().debug("%s", line.c_str());
      if (state->onChange) state->onChange();
    });
  }

  // Raises `stopped` first, so events that arrive during the teardown are dropped. The watches are
  // moved into locals declared outside the lock's block, so they are destroyed after the mutex is
  // released.
  void unregister() {
    stopped = true;
    std::unique_ptr<FolderTreeWatch> tree;
    std::unique_ptr<SingleFolderWatch> self;
    {
      std::lock_guard lock(mutex);
      tree = std::move(this->tree);
      self = std::move(this->self);
    }
  }
};

ImportsDirectoryObserver::ImportsDirectoryObserver(URL url, std::function<void()> onChange, Presents presents)
    : url_(std::move(url)), presents_(presents), state_(std::make_shared<State>()) {
  state_->onChange = std::move(onChange);
}

ImportsDirectoryObserver::~ImportsDirectoryObserver() { state_->unregister(); }

void ImportsDirectoryObserver::start() {
  const std::string path = url_.path();
  // The state owns the watches and the watches own these handlers. A strong pointer here would
  // close a cycle and keep all three alive.
  std::weak_ptr<State> weak = state_;
  auto send = [weak](std::string line) {
    if (auto state = weak.lock()) state->notice(std::move(line));
  };
  FolderTreeWatch::Handlers handlers{
      .onFolderChanged = [send, path] { send("contents changed at " + path); },
      .onItemChanged = [send](const std::string& item) { send("subitem changed at " + item); },
      .onItemMoved = [send](const std::string& from,
                            const std::string& to) { send("subitem moved " + from + " \u2192 " + to); },
  };
  // A path that is no directory now is watched at contents depth, without the watch for its own
  // move, even when it is presented as the folder.
  const bool whole = presents_ == Presents::folder && isDirectoryPath(path);
  std::unique_ptr<FolderTreeWatch> tree;
  std::unique_ptr<SingleFolderWatch> self;
  try {
    // Made before the second watch, so if that one throws, this one is still kept and put into the
    // state below.
    tree = std::make_unique<FolderTreeWatch>(
        path, handlers, whole ? FolderTreeWatch::Depth::subtree : FolderTreeWatch::Depth::contents);
    if (whole) {
      // Given the same queue that `notice` uses, so this watch's jobs and the notices run one
      // after another.
      self = std::make_unique<SingleFolderWatch>(
          path, [queue = state_->queue](std::function<void()> job) { queue->enqueue(std::move(job)); },
          SingleFolderWatch::Handlers{
              .onMove = [send, path](const std::string& to) { send("presented item moved " + path + " \u2192 " + to); },
              .onDeleted = [send, path] { send("contents changed at " + path); },
          });
    }
  } catch (const std::exception&) {
    // A directory that cannot be watched reports nothing, as a presenter of
    // a place that is gone would.
  }
  {
    std::lock_guard lock(state_->mutex);
    // Lowered here so that an observer that was stopped can be started again.
    state_->stopped = false;
    state_->tree = std::move(tree);
    state_->self = std::move(self);
  }
  directoryObserverLogger().debug("watch start %s", path.c_str());
}

void ImportsDirectoryObserver::stop() {
  state_->unregister();
  directoryObserverLogger().debug("watch stop %s", url_.path().c_str());
}

}  // namespace pelora
