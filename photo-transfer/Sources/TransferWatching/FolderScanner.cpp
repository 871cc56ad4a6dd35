/*
 * Turns raw file system events into batches of files that have stopped changing. changes() gathers
 * events into scopes, briefly held so that a burst becomes few listings; list() turns a scope into
 * files and folders within a time window; settledFiles() runs a loop that lists what changed, lets
 * the files settle and yields them. Each feed keeps its state on its own serial executor and each
 * loop keeps its state in its own task, so neither uses locks. The two meet through streams alone.
 */
#include "TransferWatching/FolderScanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "Concurrency/Executor.h"
#include "Concurrency/Threads.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FileEnumeration/FileEnumeration.h"
#include "MountedVolumes/MountedVolumes.h"
#include "TransferWatching/ArrivalTimeProbe.h"
#include "TransferWatching/SettlingFiles.h"
#include "TransferWatching/StagingNames.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace FolderScanner {

namespace {

// "/in/a" gives "/in"; "/in" and a path without a slash give "/".
std::string parentPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// A plain prefix test, under which a folder lies in itself. `folder` has to end in "/" for this to
// mean containment, or ".../in" would also match ".../inbox".
bool lies(const URL& folder, const URL& inside) {
  const std::string& a = folder.absoluteString();
  const std::string& b = inside.absoluteString();
  return b.size() >= a.size() && b.compare(0, a.size(), a) == 0;
}

// Fits FolderTreeWatch to the TreeWatch interface, so that a TreeWatchFactory can supply another
// kind of watch in its place.
class InotifyTreeWatch final : public TreeWatch {
 public:
  InotifyTreeWatch(const std::string& path, FolderTreeWatch::Handlers handlers) : watch_(path, std::move(handlers)) {}
  bool isWatching() const override { return watch_.isWatching(); }

 private:
  FolderTreeWatch watch_;
};

// One change stream: its own serial executor, on which the scopes are
// gathered, reported and the watch torn down. The watch's handlers only
// hand their events to it.
struct ChangeFeed : std::enable_shared_from_this<ChangeFeed> {
  URL folder;
  std::string path;
  TreeWatchFactory factory;
  std::shared_ptr<Clock> clock;
  AsyncStream<Scope>::Continuation continuation;
  std::shared_ptr<SerialExecutor> executor = SerialExecutor::make();
  // Null until changes() has a working watch, which is why end() tests it.
  std::shared_ptr<MountTableWatch> mounts;

  // Touched on the executor only.
  std::unique_ptr<TreeWatch> watch;
  // Scopes waiting for the next flush. note() keeps them free of repeats and of scopes that a held
  // subtree already covers.
  std::vector<Scope> pending;
  // Present while a flush is due, which keeps note() from starting a second one.
  std::optional<Task<void>> timer;
  bool ended = false;

  ChangeFeed(URL folder, TreeWatchFactory factory, std::shared_ptr<Clock> clock,
             AsyncStream<Scope>::Continuation continuation)
      : folder(std::move(folder)),
        path(this->folder.fileSystemPath()),
        factory(std::move(factory)),
        clock(std::move(clock)),
        continuation(std::move(continuation)) {}

  FolderTreeWatch::Handlers handlers() {
    // The feed owns the watch and the watch holds these handlers, so a strong pointer here would
    // keep the feed alive for good. weak_from_this() works once a shared_ptr owns the feed, so
    // this cannot be called from the constructor.
    std::weak_ptr<ChangeFeed> weak = weak_from_this();
    auto post = [weak](Scope scope) {
      if (auto feed = weak.lock()) feed->executor->enqueue([feed, scope = std::move(scope)] { feed->note(scope); });
    };
    auto directoryOf = [](const std::string& item) { return Scope::directory(URL::fileURL(parentPath(item), true)); };
    FolderTreeWatch::Handlers handlers;
    handlers.onFolderChanged = [post, root = URL::fileURL(path, true)] { post(Scope::subtree(root)); };
    handlers.onItemChanged = [post, directoryOf](const std::string& item) { post(directoryOf(item)); };
    // A move changes two folders: "/in/a/x" to "/in/b/x" posts "/in/a" and "/in/b". For a rename
    // within one folder, note() drops the second scope as a repeat.
    handlers.onItemMoved = [post, directoryOf](const std::string& from, const std::string& to) {
      post(directoryOf(from));
      post(directoryOf(to));
    };
    return handlers;
  }

