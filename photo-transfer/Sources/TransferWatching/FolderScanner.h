// Watches a folder and reports the files that land in it once they have
// stopped changing: change events of the folder tree become scopes to list
// again, a listing finds the regular files whose arrival lies in a window,
// and the arrival loop lists when needed, lets files settle and hands them
// out in batches.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/AsyncStream.h"
#include "FileWatching/FolderTreeWatch.h"
#include "TransferWatching/FolderScanRecords.h"
#include "URL/URL.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {

namespace FolderScanner {

// How long changes are gathered before they are reported together.
inline constexpr Clock::Duration changeLatency = std::chrono::milliseconds(100);

// What the change stream watches a folder tree with. Tests stand in their
// own to report what the kernel would (an overflow of its event queue is a
// change of the folder itself).
class TreeWatch {
 public:
  virtual ~TreeWatch() = default;
  // False once the folder itself is no longer watched (deleted, unmounted).
  virtual bool isWatching() const = 0;
};
using TreeWatchFactory =
    std::function<std::unique_ptr<TreeWatch>(const std::string& folderPath, FolderTreeWatch::Handlers handlers)>;

// The inotify watch of the folder and everything below it; none when the
// folder cannot be watched.
std::unique_ptr<TreeWatch> watchTree(const std::string& folderPath, FolderTreeWatch::Handlers handlers);

// The folders to list again as the tree below `folder` changes, from now on:
// a change of an item is a `directory` scope of the folder holding it (both
// folders for a move); a change of the folder itself, which is how an event
// queue overflow is reported, is a `subtree` scope of it. Scopes are
// gathered for `changeLatency` on `clock` (the registry's continuous clock
// when none is given) and reported together, each once. When the folder's
// volume comes back after it was unmounted, the folder is watched again and
// one `subtree` scope reported. Ends at once when the folder cannot be
// watched, and otherwise when its consumer stops, which stops the watch.
AsyncStream<Scope> changes(const URL& folder, TreeWatchFactory watch = watchTree,
                           std::shared_ptr<Clock> clock = nullptr);

struct Listing {
  // Sorted by path.
  std::vector<LandedFile> files;
  // The folders met, in the order of the walk.
  std::vector<URL> directories;
};

// Lists a scope once: the regular files in it (hidden items, the insides of
// hidden folders, links and staging files left out; packages listed like
// any folder) whose arrival date lies within the window, both bounds
// inclusive, each with its arrival on the clock of `arrivedAfter` (else of
// `arrivedBefore`; offset 0 when unbounded). Under an unbounded window a
// file whose arrival cannot be read lands without one; under any bound it
// never lands. Throws FolderScanError when the folder does not exist, is not
// a folder or cannot be listed. Blocks the calling task.
Listing list(const Scope& scope, const Window& window);
// How a regular file with `arrival` (none when its dates cannot be read)
// lands under `window`: with its arrival when that lies within the bounds,
// without one when the window is unbounded, and not at all otherwise.
std::optional<LandedFile> landedFile(const URL& file, const std::optional<ArrivalTime>& arrival, const Window& window);
// The files of `list`.
std::vector<LandedFile> scan(const Scope& scope, const Window& window);

// The arrival loop of `folder`: lists the whole folder when a window first
// exists and the folder's volume is present (`isAvailable`), after the
// volume comes back, and when an open window closes; lists each changed
// scope under an open window; lets every file it finds settle, checking
// every `settleInterval` on `clock`; and yields, per check that settled
// anything, the settled files in path order. Under a closed window the
// stream ends once everything in the window has settled; otherwise when its
// consumer stops, which cancels the loop. Listings that fail are retried
// (full scans under an open window) or dropped, never reported.
AsyncStream<std::vector<SettledFile>> settledFiles(URL folder, AsyncStream<Window> windows, AsyncStream<Scope> changes,
                                                   std::function<bool()> isAvailable,
                                                   AsyncStream<VolumeChange> availabilityChanges,
                                                   Clock::Duration settleInterval, std::shared_ptr<Clock> clock);

}  // namespace FolderScanner

}  // namespace pelora
