#include "CacheBudgetClient/CacheBudgetsObserver.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskGroup.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ProcessMemory.h"
#include "IssueReporting/IssueReporting.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "SharedState/Shared.h"
#include "StaticImageView/Internal/PassiveDisplayImageCache.h"

namespace pelora {
namespace {

std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return a < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

template <class Field>
std::int64_t total(const MemoryCachesUsage& usage, Field field) {
  return saturatingSum(saturatingSum(usage.nativeWorking1k.*field, usage.nativeLarger.*field), usage.display.*field);
}

// The values in force of one preference key: the current one, then each
// change, a repeat delivered once. Ends when the calling task is cancelled.
AsyncStream<std::optional<std::int64_t>> preferenceChanges(std::string_view key) {
  return Shared<std::optional<std::int64_t>>(SharedKey::preference(std::string(key)), std::nullopt).changes();
}

// Applies each value of the key with `apply`, one at a time, until the
// answered task is cancelled; holds no thread between values.
template <class Apply>
Task<void> follow(std::string_view key, Apply apply) {
  return forEachValue(preferenceChanges(key), [apply = std::move(apply)](std::optional<std::int64_t> value) {
    // A value buffered when the task was cancelled is not applied.
    if (isCancelled()) return;
    apply(value);
  });
}

}  // namespace

std::int64_t MemoryCachesUsage::bytesUsed() const { return total(*this, &MemoryCacheUsage::bytesUsed); }
std::int64_t MemoryCachesUsage::bytesLimit() const { return total(*this, &MemoryCacheUsage::bytesLimit); }
std::int64_t MemoryCachesUsage::itemCount() const { return total(*this, &MemoryCacheUsage::itemCount); }

const MemoryCachesUsage& MemoryCachesUsage::zero() {
  static const MemoryCachesUsage value;
  return value;
}

const ProcessingUsage& ProcessingUsage::zero() {
  static const ProcessingUsage value;
  return value;
}

std::int64_t systemPhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  std::int64_t bytes = 0;
  if (__builtin_mul_overflow(std::int64_t{pages}, std::int64_t{pageSize}, &bytes)) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return bytes;
}

