#include "ImageEngine/ProcessMemory.h"

#include <tbb/scalable_allocator.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Concurrency/ReleasableMemory.h"
#include "Concurrency/Threads.h"
#include "ImageEngine/PixelMemory.h"
#include "ImageEngine/TileBuffer.h"

namespace pelora {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::atomic<unsigned long long> releasesRun{0}, trimsRun{0};

void trimFreedHeap() {
  // One at a time, whoever asks.
  static std::mutex* const trimming = new std::mutex;
  const std::lock_guard lock(*trimming);
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
  trimsRun.fetch_add(1, std::memory_order_relaxed);
}

// The one thread that gives memory back, started when there is something to
// do and ended when there is nothing left. Requests are numbered; a request
// is done once a release or trim it asked for has run after it was made.
class Releaser {
 public:
  void ask(bool full) {
    const std::lock_guard lock(mutex_);
    const std::uint64_t ticket = ++asked_;
    if (full) {
      if (firstPendingRelease_ == 0) {
        firstPendingRelease_ = ticket;
        releaseAskedAt_ = nowNanoseconds();
      }
    } else if (firstPendingTrim_ == 0) {
      firstPendingTrim_ = ticket;
    }
    wake();
  }

  void noteWork(bool kept) {
    lastWork_.store(nowNanoseconds(), std::memory_order_relaxed);
    if (!kept || idlePending_.load(std::memory_order_relaxed)) return;
    const std::lock_guard lock(mutex_);
    if (idlePending_.load(std::memory_order_relaxed)) return;
    idlePending_.store(true, std::memory_order_relaxed);
    wake();
  }

  void setIdleDelay(std::chrono::milliseconds delay) {
    const std::lock_guard lock(mutex_);
    idleDelay_ = std::max(delay, std::chrono::milliseconds(0));
    if (running_) changed_.notify_all();
  }

  bool waitForReleases(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = asked_;
    if (done_ < ticket && !running_) wake();
    return finished_.wait_for(lock, timeout, [&] { return done_ >= ticket; });
  }

 private:
  // What a release asked for waits for: the pools quiet for this long after
  // the request, so that what the work that asked frees in its last moments
  // (its final encodes and writes) goes back with it.
  static constexpr std::chrono::milliseconds kSettling{5000};

  static Clock::time_point at(std::int64_t nanoseconds) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
  }

  // Under `mutex_`. A refused thread leaves the work asked for: the next
  // request tries again.
  void wake() {
    if (running_) {
      changed_.notify_all();
      return;
    }
    running_ = startDetachedThread([this] { loop(); });
  }

  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto now = Clock::now();
      const auto releaseDue =
          at(std::max(releaseAskedAt_, lastWork_.load(std::memory_order_relaxed))) + kSettling;
      const bool releaseNow = firstPendingRelease_ != 0 && now >= releaseDue;
      const auto idleDue = at(lastWork_.load(std::memory_order_relaxed)) + idleDelay_;
      const bool idleNow = idlePending_.load(std::memory_order_relaxed) && now >= idleDue;
      if (firstPendingTrim_ != 0 || releaseNow || idleNow) {
        const bool full = releaseNow || idleNow;
        const std::uint64_t pickedUp = asked_;
        firstPendingTrim_ = 0;
        if (releaseNow) firstPendingRelease_ = 0;
        if (idleNow) idlePending_.store(false, std::memory_order_relaxed);
        const std::int64_t began = nowNanoseconds();
        lock.unlock();
        if (full) {
          releaseFreedMemory();
        } else {
          trimFreedHeap();
        }
        lock.lock();
        // A full release leaves nothing for the idle one unless work came
        // after it began.
        if (full && lastWork_.load(std::memory_order_relaxed) < began)
          idlePending_.store(false, std::memory_order_relaxed);
        std::uint64_t firstPending = std::min(firstPendingTrim_ ? firstPendingTrim_ : UINT64_MAX,
                                              firstPendingRelease_ ? firstPendingRelease_ : UINT64_MAX);
        done_ = std::max(done_, firstPending == UINT64_MAX ? pickedUp : firstPending - 1);
        finished_.notify_all();
        continue;
      }
      if (firstPendingRelease_ != 0 || idlePending_.load(std::memory_order_relaxed)) {
        auto until = Clock::time_point::max();
        if (firstPendingRelease_ != 0) until = std::min(until, releaseDue);
        if (idlePending_.load(std::memory_order_relaxed)) until = std::min(until, idleDue);
        changed_.wait_until(lock, until);
        continue;
      }
      running_ = false;
      return;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_, finished_;
  bool running_ = false;
  std::uint64_t asked_ = 0, done_ = 0;
  std::uint64_t firstPendingTrim_ = 0, firstPendingRelease_ = 0;  // 0: none pending
  std::int64_t releaseAskedAt_ = 0;
  std::chrono::milliseconds idleDelay_{30'000};
  std::atomic<bool> idlePending_{false};
  std::atomic<std::int64_t> lastWork_{0};
};

// Never destroyed: its thread may still run while the process ends.
Releaser& releaser() {
  static auto* instance = new Releaser;
  return *instance;
}

}  // namespace

void configureProcessAllocator() {
  static const bool configured = [] {
#if defined(__GLIBC__)
    const int arenas = std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 2, 8);
    ::mallopt(M_ARENA_MAX, arenas);
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(PixelMemory::pooledMinimum));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(PixelMemory::pooledMinimum));
#endif
    return true;
  }();
  (void)configured;
}

void releaseFreedMemory() {
  // First, so that what the holders let go of goes back with the rest.
  releaseReleasableMemory();
  PixelMemory::releaseKept();
  engine::releasePooledScratch();
  scalable_allocation_command(TBBMALLOC_CLEAN_ALL_BUFFERS, nullptr);
  trimFreedHeap();
  releasesRun.fetch_add(1, std::memory_order_relaxed);
}

void releaseFreedMemorySoon() { releaser().ask(true); }

void releaseKeptRenderScratch() { engine::releasePooledScratch(); }

void trimFreedHeapSoon() { releaser().ask(false); }

void noteFreedMemoryWork(bool kept) { releaser().noteWork(kept); }

void setIdleReleaseDelay(std::chrono::milliseconds delay) { releaser().setIdleDelay(delay); }

bool waitForFreedMemoryReleases(std::chrono::milliseconds timeout) { return releaser().waitForReleases(timeout); }

FreedMemoryReleaseStatistics freedMemoryReleaseStatistics() {
  return {releasesRun.load(std::memory_order_relaxed), trimsRun.load(std::memory_order_relaxed)};
}

}  // namespace pelora
