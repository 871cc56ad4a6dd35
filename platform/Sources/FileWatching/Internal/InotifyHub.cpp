/*
 * Shares one inotify instance among all subscribers, read by one detached thread. Two maps,
 * watches to subscribers and subscribers to watches, refer to each other under one mutex; adding
 * and removing change them, and the reader looks up in them whom an event goes to. Subscribers are
 * called without that mutex held, so a handler may itself add or remove watches. A batch of events
 * ends with afterBatch for the subscribers it reached. While a subscriber asks for rescans, the
 * reader's wait has a deadline, at which it calls onRescanDue.
 */
#include "FileWatching/Internal/InotifyHub.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Concurrency/Threads.h"
#include "FileWatching/LiveWatching.h"
#include "Logging/Logger.h"

namespace pelora::detail {

namespace {

const Logger& watchingLog() {
  static const Logger logger("FileWatching");
  return logger;
}

// Set at the first ENOSPC and not cleared again: it tells that the limit was met once, not that it
// still holds.
std::atomic<bool> liveWatchingLimited{false};
std::atomic<std::int64_t> rescanMilliseconds{30'000};
// Watches still allowed before ENOSPC; negative: no limit of the tests.
std::atomic<int> watchesAvailableForTesting{-1};

// How long a batch that ends with a moved-from waits for its moved-to.
constexpr int kMovedToWaitMilliseconds = 20;

// The events a subscriber gets whatever its mask.
constexpr std::uint32_t kAlwaysDelivered = IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT;

}  // namespace

struct InotifyHub::Impl {
  int inotify = -1;
  int initError = 0;
  int wake = -1;

  // One subscriber's share of a kernel watch. inotify gives the same descriptor for the same
  // inode, so subscribers on one folder share it, each with its own mask here. The pointer is only
  // a key and is not dereferenced.
  struct Part {
    const InotifySubscriber* subscriber;
    std::uint32_t mask;
  };
  struct Subscription {
    // Weak, so that the hub does not keep a subscriber alive; an expired one is passed over when
    // events are handed out.
    std::weak_ptr<InotifySubscriber> subscriber;
    std::unordered_set<int> watches;
    bool rescanning = false;
  };

  std::mutex mutex;
  std::unordered_map<int, std::vector<Part>> watches;
  std::unordered_map<const InotifySubscriber*, Subscription> subscribers;
  // Whether the reader thread runs; asked for again at the next watch while
  // the system refuses it (the kernel keeps the events meanwhile).
  std::mutex startMutex;
  bool started = false;

  void startReader() {
    std::lock_guard lock(startMutex);
    if (!started) started = startDetachedThread([this] { run(); });
  }

  void noteWatchesUsedUp(const std::string& path) {
    if (liveWatchingLimited.exchange(true)) return;
    watchingLog().error(
        "Live watching is limited: no inotify watch is left for %s (fs.inotify.max_user_watches is used up). "
        "Folders that cannot be watched are rescanned every %lld s.",
        path.c_str(), static_cast<long long>(rescanMilliseconds.load() / 1000));
  }

