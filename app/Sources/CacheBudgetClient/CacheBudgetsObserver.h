// The observer that keeps the cache budgets in force for the life of the
// process, and the measurements the cache-budget client answers from it.
//
// It bounds four services, reached through the dependencies in effect where
// the observer is made: the render service's two in-memory proxy tiers, the
// passive display-image cache, the disk proxy cache and the decode limiter.
// A memory budget B goes B ÷ 4 to the working tier, B − 2 × (B ÷ 4) to the
// larger tier and B ÷ 4 to the display-image cache. The render service keeps
// the interactive display's grain textures within the larger tier's share
// and counts them in its usage, so the budget bounds them too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CacheBudgetClient/CacheBudgets.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

// One in-memory cache.
struct MemoryCacheUsage {
  std::int64_t bytesUsed = 0;
  std::int64_t bytesLimit = 0;
  std::int64_t itemCount = 0;
  bool operator==(const MemoryCacheUsage&) const = default;
};

// The render service's two proxy tiers and the passive display-image cache.
struct MemoryCachesUsage {
  MemoryCacheUsage nativeWorking1k;
  MemoryCacheUsage nativeLarger;
  MemoryCacheUsage display;

  // Sums over the three caches, held at the ends of int64 rather than
  // wrapping (real caches never come near them).
  std::int64_t bytesUsed() const;
  std::int64_t bytesLimit() const;
  std::int64_t itemCount() const;

  static const MemoryCachesUsage& zero();
  bool operator==(const MemoryCachesUsage&) const = default;
};

struct DiskCacheUsage {
  std::int64_t bytesUsed = 0;  // bytes of proxy files on disk
  std::int64_t fileCount = 0;
  std::optional<std::int64_t> volumeCapacityBytes;  // absent when it cannot be read
  bool operator==(const DiskCacheUsage&) const = default;
};

struct ProcessingUsage {
  std::int64_t inFlight = 0;  // decodes running
  std::int64_t waiting = 0;   // decodes waiting for a slot
  static const ProcessingUsage& zero();
  bool operator==(const ProcessingUsage&) const = default;
};

// The installed memory of the machine in bytes (pages × page size); 0 when
// the system does not say.
std::int64_t systemPhysicalMemoryBytes();

// The bytes of physical memory charged to this process: its anonymous and
// shared-memory resident pages plus what of them is swapped out (RssAnon +
// RssShmem + VmSwap). Clean file pages, which the kernel drops at will, are
// left out. 0 when the kernel's account cannot be read.
std::int64_t systemProcessFootprint();

class CacheBudgetsObserver {
 public:
  using FootprintReader = std::function<std::int64_t()>;

  // Both budgeters follow `physicalMemoryBytes`. The services and the clock
  // are those of the dependencies in effect here. `readFootprint` is how the
  // process footprint is sampled (the system's account unless a test gives
  // its own).
  explicit CacheBudgetsObserver(std::int64_t physicalMemoryBytes, FootprintReader readFootprint = systemProcessFootprint);

  MemoryCacheBudgeter memoryBudgeter;
  ConcurrencyBudgeter concurrencyBudgeter;

  // Four loops until the calling task is cancelled, each strictly
  // sequential: the memory, disk and concurrency loops apply the value in
  // force of their preference key when they start and on each later change
  // (a repeated value is applied once); the footprint loop samples the
  // footprint once a second on the clock and keeps the peak. Returns when
  // all four have ended. Only the footprint loop holds a thread (the
  // caller's): the others take one only while they apply a value.
  void run() const;

  // The render service's tiers (zeros when their usage cannot be read) and
  // the display-image cache's (the same).
  MemoryCachesUsage memoryUsage() const;
  // The disk proxy cache's usage, measured on a detached task.
  DiskCacheUsage diskUsage() const;
  std::int64_t processFootprint() const { return readFootprint_(); }
  // The largest footprint sampled by a running observer; 0 before the first
  // sample. Every copy of an observer shares it.
  std::int64_t peakProcessFootprint() const;
  ProcessingUsage processingUsage() const;
  // Empties both memory caches and gives the memory freed back to the
  // system; their limits stay.
  void clearMemoryCaches() const;
  // Removes every proxy file, on a detached task; passes a cleanup error on.
  void clearDiskCache() const;

 private:
  // The followers of the keys, started; each ends when cancelled.
  Task<void> followMemoryBudget() const;
  Task<void> followDiskBudget() const;
  Task<void> followConcurrencyBudget() const;
  void sampleFootprint() const;

  DependencyValues dependencies_;
  FootprintReader readFootprint_;
  std::shared_ptr<LockIsolated<std::int64_t>> peakProcessFootprint_;
};

}  // namespace pelora