std::int64_t systemProcessFootprint() {
  std::ifstream status("/proc/self/status");
  if (!status) return 0;
  std::int64_t kibibytes = 0;
  bool found = false;
  for (std::string line; std::getline(status, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view name(line.data(), colon);
    if (name != "RssAnon" && name != "RssShmem" && name != "VmSwap") continue;
    std::istringstream fields(line.substr(colon + 1));
    std::int64_t value = 0;
    if (!(fields >> value) || value < 0) return 0;
    kibibytes = saturatingSum(kibibytes, value);
    found = true;
  }
  if (!found) return 0;
  std::int64_t bytes = 0;
  if (__builtin_mul_overflow(kibibytes, std::int64_t{1024}, &bytes)) return std::numeric_limits<std::int64_t>::max();
  return bytes;
}

CacheBudgetsObserver::CacheBudgetsObserver(std::int64_t physicalMemoryBytes, FootprintReader readFootprint)
    : memoryBudgeter{physicalMemoryBytes},
      concurrencyBudgeter{physicalMemoryBytes},
      dependencies_(DependencyValues::current()),
      readFootprint_(std::move(readFootprint)),
      peakProcessFootprint_(std::make_shared<LockIsolated<std::int64_t>>(0)) {}

void CacheBudgetsObserver::run() const {
  withDependencies(dependencies_, [this] {
    // The budgets follow their keys without a thread each; the footprint
    // loop runs on the caller's thread, and its end (the caller cancelled)
    // ends them.
    const std::vector<Task<void>> followers = {followMemoryBudget(), followDiskBudget(), followConcurrencyBudget()};
    sampleFootprint();
    for (const auto& follower : followers) follower.cancel();
    for (const auto& follower : followers) follower.wait();
  });
}

Task<void> CacheBudgetsObserver::followMemoryBudget() const {
  return follow(memoryCacheSizeBytesKey, [self = *this](std::optional<std::int64_t> stored) {
    const std::int64_t bytes = self.memoryBudgeter.budget(stored).currentValue;
    const std::int64_t quarter = bytes / 4;
    dependency<PhotoRenderingClient>().setCacheLimits({.working1k = quarter, .larger = bytes - 2 * quarter});
    dependency<PassiveDisplayImageCacheClient>().setCacheLimits({.bytes = quarter});
    // One decoded image may take the whole budget (and 512 megapixels
    // whatever the budget); a file claiming more is refused before it is
    // decoded.
    setImageAllocationBudget(bytes);
  });
}

Task<void> CacheBudgetsObserver::followDiskBudget() const {
  return follow(diskCacheSizeBytesKey, [](std::optional<std::int64_t> stored) {
    // The proxy folder is walked off the caller's threads; the follower
    // waits for the trim before it looks at the next value.
    Task<void>::detached([proxies = dependency<NativeDomainRenderingProxyClient>(), stored] {
      const auto capacity = proxies.getVolumeCapacity();
      // Without a capacity there is no budget; the next change tries again.
      if (!capacity) return;
      const std::int64_t budget = DiskCacheBudgeter{*capacity}.budget(stored).currentValue;
      try {
        proxies.cleanupProxies({.sizeBudget = budget});
      } catch (const CancellationError&) {
      } catch (...) {
        reportIssue(describeError(std::current_exception()));
      }
    }).wait();
  });
}

Task<void> CacheBudgetsObserver::followConcurrencyBudget() const {
  return follow(imageProcessingConcurrencyKey, [self = *this](std::optional<std::int64_t> stored) {
    dependency<DecodeLimiterClient>().setTotal(self.concurrencyBudgeter.budget(stored).currentValue);
  });
}

void CacheBudgetsObserver::sampleFootprint() const {
  const std::shared_ptr<Clock> clock = dependency<ContinuousClockKey>();
  while (!isCancelled()) {
    const std::int64_t sample = readFootprint_();
    peakProcessFootprint_->withValue([sample](std::int64_t& peak) { peak = std::max(peak, sample); });
    try {
      clock->sleep(std::chrono::seconds(1));
    } catch (const CancellationError&) {
    }
  }
}

MemoryCachesUsage CacheBudgetsObserver::memoryUsage() const {
  MemoryCachesUsage usage;
  try {
    const NativeDomainProxyCacheUsage native = dependencies_.get<PhotoRenderingClient>().getCacheUsage();
    usage.nativeWorking1k = {native.working1k.bytesUsed, native.working1k.bytesLimit, native.working1k.itemCount};
    usage.nativeLarger = {native.larger.bytesUsed, native.larger.bytesLimit, native.larger.itemCount};
  } catch (...) {
    // Both tiers count as empty; the display cache is still measured.
  }
  try {
    const PassiveDisplayImageCacheUsage display = dependencies_.get<PassiveDisplayImageCacheClient>().getCacheUsage();
    usage.display = {display.bytesUsed, display.bytesLimit, display.itemCount};
  } catch (...) {
  }
  return usage;
}

DiskCacheUsage CacheBudgetsObserver::diskUsage() const {
  const auto proxies = dependencies_.get<NativeDomainRenderingProxyClient>();
  const ProxyCacheUsage usage = Task<ProxyCacheUsage>::detached([proxies] { return proxies.getCacheUsage(); }).value();
  return {.bytesUsed = usage.bytesUsed, .fileCount = usage.fileCount, .volumeCapacityBytes = usage.volumeCapacityBytes};
}

std::int64_t CacheBudgetsObserver::peakProcessFootprint() const { return peakProcessFootprint_->value(); }

ProcessingUsage CacheBudgetsObserver::processingUsage() const {
  const DecodeLimiterUsage usage = dependencies_.get<DecodeLimiterClient>().getUsage();
  return {.inFlight = usage.inFlight, .waiting = usage.waiting};
}

void CacheBudgetsObserver::clearMemoryCaches() const {
  dependencies_.get<PhotoRenderingClient>().clearCache();
  dependencies_.get<PassiveDisplayImageCacheClient>().clearCache();
  // What the caches held would otherwise stay with the allocator. Given
  // back on the releaser's thread: the caller may be the one that answers
  // the photographer.
  releaseFreedMemorySoon();
}

void CacheBudgetsObserver::clearDiskCache() const {
  const auto proxies = dependencies_.get<NativeDomainRenderingProxyClient>();
  Task<void>::detached([proxies] { proxies.cleanupProxies({.sizeBudget = 0}); }).value();
}

}  // namespace pelora