  void note(const Scope& scope) {
    if (ended) return;
    // With the subtree "/in/" held, a change in "/in/a/" adds nothing. A held directory scope
    // covers just its equal, since its listing does not descend.
    bool covered = std::any_of(pending.begin(), pending.end(), [&](const Scope& held) {
      return held == scope || (held.kind == Scope::Kind::subtree && lies(held.folder, scope.folder));
    });
    if (covered) return;
    // The reverse case: a new subtree replaces the narrower scopes already held below it.
    if (scope.kind == Scope::Kind::subtree)
      std::erase_if(pending, [&](const Scope& held) { return lies(scope.folder, held.folder); });
    pending.push_back(scope);
    // The wait runs from the first change of a burst and later ones do not extend it, so steady
    // activity cannot put off the flush.
    if (timer) return;
    std::weak_ptr<ChangeFeed> weak = weak_from_this();
    timer.emplace([weak, clock = clock] {
      try {
        clock->sleep(changeLatency);
      } catch (const CancellationError&) {
        return;
      }
      // The timer's task does not touch the feed's state itself; it hands the flush to the
      // executor, where note() and end() also run.
      if (auto feed = weak.lock()) feed->executor->enqueue([feed] { feed->flush(); });
    });
  }

  void flush() {
    // Cleared first, so that the next change can start a new wait.
    timer.reset();
    if (ended) return;
    for (auto& scope : pending) continuation.yield(std::move(scope));
    pending.clear();
  }

  // After a mount or unmount: a folder whose watch was lost with its volume
  // is watched again once it is back, and listed whole.
  void rewatch() {
    // Any mount or unmount on the system leads here, so a watch that still works is left alone.
    if (ended || (watch && watch->isWatching())) return;
    // While the folder is still away the factory gives null; the old watch stays and the next
    // mount change tries again.
    if (auto renewed = factory(path, handlers())) {
      watch = std::move(renewed);
      note(Scope::subtree(URL::fileURL(path, true)));
    }
  }

  void end() {
    // Work queued behind this call still runs; note(), flush() and rewatch() see the flag and do
    // nothing.
    ended = true;
    watch.reset();
    pending.clear();
    if (timer) timer->cancel();
    if (mounts) mounts->stop();
  }
};

}  // namespace

