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
// do and ended when there is nothing left.
class Releaser {
 public:
  void ask(bool full) {
    const std::lock_guard lock(mutex_);
    (full ? releaseAsked_ : trimAsked_) = true;
    ++asked_;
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
      if (releaseAsked_ || trimAsked_) {
        const bool full = releaseAsked_;
        releaseAsked_ = trimAsked_ = false;
        const std::uint64_t ticket = asked_;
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
        done_ = std::max(done_, ticket);
        finished_.notify_all();
        continue;
      }
      if (idlePending_.load(std::memory_order_relaxed)) {
        const auto due = Clock::time_point(std::chrono::nanoseconds(lastWork_.load(std::memory_order_relaxed))) +
                         idleDelay_;
        if (Clock::now() >= due) {
          idlePending_.store(false, std::memory_order_relaxed);
          releaseAsked_ = true;
        } else {
          changed_.wait_until(lock, due);
        }
        continue;
      }
      running_ = false;
      return;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_, finished_;
  bool running_ = false;
  bool releaseAsked_ = false, trimAsked_ = false;
  std::uint64_t asked_ = 0, done_ = 0;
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
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    return true;
  }();
  (void)configured;
}

void releaseFreedMemory() {
  PixelMemory::releaseKept();
  engine::releasePooledScratch();
  scalable_allocation_command(TBBMALLOC_CLEAN_ALL_BUFFERS, nullptr);
  trimFreedHeap();
  releasesRun.fetch_add(1, std::memory_order_relaxed);
}

void releaseFreedMemorySoon() { releaser().ask(true); }

void trimFreedHeapSoon() { releaser().ask(false); }

void noteFreedMemoryWork(bool kept) { releaser().noteWork(kept); }

void setIdleReleaseDelay(std::chrono::milliseconds delay) { releaser().setIdleDelay(delay); }

bool waitForFreedMemoryReleases(std::chrono::milliseconds timeout) { return releaser().waitForReleases(timeout); }

FreedMemoryReleaseStatistics freedMemoryReleaseStatistics() {
  return {releasesRun.load(std::memory_order_relaxed), trimsRun.load(std::memory_order_relaxed)};
}

}  // namespace pelora
