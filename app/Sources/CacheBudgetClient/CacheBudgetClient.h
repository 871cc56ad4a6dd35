// How the rest of the application measures and bounds the process's caches:
// the in-memory image caches, the disk proxy cache, the process footprint
// and the decodes in progress; clearing the caches on request; and `run`,
// started once at launch, which keeps the cache limits and the decode
// concurrency in line with the budgets for the life of the process. Every
// operation may be called from any thread or task.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "CacheBudgetClient/CacheBudgetsObserver.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

struct CacheBudgetClient {
  // An operation left out reports "Unimplemented: 'CacheBudgetClient.<name>'"
  // and answers zeros (or nothing); `clearDiskCache` then throws
  // UnimplementedError.

  // Keeps the budgets until the calling task is cancelled, then returns.
  std::function<void()> run = unimplemented<void()>("CacheBudgetClient.run");
  // Never fails: a cache whose usage cannot be read counts as zeros.
  std::function<MemoryCachesUsage()> getMemoryUsage =
      unimplemented<MemoryCachesUsage()>("CacheBudgetClient.getMemoryUsage");
  std::function<DiskCacheUsage()> getDiskUsage = unimplemented<DiskCacheUsage()>("CacheBudgetClient.getDiskUsage");
  // Bytes charged to the process now; 0 when the system does not say.
  std::function<std::int64_t()> getProcessFootprint =
      unimplemented<std::int64_t()>("CacheBudgetClient.getProcessFootprint");
  // The largest footprint sampled by `run`; 0 before its first sample.
  std::function<std::int64_t()> getPeakProcessFootprint =
      unimplemented<std::int64_t()>("CacheBudgetClient.getPeakProcessFootprint");
  std::function<ProcessingUsage()> getProcessingUsage =
      unimplemented<ProcessingUsage()>("CacheBudgetClient.getProcessingUsage");
  std::function<std::int64_t()> physicalMemoryBytes =
      unimplemented<std::int64_t()>("CacheBudgetClient.physicalMemoryBytes");
  // Empties both memory caches; their limits stay.
  std::function<void()> clearMemoryCaches = unimplemented<void()>("CacheBudgetClient.clearMemoryCaches");
  // Removes every proxy file; passes a cleanup error on.
  std::function<void()> clearDiskCache = unimplementedThrowing<void()>("CacheBudgetClient.clearDiskCache");

  static constexpr std::string_view dependencyName = "cacheBudgetClient";
  // One observer over the machine's physical memory, read once, and the
  // services of the dependencies in effect when it is first resolved.
  static CacheBudgetClient liveValue();
  static CacheBudgetClient previewValue() { return liveValue(); }
  // Every operation unimplemented except `physicalMemoryBytes`, which
  // answers 16 GiB without a report, so budgeters built from it in tests
  // behave as on a 16 GiB machine.
  static CacheBudgetClient testValue();

  // The live operations over `observer` (each holds its own copy; the copies
  // share the peak footprint). `physicalMemoryBytes` asks the system.
  static CacheBudgetClient over(const CacheBudgetsObserver& observer);
};

}  // namespace pelora