  void wakeReader() const {
    std::uint64_t one = 1;
    // The eventfd adds up writes until they are read, so several wakes before the next round count
    // as one. A failed write for a full counter loses nothing, as the descriptor is readable then
    // anyway.
    [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
  }

  // The live subscribers an event goes to; the kernel's removal of a watch
  // also ends it here.
  std::vector<std::shared_ptr<InotifySubscriber>> recipients(const inotify_event& event) {
    // Strong references taken under the lock keep the subscribers alive through the calls made
    // after it is released.
    std::vector<std::shared_ptr<InotifySubscriber>> found;
    std::lock_guard lock(mutex);
    // An overflow belongs to no watch (its wd is -1), so it goes to all subscribers.
    if (event.mask & IN_Q_OVERFLOW) {
      for (auto& [key, subscription] : subscribers)
        if (auto subscriber = subscription.subscriber.lock()) found.push_back(std::move(subscriber));
      return found;
    }
    auto watch = watches.find(event.wd);
    // Events still queued for a watch that removeWatch has dropped, its IN_IGNORED among them, end
    // here.
    if (watch == watches.end()) return found;
    for (const Part& part : watch->second) {
      // The kernel watch reports the union of all masks. If one subscriber asked for IN_CREATE and
      // another for IN_MODIFY on the same folder, a modification passes this test only for the
      // second.
      if (!(event.mask & kAlwaysDelivered) && !(event.mask & part.mask & IN_ALL_EVENTS)) continue;
      auto subscription = subscribers.find(part.subscriber);
      if (subscription == subscribers.end()) continue;
      if (auto subscriber = subscription->second.subscriber.lock()) found.push_back(std::move(subscriber));
    }
    if (event.mask & IN_IGNORED) {
      for (const Part& part : watch->second)
        if (auto subscription = subscribers.find(part.subscriber); subscription != subscribers.end())
          subscription->second.watches.erase(event.wd);
      watches.erase(watch);
    }
    return found;
  }

  std::vector<std::shared_ptr<InotifySubscriber>> rescanned() {
    std::vector<std::shared_ptr<InotifySubscriber>> found;
    std::lock_guard lock(mutex);
    for (auto& [key, subscription] : subscribers)
      if (subscription.rescanning)
        if (auto subscriber = subscription.subscriber.lock()) found.push_back(std::move(subscriber));
    return found;
  }

  bool anyRescanning() {
    std::lock_guard lock(mutex);
    return std::any_of(subscribers.begin(), subscribers.end(),
                       [](const auto& entry) { return entry.second.rescanning; });
  }

  template <class F>
  static void call(const std::shared_ptr<InotifySubscriber>& subscriber, F&& body) {
    try {
      body(*subscriber);
    } catch (...) {
      // A subscriber's failure must not end the reading for all others.
    }
  }

  void run() {
    // Named, so that the threads of the watching can be told from others.
    ::pthread_setname_np(::pthread_self(), "pelora-inotify");
    alignas(inotify_event) char buffer[16384];
    pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
    auto nextRescan = std::chrono::steady_clock::now() + std::chrono::milliseconds(rescanMilliseconds.load());
    while (true) {
      int timeout = -1;
      const bool rescanning = anyRescanning();
      if (rescanning) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextRescan - std::chrono::steady_clock::now());
        // An overdue deadline gives 0, so poll returns at once. The upper bound keeps the value
        // within int: 30 days would be 2,592,000,000 ms, so the wait is cut to 24 hours and begun
        // again.
        timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 24 * 3600 * 1000));
      }
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (ready > 0 && fds[1].revents) {
        std::uint64_t count = 0;
        // Reading sets the counter back to zero; otherwise the next poll would return at once,
        // again and again.
        [[maybe_unused]] auto read = ::read(wake, &count, sizeof count);
      }
      const auto now = std::chrono::steady_clock::now();
      const auto interval = std::chrono::milliseconds(rescanMilliseconds.load());
      if (!rescanning) {
        // With no rescans asked for, the deadline moves along, so the round that setRescanning
        // wakes sets the first rescan a full interval ahead.
        nextRescan = now + interval;
      } else if (now >= nextRescan) {
        nextRescan = now + interval;
        for (const auto& subscriber : rescanned()) call(subscriber, [](InotifySubscriber& s) { s.onRescanDue(); });
      } else {
        // An interval shortened since the wait began counts from now.
        nextRescan = std::min(nextRescan, now + interval);
      }
      // Timeouts, interrupted waits and mere wakes stop here. The test of ready comes first
      // because a failed poll may leave revents of an earlier round.
      if (ready <= 0 || !fds[0].revents) continue;
      std::vector<std::shared_ptr<InotifySubscriber>> touched;
      // A rename queues its moved-from and then its moved-to, not both at
      // once, and a read may end between the two (its buffer full, or the
      // second not queued yet): a batch that ends with a moved-from goes on
      // with the next read, waited for a moment, so that subscribers pair
      // the two within one batch.
      for (bool more = true; more;) {
        const ssize_t length = ::read(inotify, buffer, sizeof buffer);
        // The descriptor does not block, so an empty queue gives -1 here instead of holding the
        // thread.
        if (length <= 0) break;
        bool endsWithMovedFrom = false;
        for (char* at = buffer; at < buffer + length;) {
          const auto* event = reinterpret_cast<const inotify_event*>(at);
          // len counts the name with its padding: "a.txt" is padded to 16 bytes, so with the
          // 16-byte header the next event starts 32 bytes on.
          at += sizeof(inotify_event) + event->len;
          endsWithMovedFrom = (event->mask & IN_MOVED_FROM) != 0;
          // Looked up anew for each event, so a watch added or dropped by a handler already counts
          // for the next one.
          for (const auto& subscriber : recipients(*event)) {
            call(subscriber, [&](InotifySubscriber& s) { s.onEvent(*event); });
            if (std::find(touched.begin(), touched.end(), subscriber) == touched.end()) touched.push_back(subscriber);
          }
        }
        pollfd next{inotify, POLLIN, 0};
        more = endsWithMovedFrom && ::poll(&next, 1, kMovedToWaitMilliseconds) > 0;
      }
      for (const auto& subscriber : touched) call(subscriber, [](InotifySubscriber& s) { s.afterBatch(); });
    }
  }
};

