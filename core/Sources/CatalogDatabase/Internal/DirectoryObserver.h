// A watch of one projects folder and everything inside it: each change of
// the folder, each change of an item inside it and each move inside it is
// logged (category "CatalogSyncer", debug level) and calls `onChange`, on
// the watch's own thread, one at a time, with the changed item's path for a
// change of an item (none for the folder itself and for moves). `onChange`
// must only hand work on. Nothing is filtered here: the receiver decides
// what a change of a project's own files means.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "RootedPaths/RootedPaths.h"

namespace pelora {

class FolderTreeWatch;

class DirectoryObserver {
 public:
  using OnChange = std::function<void(const std::optional<std::string>& item)>;
  DirectoryObserver(RootURL url, OnChange onChange);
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
  std::shared_ptr<OnChange> onChange_;
  std::unique_ptr<FolderTreeWatch> watch_;
};

}  // namespace pelora
