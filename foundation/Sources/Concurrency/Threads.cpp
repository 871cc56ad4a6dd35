#include "Concurrency/Threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "Concurrency/KeptThreads.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

// Starts still to be refused by a test; negative: none.
std::atomic<int> refusalsLeft{-1};
std::atomic<int> refusalsMade{0};
std::mutex refusalsMutex;
std::condition_variable refusalMade;
// Whether the last start was refused: a refusal is reported once a stretch.
std::atomic<bool> refusing{false};

// Who is told when threads start again after a refusal. The mutex is held
// while they are told, so that an observation that ends waits for a call in
// progress.
struct Resumption {
  std::mutex mutex;
  std::uint64_t nextId = 0;
  std::map<std::uint64_t, std::function<void()>> observers;
};

// Never destroyed: a thread may start while the process ends.
Resumption& resumption() {
  static auto* instance = new Resumption;
  return *instance;
}

void tellResumed() {
  Resumption& r = resumption();
  const std::lock_guard lock(r.mutex);
  for (const auto& [id, resumed] : r.observers) resumed();
}

void noteRefusal(const std::system_error& error) {
  if (refusing.exchange(true)) return;
  reportIssue(std::string("The system refused to start another thread (") + error.what() +
              "); the work waits for a thread or runs where it was asked for");
}

}  // namespace

namespace detail {

bool tryStartingThread(const std::function<void()>& start) {
  try {
    for (int left = refusalsLeft.load(); left > 0;) {
      if (refusalsLeft.compare_exchange_weak(left, left - 1)) {
        {
          std::lock_guard lock(refusalsMutex);
          refusalsMade.fetch_add(1);
        }
        refusalMade.notify_all();
        throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by a test");
      }
    }
    start();
  } catch (const std::system_error& error) {
    noteRefusal(error);
    return false;
  }
  if (refusing.load(std::memory_order_relaxed) && refusing.exchange(false)) tellResumed();
  return true;
}

namespace {

// Runs `body` on one of `threads` and waits until it has run; false when no
// thread could take it.
bool runAndWait(KeptThreads& threads, const std::function<void()>& body) {
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  const auto done = std::make_shared<Done>();
  // The caller goes on once the thread is ready for its next piece, so that
  // a piece asked for right after finds it idle instead of starting another.
  if (!threads.run([&body] { body(); },
                   [done] {
                     {
                       const std::lock_guard lock(done->mutex);
                       done->done = true;
                     }
                     done->changed.notify_all();
                   }))
    return false;
  std::unique_lock lock(done->mutex);
  done->changed.wait(lock, [&] { return done->done; });
  return true;
}

// Never destroyed: work may be handed over while the process ends. Without
// a bound: a piece may wait for another it hands over.
KeptThreads& keptThreads() {
  static auto* const threads = new KeptThreads(KeptThreads::Options{});
  return *threads;
}

KeptThreads& keptBackgroundThreads() {
  static auto* const threads = new KeptThreads(KeptThreads::Options{.background = true});
  return *threads;
}

}  // namespace

bool runOnJoinedThread(const std::function<void()>& body) {
  // A thread started by the caller would have its priority: a lowered
  // caller's work goes to the threads kept at background priority.
  return runAndWait(threadPriorityIsLowered() ? keptBackgroundThreads() : keptThreads(), body);
}

bool runOnBackgroundThread(const std::function<void()>& body) {
  return runAndWait(keptBackgroundThreads(), body);
}

}  // namespace detail

void endThreadsOfTheirOwn() {
  detail::keptThreads().endThreads();
  detail::keptBackgroundThreads().endThreads();
}

ObservationToken observeThreadStartsAfterRefusal(std::function<void()> resumed) {
  Resumption& r = resumption();
  std::uint64_t id = 0;
  {
    const std::lock_guard lock(r.mutex);
    id = r.nextId++;
    r.observers.emplace(id, std::move(resumed));
  }
  return ObservationToken([id] {
    Resumption& r = resumption();
    const std::lock_guard lock(r.mutex);
    r.observers.erase(id);
  });
}

int usableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

bool lowerThreadPriority() {
  const auto thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, thread);
  if (errno != 0) return false;
  if (current >= kBackgroundThreadNiceness) return true;
  return ::setpriority(PRIO_PROCESS, thread, kBackgroundThreadNiceness) == 0;
}

bool threadPriorityIsLowered() {
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  if (errno != 0) return false;
  // The process's id names its main thread.
  const int main = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  if (errno != 0) return false;
  return own > main;
}

RefusedThreadStarts::RefusedThreadStarts(int count) {
  // The refusals made here are a stretch of their own, reported once
  // whether or not a thread started since an earlier stretch ended.
  refusing.store(false);
  refusalsMade.store(0);
  refusalsLeft.store(count);
}

RefusedThreadStarts::~RefusedThreadStarts() { refusalsLeft.store(-1); }

int RefusedThreadStarts::refused() const { return refusalsMade.load(); }

bool RefusedThreadStarts::waitUntilRefused(int count, std::chrono::milliseconds guard) const {
  std::unique_lock lock(refusalsMutex);
  return refusalMade.wait_for(lock, guard, [&] { return refusalsMade.load() >= count; });
}

}  // namespace pelora