InotifyHub::InotifyHub() : impl_(std::make_unique<Impl>()) {
  impl_->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Kept now, because the eventfd call below may overwrite errno.
  if (impl_->inotify < 0) impl_->initError = errno;
  impl_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

InotifyHub& InotifyHub::shared() {
  // Kept to the end of the process: its thread reads until then.
  static InotifyHub* const hub = new InotifyHub();
  return *hub;
}

int InotifyHub::addWatch(const std::shared_ptr<InotifySubscriber>& subscriber, const std::string& path,
                         std::uint32_t mask) {
  Impl& impl = *impl_;
  if (impl.inotify < 0 || impl.wake < 0) {
    errno = impl.initError != 0 ? impl.initError : EMFILE;
    return -1;
  }
  int wd = -1;
  {
    // Held from the kernel call until both maps are filled: the reader may already have an event
    // of the new watch, and waits in recipients instead of finding the descriptor unknown.
    std::lock_guard lock(impl.mutex);
    int available = watchesAvailableForTesting.load();
    if (available == 0) {
      impl.noteWatchesUsedUp(path);
      errno = ENOSPC;
      return -1;
    }
    // Without IN_MASK_ADD, a second subscriber on the same folder would replace the mask of the
    // first in the kernel.
    wd = ::inotify_add_watch(impl.inotify, path.c_str(), mask | IN_MASK_ADD);
    if (wd < 0) {
      // Logging may change errno, which callers read to tell ENOSPC from other failures.
      const int error = errno;
      if (error == ENOSPC) impl.noteWatchesUsedUp(path);
      errno = error;
      return -1;
    }
    if (available > 0) watchesAvailableForTesting.compare_exchange_strong(available, available - 1);
    auto& parts = impl.watches[wd];
    auto part = std::find_if(parts.begin(), parts.end(), [&](const Impl::Part& p) { return p.subscriber == subscriber.get(); });
    if (part == parts.end())
      parts.push_back({subscriber.get(), mask});
    else
      part->mask |= mask;
    auto& subscription = impl.subscribers[subscriber.get()];
    subscription.subscriber = subscriber;
    subscription.watches.insert(wd);
  }
  impl.startReader();
  return wd;
}

void InotifyHub::removeWatch(const InotifySubscriber* subscriber, int wd) {
  Impl& impl = *impl_;
  std::lock_guard lock(impl.mutex);
  if (auto subscription = impl.subscribers.find(subscriber); subscription != impl.subscribers.end())
    subscription->second.watches.erase(wd);
  auto watch = impl.watches.find(wd);
  if (watch == impl.watches.end()) return;
  auto& parts = watch->second;
  parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const Impl::Part& p) { return p.subscriber == subscriber; }),
              parts.end());
  // The kernel watch lasts until its last subscriber leaves: with two on a folder, the first
  // removal only drops a part.
  if (!parts.empty()) return;
  ::inotify_rm_watch(impl.inotify, wd);
  impl.watches.erase(watch);
}

// Takes the subscriber out first, so that later events no longer find it, then releases its
// watches outside the lock, since removeWatch takes the same non-recursive mutex. A call the
// reader has already prepared may still arrive afterwards; subscribers need their own stop flag
// for that.
void InotifyHub::removeSubscriber(const InotifySubscriber* subscriber) {
  Impl& impl = *impl_;
  std::unordered_set<int> owned;
  {
    std::lock_guard lock(impl.mutex);
    auto subscription = impl.subscribers.find(subscriber);
    if (subscription == impl.subscribers.end()) return;
    owned = std::move(subscription->second.watches);
    impl.subscribers.erase(subscription);
  }
  for (int wd : owned) removeWatch(subscriber, wd);
}

void InotifyHub::setRescanning(const std::shared_ptr<InotifySubscriber>& subscriber, bool rescanning) {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    auto found = impl.subscribers.find(subscriber.get());
    if (found == impl.subscribers.end()) {
      if (!rescanning) return;
      // A subscriber whose very first watch failed has no entry yet, but can still be rescanned.
      found = impl.subscribers.emplace(subscriber.get(), Impl::Subscription{}).first;
      found->second.subscriber = subscriber;
    }
    if (found->second.rescanning == rescanning) return;
    found->second.rescanning = rescanning;
  }
  impl.startReader();
  // The reader may be waiting without a timeout, chosen before this request.
  impl.wakeReader();
}

bool InotifyHub::isLiveWatchingLimited() { return liveWatchingLimited.load(); }

void InotifyHub::setRescanInterval(std::chrono::milliseconds interval) {
  rescanMilliseconds = std::max<std::int64_t>(interval.count(), 1);
  if (shared().impl_->wake >= 0) shared().impl_->wakeReader();
}

void InotifyHub::limitWatchesForTesting(std::optional<int> available) {
  // No value lifts the limit (-1); a negative count is raised to 0, so that it means no watches
  // left rather than no limit.
  watchesAvailableForTesting = available ? std::max(*available, 0) : -1;
}

}  // namespace pelora::detail

namespace pelora {

bool isLiveWatchingLimited() { return detail::InotifyHub::isLiveWatchingLimited(); }

std::string_view liveWatchingLimitedText() {
  return "Live watching is limited: this computer allows no more watched folders "
         "(fs.inotify.max_user_watches), so some sources are checked every 30 seconds instead of as they change.";
}

}  // namespace pelora
