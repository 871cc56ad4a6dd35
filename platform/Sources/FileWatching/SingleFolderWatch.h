// One folder watched for being moved or deleted, as file presenters follow
// a folder. inotify watches the folder itself and an O_PATH descriptor held
// on it follows it wherever it goes, so after a move its new location is
// the descriptor's current path. Linux reports a deletion once it has
// happened (seen in the watched parent: the folder then has no links); an
// unmount is no deletion (volume changes handle it); a queue
// overflow re-reads the location and reports a move if it changed.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pelora {

class SingleFolderWatch {
 public:
  // Either may be left empty: that event is then not followed.
  struct Handlers {
    // The folder's new absolute path.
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