// A watch that cannot be set up becomes null, the failure value that changes() and rewatch() test
// for.
std::unique_ptr<TreeWatch> watchTree(const std::string& folderPath, FolderTreeWatch::Handlers handlers) {
  try {
    return std::make_unique<InotifyTreeWatch>(folderPath, std::move(handlers));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

AsyncStream<Scope> changes(const URL& folder, TreeWatchFactory watch, std::shared_ptr<Clock> clock) {
  if (!clock) clock = dependency<ContinuousClockKey>();
  auto [stream, continuation] = AsyncStream<Scope>::makeStream();
  auto feed = std::make_shared<ChangeFeed>(folder, std::move(watch), std::move(clock), continuation);
  // Set off the executor, which is sound because neither rewatch() nor end() can be queued yet:
  // the mount thread and the termination handler come later.
  feed->watch = feed->factory(feed->path, feed->handlers());
  // The caller gets a stream that ends at once, without any scope.
  if (!feed->watch) {
    continuation.finish();
    return std::move(stream);
  }
  feed->mounts = MountTableWatch::open();
  // This handler holds the feed strongly and keeps it alive after this function returns; the
  // watch's handlers, the timer and the mount thread hold it weakly. Teardown goes through the
  // executor so that it cannot overlap a note or flush.
  continuation.onTermination([feed](AsyncStreamTermination) { feed->executor->enqueue([feed] { feed->end(); }); });
  // Refused a thread by the system, the feed goes on without following
  // mounts: a folder lost with its volume is not watched again.
  (void)startDetachedThread([weak = std::weak_ptr<ChangeFeed>(feed), mounts = feed->mounts] {
    // The thread shares ownership of the mount watch, so it may still be waiting on it when the
    // feed is gone. It leaves when waitForChange() returns false.
    while (mounts->waitForChange())
      if (auto live = weak.lock()) live->executor->enqueue([live] { live->rewatch(); });
  });
  return std::move(stream);
}

// ---------------------------------------------------------------------------
// Listing

Listing list(const Scope& scope, const Window& window) {
  const std::string path = scope.folder.fileSystemPath();
  struct stat status {};
  // stat follows links, so a scope's folder may be a link to a folder.
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    throw FolderScanError::unreadableFolder(scope.folder);
  auto options = DirectoryEnumerationOptions::skipsHiddenFiles;
  if (scope.kind == Scope::Kind::directory)
    options = options | DirectoryEnumerationOptions::skipsSubdirectoryDescendants;
  bool unreadable = false;
  auto enumerator =
      DirectoryEnumerator::make(scope.folder, {URLResourceKey::isRegularFile, URLResourceKey::isDirectory}, options,
                                [&](const URL& url, const FileError&) {
                                  // Failing to read the scope's own folder fails the listing. An
                                  // error further down is passed over, and returning true lets the
                                  // enumeration go on.
                                  if (url.fileSystemPath() == path) unreadable = true;
                                  return true;
                                });
  if (!enumerator) throw FolderScanError::unreadableFolder(scope.folder);

  // Either bound will do, since it is needed for its clock offset; arrivals then carry the same
  // offset as the window.
  const std::optional<ArrivalTime>& reference = window.arrivedAfter ? window.arrivedAfter : window.arrivedBefore;
  Listing listing;
  while (auto item = enumerator->nextObject()) {
    if (!item->url.isFileURL()) continue;
    const URLResourceValues& values = item->prefetched;
    if (values.isDirectory == true) {
      // Folders are reported whatever the window, because an old folder can hold new files.
      listing.directories.push_back(item->url);
      continue;
    }
    // Comparing with true also turns away an item whose kind could not be read.
    if (isStagingFile(item->url) || values.isRegularFile != true) continue;
    if (auto landed = landedFile(item->url, arrivalTimeForFile(item->url, reference), window))
      listing.files.push_back(std::move(*landed));
  }
  // Tested after the loop because the error may come up during enumeration; the partial listing is
  // dropped.
  if (unreadable) throw FolderScanError::unreadableFolder(scope.folder);
  // Gives batches an order that does not depend on how the file system lists its entries.
  std::stable_sort(listing.files.begin(), listing.files.end(), [](const LandedFile& a, const LandedFile& b) {
    return canonicallyLess(a.url.path(), b.url.path());
  });
  return listing;
}

std::optional<LandedFile> landedFile(const URL& file, const std::optional<ArrivalTime>& arrival, const Window& window) {
  // Negated less-than tests make both ends inclusive: with bounds 100 and 200, arrivals at 100 and
  // 200 count and 201 does not. A file without an arrival date fails here.
  bool inWindow = arrival && (!window.arrivedAfter || !(arrival->date < window.arrivedAfter->date)) &&
                  (!window.arrivedBefore || !(window.arrivedBefore->date < arrival->date));
  if (inWindow) return LandedFile{file, arrival};
  // Every dated file passes an unbounded window above, so this is the undated one, let in without
  // an arrival.
  if (window.isUnbounded()) return LandedFile{file, std::nullopt};
  return std::nullopt;
}

std::vector<LandedFile> scan(const Scope& scope, const Window& window) { return list(scope, window).files; }

// ---------------------------------------------------------------------------
// The arrival loop

namespace {

// One event for the loop. `scope` is set for folderChanged and `window` for windowChanged;
// handle() dereferences them on that basis.
struct ArrivalSignal {
  enum class Kind { folderChanged, windowChanged, availabilityChanged, settleDue };
  Kind kind;
  std::optional<Scope> scope;
  std::optional<Window> window;
};

// The state of one loop, touched by its task alone.
class ArrivalLoop {
 public:
  ArrivalLoop(URL folder, std::function<bool()> isAvailable, Clock::Duration settleInterval,
              std::shared_ptr<Clock> clock, AsyncStream<std::vector<SettledFile>>::Continuation output)
      : folder_(std::move(folder)),
        isAvailable_(std::move(isAvailable)),
        settleInterval_(settleInterval),
        clock_(std::move(clock)),
        output_(std::move(output)) {}

  // Merges the three input streams and the settle timer into one queue and handles its signals one
  // by one. It blocks until the queue gives nothing more or a closed window has been fully served.
  void run(AsyncStream<Window> windows, AsyncStream<Scope> changes, AsyncStream<VolumeChange> availabilityChanges) {
    // Nobody finishes the signals: the loop holds a producer end itself.
    auto [signals, signal] = AsyncStream<ArrivalSignal>::makeStream();
    std::vector<Task<void>> children;
    children.emplace_back([changes, signal]() mutable {
      while (auto scope = changes.next()) signal.yield({ArrivalSignal::Kind::folderChanged, *scope, std::nullopt});
    });
    children.emplace_back([availabilityChanges, signal]() mutable {
      while (availabilityChanges.next()) signal.yield({ArrivalSignal::Kind::availabilityChanged, {}, {}});
    });
    children.emplace_back([windows, signal]() mutable {
      while (auto window = windows.next()) signal.yield({ArrivalSignal::Kind::windowChanged, std::nullopt, *window});
    });

    // Read before the first signal, so that the first window can start its full scan at once.
    folderAvailable_ = isAvailable_();
    while (auto next = signals.next()) {
      handle(*next);
      // One settling pass is scheduled at a time. The check follows every signal, so files still
      // waiting after a pass get another.
      if (!settling_.waiting.empty() && !settleScheduled_) {
        settleScheduled_ = true;
        // Sends its signal also when cancelled, so a pass is never lost.
        timer_.emplace([clock = clock_, interval = settleInterval_, signal] {
          try {
            clock->sleep(interval);
          } catch (const CancellationError&) {
          }
          signal.yield({ArrivalSignal::Kind::settleDue, {}, {}});
        });
      }
      // A closed window is served once no full scan is owed and no file is waiting. If its folder
      // is unavailable the scan stays owed, and the loop waits for the folder to return.
      if (window_ && window_->isClosed() && !needsFullScan_ && settling_.waiting.empty()) break;
    }

    // Every task is told to stop before the first wait, so no wait is spent on one still running
    // freely.
    for (auto& child : children) child.cancel();
    if (timer_) timer_->cancel();
    for (auto& child : children) child.wait();
    if (timer_) timer_->wait();
  }

 private:
  void handle(const ArrivalSignal& signal) {
    switch (signal.kind) {
      case ArrivalSignal::Kind::availabilityChanged: {
        bool wasAvailable = folderAvailable_;
        if (!isAvailable_()) {
          folderAvailable_ = false;
        } else if (needsFullScan_ || !wasAvailable) {
          // Changes made while the folder was away were not seen, so a whole listing is owed until
          // one succeeds.
          if (!wasAvailable) fullScanOutstanding_ = true;
          fullScan();
        }
        break;
      }
      case ArrivalSignal::Kind::settleDue: {
        // Cleared before anything else, so that run() can schedule the next pass after this
        // signal.
        settleScheduled_ = false;
        auto batch = settling_.settle();
        if (!batch.empty()) output_.yield(std::move(batch));
        fullScanCheck();
        break;
      }
      case ArrivalSignal::Kind::folderChanged:
        // Without a window there is nothing to list against, and a closed window is served by its
        // full scan, so the change itself is not listed.
        if (!window_ || window_->isClosed()) {
          fullScanCheck();
        } else if (!folderAvailable_) {
        } else if (fullScanOutstanding_) {
          // The owed listing of the whole folder also covers the scope that changed.
          needsFullScan_ = true;
          fullScan();
        } else {
          // The scope may be gone by now; land() then returns false and adds nothing.
          land(*signal.scope, *window_, false);
          needsFullScan_ = false;
          fullScanOutstanding_ = false;
        }
        break;
      case ArrivalSignal::Kind::windowChanged:
        // Closing an open window asks for one last full scan, to pick up files that no change
        // event brought in. The old window is needed for this test, so it is replaced afterwards.
        if (signal.window->isClosed() && window_ && !window_->isClosed()) {
          needsFullScan_ = true;
          fullScanOutstanding_ = true;
        }
        window_ = *signal.window;
        fullScanCheck();
        break;
    }
  }

  void fullScanCheck() {
    if (needsFullScan_ && folderAvailable_) fullScan();
  }

  void fullScan() {
    // Callers come here having found the folder available; after an absence this line records its
    // return.
    folderAvailable_ = true;
    if (!window_) {
      // The scan stays owed, and the first window to arrive sets it off.
      needsFullScan_ = true;
      return;
    }
    if (land(Scope::subtree(folder_), *window_, true)) {
      needsFullScan_ = false;
      fullScanOutstanding_ = false;
    } else if (!window_->isClosed()) {
      // Retried by the full-scan check of any later signal.
      needsFullScan_ = true;
      fullScanOutstanding_ = true;
    } else {
      // A closed window's files are given up.
      needsFullScan_ = false;
      fullScanOutstanding_ = false;
    }
  }

  // Lists a scope and puts its files to wait. The result tells whether the scope itself could be
  // listed; a failure in a nested listing is not passed up.
  bool land(const Scope& scope, const Window& window, bool isFromFolderScan) {
    Listing listing;
    try {
      listing = list(scope, window);
    } catch (const FolderScanError&) {
      return false;
    }
    settling_.add(listing.files, isFromFolderScan, settleScheduled_);
    for (const URL& directory : listing.directories) {
      // `second` is true at the first meeting. Full scans record folders here too, so a later
      // shallow listing does not list those again. The nested call uses a subtree scope, so the
      // recursion ends after one level.
      bool added = knownDirectories_.insert(directory).second;
      // A folder met for the first time by a shallow listing (one moved in
      // with its contents) is listed whole once.
      if (added && scope.kind == Scope::Kind::directory) land(Scope::subtree(directory), window, isFromFolderScan);
    }
    return true;
  }

  URL folder_;
  std::function<bool()> isAvailable_;
  Clock::Duration settleInterval_;
  std::shared_ptr<Clock> clock_;
  AsyncStream<std::vector<SettledFile>>::Continuation output_;
  std::optional<Task<void>> timer_;

  std::optional<Window> window_;
  bool folderAvailable_ = false;
  // Asks fullScanCheck() to scan at its next chance; true from the start, so the first window
  // leads to a full listing.
  bool needsFullScan_ = true;
  // While set, a folder change leads to a full scan instead of a listing of the changed scope.
  bool fullScanOutstanding_ = true;
  bool settleScheduled_ = false;
  std::set<URL> knownDirectories_;
  SettlingFiles settling_;
};

}  // namespace

AsyncStream<std::vector<SettledFile>> settledFiles(URL folder, AsyncStream<Window> windows, AsyncStream<Scope> changes,
                                                   std::function<bool()> isAvailable,
                                                   AsyncStream<VolumeChange> availabilityChanges,
                                                   Clock::Duration settleInterval, std::shared_ptr<Clock> clock) {
  auto [output, continuation] = AsyncStream<std::vector<SettledFile>>::makeStream();
  Task<void> loop([folder = std::move(folder), windows, changes, isAvailable = std::move(isAvailable),
                   availabilityChanges, settleInterval, clock = std::move(clock), continuation]() mutable {
    {
      // The inner block destroys the loop's state, after run() has waited for its tasks, before
      // the output is finished.
      ArrivalLoop arrivals(std::move(folder), std::move(isAvailable), settleInterval, std::move(clock), continuation);
      arrivals.run(std::move(windows), std::move(changes), std::move(availabilityChanges));
    }
    continuation.finish();
  });
  // When the reader drops the stream, this cancels the task that would otherwise go on watching.
  continuation.onTermination([loop](AsyncStreamTermination) { loop.cancel(); });
  return std::move(output);
}

}  // namespace FolderScanner

}  // namespace pelora
