/*
 * Turns file system events about one folder or file into two callbacks, a move with the new URL
 * and a deletion. A folder gets one SingleFolderWatch; a regular file goes through watchFile,
 * which pairs such a watch on the parent folder with a FolderTreeWatch on that folder's items.
 * Events run as jobs on queue_ and end in didMove or willDelete. trackedURL_, guarded by
 * trackedMutex_, records where the item is now, and file events are matched against it.
 */
#include "SettingsModel/Internal/PathBindingObserver.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "FileWatching/FolderTreeWatch.h"
#include "FileWatching/SingleFolderWatch.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& pathBindingLog() {
  static const Logger logger("PathBindingObserver");
  return logger;
}

}  // namespace

// A file's job holds the mutex while its callback runs, so closing the gate from another thread
// waits for that job, and a job that starts afterwards finds open false and does nothing. The
// mutex is recursive so that a callback can close the gate from inside its own job.
struct PathBindingObserver::FileGate {
  std::recursive_mutex mutex;
  bool open = true;
};

void PathBindingObserver::closeGate() {
  // Only watchFile makes a gate, so there is none while just folders have been watched.
  if (!gate_) return;
  std::lock_guard lock(gate_->mutex);
  gate_->open = false;
}

PathBindingObserver::PathBindingObserver(URL url, std::function<void(const URL&)> onMove,
                                         std::function<void()> onDeleted)
    : id_(UUID::random()),
      trackedURL_(std::move(url)),
      onMove_(std::move(onMove)),
      onDeleted_(std::move(onDeleted)),
      queue_(SerialExecutor::make()) {}

PathBindingObserver::~PathBindingObserver() {
  // Declared outside the lock's block, so the watches are destroyed only after watchMutex_ is
  // released.
  std::unique_ptr<SingleFolderWatch> watch;
  std::unique_ptr<FolderTreeWatch> contents;
  {
    std::lock_guard lock(watchMutex_);
    watch = std::move(watch_);
    contents = std::move(contents_);
    closeGate();
  }
}

URL PathBindingObserver::presentedItemURL() const {
  std::lock_guard lock(trackedMutex_);
  return trackedURL_;
}

void PathBindingObserver::start() {
  std::lock_guard lock(watchMutex_);
  if (watch_) {
    reportIssue("A bound-folder observer was started twice");
    return;
  }
  std::string path = presentedItemURL().fileSystemPath();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat status {};
  // A path that stat cannot read counts as a folder, which leaves it to the folder watch to
  // succeed or throw.
  const bool isFile = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  try {
    if (isFile) {
      watchFile(path);
      pathBindingLog().debug("watch start %s", path.c_str());
      return;
    }
    watch_ = std::make_unique<SingleFolderWatch>(
        path, [queue = queue_](std::function<void()> job) { queue->enqueue(std::move(job)); },
        SingleFolderWatch::Handlers{.onMove = [this](const std::string& newPath) {
                                didMove(URL::fileURL(newPath, DirectoryHint::isDirectory));
                              },
                              .onDeleted = [this] { willDelete(); }});
  } catch (const std::system_error& error) {
    // watchFile sets contents_ before watch_, so a throw while making the second watch would leave
    // the first one running. With watch_ empty, start can be tried again.
    watch_.reset();
    contents_.reset();
    closeGate();
    pathBindingLog().error("watch failed %s: %s", path.c_str(), error.what());
    return;
  }
  pathBindingLog().debug("watch start %s", path.c_str());
}

// Events are matched by file name alone, and the folder part comes from trackedURL_. For
// /Photos/Main.cat, a rename to New.cat reports /Photos/New.cat; if the folder then moves to
// /Archive, nameNow gives New.cat and the report is /Archive/New.cat.
void PathBindingObserver::watchFile(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string folder = file.parent_path().string();
  fileGone_ = false;
  gate_ = std::make_shared<FileGate>();
  auto nameNow = [this] { return std::filesystem::path(presentedItemURL().fileSystemPath()).filename().string(); };
  auto folderNow = [this] { return std::filesystem::path(presentedItemURL().fileSystemPath()).parent_path(); };
  // The folder's watch reports on the hub's thread: the file's events are
  // handed to the queue like the folder's.
  auto onItem = [this, nameNow, folderNow, gate = std::weak_ptr<FileGate>(gate_)](std::string from,
                                                                                 std::optional<std::string> to) {
    queue_->enqueue([this, nameNow, folderNow, gate, from = std::move(from), to = std::move(to)] {
      // Jobs left over from an earlier start find their gate gone or closed and end here. The
      // shared pointer keeps the mutex alive while it is locked.
      auto open = gate.lock();
      if (!open) return;
      std::lock_guard lock(open->mutex);
      if (!open->open) return;
      if (fileGone_ || std::filesystem::path(from).filename().string() != nameNow()) return;
      if (to) {
        didMove(URL::fileURL((folderNow() / std::filesystem::path(*to).filename()).string(), DirectoryHint::notDirectory));
        return;
      }
      std::error_code error;
      // An event without a new path may be a mere edit, so it counts as a deletion only when no
      // regular file is left under the tracked name.
      if (std::filesystem::is_regular_file(folderNow() / nameNow(), error)) return;
      // Set before the callback, so a deletion of the folder reported next does not call
      // onDeleted_ again.
      fileGone_ = true;
      willDelete();
    });
  };
  contents_ = std::make_unique<FolderTreeWatch>(
      folder,
      FolderTreeWatch::Handlers{
          .onItemChanged = [onItem](const std::string& item) { onItem(item, std::nullopt); },
          .onItemMoved = [onItem](const std::string& from, const std::string& to) { onItem(from, to); },
      },
      FolderTreeWatch::Depth::contents);
  watch_ = std::make_unique<SingleFolderWatch>(
      folder, [queue = queue_](std::function<void()> job) { queue->enqueue(std::move(job)); },
      SingleFolderWatch::Handlers{.onMove = [this, nameNow](const std::string& newFolder) {
                                    didMove(URL::fileURL((std::filesystem::path(newFolder) / nameNow()).string(),
                                                         DirectoryHint::notDirectory));
                                  },
                                  .onDeleted = [this] {
                                    if (fileGone_) return;
                                    fileGone_ = true;
                                    willDelete();
                                  }});
}

// Leaves watch_ empty, so start may follow; a second stop finds no watch to end.
void PathBindingObserver::stop() {
  std::unique_ptr<SingleFolderWatch> watch;
  std::unique_ptr<FolderTreeWatch> contents;
  {
    std::lock_guard lock(watchMutex_);
    watch = std::move(watch_);
    contents = std::move(contents_);
    closeGate();
  }
  watch.reset();
  contents.reset();
  pathBindingLog().debug("watch stop %s", presentedItemURL().fileSystemPath().c_str());
}

void PathBindingObserver::didMove(const URL& newURL) {
  // Replaced before onMove_ runs, with the lock already released, so the callback can read
  // presentedItemURL and the next event is matched against the new name.
  URL old = [&] {
    std::lock_guard lock(trackedMutex_);
    return std::exchange(trackedURL_, newURL);
  }();
  pathBindingLog().debug("moved %s \u2192 %s", old.fileSystemPath().c_str(), newURL.fileSystemPath().c_str());
  onMove_(newURL);
}

void PathBindingObserver::willDelete() {
  pathBindingLog().debug("accommodate deletion of %s", presentedItemURL().fileSystemPath().c_str());
  onDeleted_();
}

}  // namespace pelora
