// A watch of one projects folder and everything inside it: each change of
// the folder, each change of an item inside it and each move inside it is
// logged (category "CatalogSyncer", debug level) and calls `onChange`, on
// the watch's own thread, one at a time. `onChange` must only hand work on.
// Nothing is filtered: a change of a project's own files counts too.
#pragma once

#include <functional>
#include <memory>

#include "RootedPaths/RootedPaths.h"

namespace pelora {

class FolderTreeWatch;

class DirectoryObserver {
 public:
  DirectoryObserver(RootURL url, std::function<void()> onChange);
  // Stops watching, without logging.
  ~DirectoryObserver();
  DirectoryObserver(const DirectoryObserver&) = delete;
  DirectoryObserver& operator=(const DirectoryObserver&) = delete;

  const RootURL& url() const { return url_; }
  // Whether the folder is watched now: false before `start`, after `stop`,
  // when it could not be watched, and once it went away (deleted, or its
  // volume unmounted).
  bool isWatching() const;

  // Starts watching (again) and logs "watch start <path>". A folder that
  // cannot be watched (absent, its volume offline) is logged as an error
  // and stays unwatched.
  void start();
  // Stops watching and logs "watch stop <path>".
  void stop();

 private:
  RootURL url_;
  std::shared_ptr<std::function<void()>> onChange_;
  std::unique_ptr<FolderTreeWatch> watch_;
};

}  // namespace pelora
