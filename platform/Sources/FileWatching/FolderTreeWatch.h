// A folder and everything below it watched for changes, as file presenters
// report them for a folder: changes of the folder itself, changes of any
// item inside it (created, written, deleted, attributes), and moves of an
// item from one place inside it to another. inotify watches every
// subfolder; folders created or moved in later are watched as they appear.
// A moved-from and moved-to pair (same cookie) is one move; an item moved
// out of the tree or into it is a change. A queue overflow, after which
// events were lost, is one change of the folder itself. A move or deletion
// of the watched folder itself is not reported.
//
// Handlers run on the watch's own thread, one at a time, in the order of
// the events; they should hand work on and return.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pelora {

class FolderTreeWatch {
 public:
  struct Handlers {
    std::function<void()> onFolderChanged;
    // The item's absolute path.
    std::function<void(const std::string&)> onItemChanged;
    // The old and the new absolute path.
    std::function<void(const std::string&, const std::string&)> onItemMoved;
  };

  // How deep the watch reaches: the whole tree, or the folder's own items
  // only (changes inside its subfolders are then not reported).
  enum class Depth { subtree, contents };

  // Starts watching the folder at `path` and (for `subtree`) its
  // subfolders. Throws std::system_error when the folder itself cannot be
  // watched; subfolders that cannot be watched are left out.
  FolderTreeWatch(const std::string& path, Handlers handlers, Depth depth = Depth::subtree);
  // Stops: no handler runs once the destructor has returned. May be called
  // from a handler.
  ~FolderTreeWatch();
  FolderTreeWatch(const FolderTreeWatch&) = delete;

  // False once the folder itself is no longer watched (deleted, or its
  // volume unmounted); nothing more is reported then.
  bool isWatching() const;

  FolderTreeWatch& operator=(const FolderTreeWatch&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelora
