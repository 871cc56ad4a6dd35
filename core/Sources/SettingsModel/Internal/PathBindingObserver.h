// Watches one bound folder while its binding is open on this machine and
// hands its moves and its deletion to the owner; it decides nothing itself.
// A bound file (a Lightroom Classic catalog) is followed through the folder
// holding it: that folder's moves and deletion, and the file's own renames
// and removal inside it. Events arrive on the observer's own serial
// executor, one at a time.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "Coding/UUID.h"
#include "Concurrency/Executor.h"
#include "URL/URL.h"

namespace pelora {

class FolderTreeWatch;
class SingleFolderWatch;

class PathBindingObserver {
 public:
  // Inactive until `start`.
  PathBindingObserver(URL url, std::function<void(const URL&)> onMove, std::function<void()> onDeleted);
  // Stops watching, whether or not `stop` ran.
  ~PathBindingObserver();
  PathBindingObserver(const PathBindingObserver&) = delete;
  PathBindingObserver& operator=(const PathBindingObserver&) = delete;

  // Starts watching the folder (or file) at its current location. A second
  // start while watching is reported as a runtime issue and changes nothing;
  // a location that cannot be watched is logged and left unwatched.
  void start();
  void stop();

  // The folder's current location: the construction URL, then the newest
  // location a move reported. Any thread.
  URL presentedItemURL() const;
  const std::shared_ptr<SerialExecutor>& presentedItemOperationQueue() const { return queue_; }

 private:
  void didMove(const URL& newURL);
  void willDelete();
  // Watches of the folder holding the bound file `path`.
  void watchFile(const std::string& path);

  UUID id_;
  mutable std::mutex trackedMutex_;  // held only to read or replace
  URL trackedURL_;
  std::function<void(const URL&)> onMove_;
  std::function<void()> onDeleted_;
  std::shared_ptr<SerialExecutor> queue_;
  std::mutex watchMutex_;
  std::unique_ptr<SingleFolderWatch> watch_;
  // For a bound file: its folder's own items, whether it was seen gone, and
  // what lets the file's queued events run only while the watch is on.
  struct FileGate;
  std::unique_ptr<FolderTreeWatch> contents_;
  bool fileGone_ = false;
  std::shared_ptr<FileGate> gate_;
  void closeGate();
};

}  // namespace pelora
