// The one inotify instance of the process and the one thread that reads it.
// Every watch of the application adds its kernel watches here and gets the
// events of those watches back, dispatched by watch descriptor: a user has
// only a few instances (Debian's fs.inotify.max_user_instances is 128) and
// other programs need them too, so none is spent per folder.
//
// The kernel keeps one watch per inode and instance, so two subscribers of
// the same folder share its descriptor: the kernel mask is the union of
// theirs (it only grows while the watch lives), each subscriber sees only
// the events its own mask asks for, and the kernel watch is removed with its
// last subscriber. A queue overflow reaches every subscriber; the removal of
// a watch by the kernel (IN_IGNORED) every subscriber of that watch.
//
// When the user's watches run out (ENOSPC on fs.inotify.max_user_watches)
// this is logged once per process, `isLiveWatchingLimited` turns true, and a
// subscriber that asks for it is called every `rescanInterval` so that it
// can look at its folders itself.
//
// The reader thread is named "pelora-inotify". Subscribers are called on it, one event at a time and never
// with the hub's lock held: they may add and remove watches from there.
#pragma once

#include <sys/inotify.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pelora::detail {

class InotifySubscriber {
 public:
  virtual ~InotifySubscriber() = default;
  // An event of one of this subscriber's watches, or an overflow (wd -1).
  virtual void onEvent(const inotify_event& event) = 0;
  // After the events of one read of which some reached this subscriber.
  virtual void afterBatch() {}
  // Every rescan interval while this subscriber asks for rescans.
  virtual void onRescanDue() {}
};

class InotifyHub {
 public:
  // The process's hub, made on first use and kept to the end.
  static InotifyHub& shared();

  // Watches `path` for `subscriber` with `mask` (add flags such as
  // IN_ONLYDIR and IN_DONT_FOLLOW included) and answers the watch
  // descriptor, or -1 with errno set. Starts the reader thread on first use.
  int addWatch(const std::shared_ptr<InotifySubscriber>& subscriber, const std::string& path, std::uint32_t mask);
  // Ends the subscriber's part in the watch `wd`.
  void removeWatch(const InotifySubscriber* subscriber, int wd);
  // Ends every part the subscriber has, and its rescans.
  void removeSubscriber(const InotifySubscriber* subscriber);
  // Whether `subscriber` is called every rescan interval.
  void setRescanning(const std::shared_ptr<InotifySubscriber>& subscriber, bool rescanning);

  // True once some watch could not be added because the user's watches ran
  // out: live watching is then limited and some folders are rescanned.
  static bool isLiveWatchingLimited();

  // The pause between two rescans (30 s); tests shorten it.
  static void setRescanInterval(std::chrono::milliseconds interval);
  // Makes every watch added after it fail with ENOSPC once `available` more
  // have been added (none: no such limit); for tests of the fallback.
  static void limitWatchesForTesting(std::optional<int> available);

  InotifyHub(const InotifyHub&) = delete;
  InotifyHub& operator=(const InotifyHub&) = delete;

 private:
  InotifyHub();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelora::detail
