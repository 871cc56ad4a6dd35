// What both watches share: an inotify instance, an eventfd that wakes its
// reader thread to stop, the loop that thread runs, and how it is stopped.
#pragma once

#include <sys/inotify.h>

#include <functional>
#include <thread>

namespace pelora::detail {

class InotifyReader {
 public:
  // Throws std::system_error when either descriptor cannot be made.
  InotifyReader();
  // Closes both descriptors; the reader loop must have ended.
  ~InotifyReader();
  InotifyReader(const InotifyReader&) = delete;
  InotifyReader& operator=(const InotifyReader&) = delete;

  int descriptor() const { return inotify_; }

  // Reads events until woken, or until `onEvent` or `afterBatch` returns
  // false. A batch is what one read returned: `onEvent` sees its events in
  // order, then `afterBatch` runs (not when `onEvent` ended the loop).
  void readEvents(const std::function<bool(const inotify_event&)>& onEvent,
                  const std::function<bool()>& afterBatch) const;

  // Makes `readEvents` return.
  void wake() const;

 private:
  int inotify_ = -1;
  int wake_ = -1;
};

// Wakes the reader and waits for its thread to end. Called on that thread
// (from a handler), lets it go instead: it ends by itself once the handler
// returns, and keeps what it reads alive until then.
void stopReader(const InotifyReader& reader, std::thread& thread);

}  // namespace pelora::detail
