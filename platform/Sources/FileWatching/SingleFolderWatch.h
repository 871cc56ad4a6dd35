// One folder watched for being moved or deleted, as file presenters follow
// a folder. Nothing on the folder's volume is held open between events, so
// that a watch never keeps its volume from being unmounted: inotify watches
// the folder and its parent, and the folder is known by its identity
// (device, inode number, birth time where the file system keeps one) and the
// path it was last seen at.
//
// Moves: a rename within its parent is seen from the parent's moved-from
// and moved-to pair. A folder moved elsewhere, or whose parent moved, is
// looked for: under its own name in the folders of its parent, grandparent
// and great-grandparent (moved into a sibling folder, or up), then by the
// bounded search bookmarks make, outward from where it was and through the
// volume's Trash folders. One that is not found (moved far away or into a
// hidden folder, or too deep for the search) is reported as deleted: it is
// gone from where it was and nothing tells where it went. A move of a
// folder above its parent is not seen as it happens; the folder's own next
// move is then looked for from its former place.
//
// Deletion is reported once it has happened (the folder's own deletion, or
// its removal seen in the parent); a move to another volume is a copy and
// a deletion. An unmount is no deletion (volume changes handle it) and ends
// the watch. A queue overflow, and the periodic rescan of a folder that got
// no inotify watch, look at the last path and look for the folder when it is
// no longer there. Nothing is reported after a deletion.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pelora {

class SingleFolderWatch {
 public:
  // Either may be left empty: that event is then not followed.
  struct Handlers {
    // The folder's new absolute path (with links resolved).
    std::function<void(const std::string&)> onMove;
    std::function<void()> onDeleted;
  };
  // Runs a job later, in order (a serial executor).
  using Deliver = std::function<void(std::function<void()>)>;

  // Starts watching the folder at `path`; events reach the handlers through
  // `deliver`, in the order they happened. Throws std::system_error when the
  // folder cannot be watched.
  SingleFolderWatch(const std::string& path, Deliver deliver, Handlers handlers);
  // Stops: no handler runs once the destructor has returned, also not for
  // events already handed to `deliver`.
  ~SingleFolderWatch();
  SingleFolderWatch(const SingleFolderWatch&) = delete;
  SingleFolderWatch& operator=(const SingleFolderWatch&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelora
