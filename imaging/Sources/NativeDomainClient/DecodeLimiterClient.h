// The dependency through which the process's decode limiter is reached.
// The live value owns one limiter for the whole process (every reader gets
// the same one); preview and test values each own a working limiter of their
// own, so previews and tests are throttled like live work.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"
#include "NativeDomainClient/DecodeLimiter.h"

namespace pelora {

struct DecodeLimiterClient {
  std::function<void(NativeDomainAccessPriority, const UUID&)> acquire;
  std::function<void(const UUID&)> release;
  std::function<bool(const UUID&)> promote;
  std::function<void(std::int64_t)> setTotal;
  std::function<DecodeLimiterUsage()> getUsage;
  std::function<AsyncStream<std::int64_t>()> observeTotal;

  static constexpr std::string_view dependencyName = "DecodeLimiterClient";
  static DecodeLimiterClient liveValue();
  static DecodeLimiterClient previewValue();
  static DecodeLimiterClient testValue();
  // Every endpoint reports "Unimplemented: 'DecodeLimiterClient.<name>'";
  // `acquire` then throws, `promote` answers false, `getUsage` zeros and
  // `observeTotal` a stream that has ended.
  static DecodeLimiterClient unimplementedValue();

  // A client whose endpoints forward to `limiter`.
  static DecodeLimiterClient forwardingTo(std::shared_ptr<DecodeLimiter> limiter);
};

// The decode cache of one unit of work. `withAsyncTaskLocalCache` runs the
// operation once with a fresh decode cache in effect for it and the tasks it
// starts, and hands back what it returned (or throws what it threw). The
// preview and test values run the operation directly, with no cache.
struct NativeDomainTaskLocalCacheClient {
  using Operation = std::function<std::shared_ptr<void>()>;
  std::function<std::shared_ptr<void>(const Operation&)> withAsyncTaskLocalCache;

  static constexpr std::string_view dependencyName = "NativeDomainTaskLocalCacheClient";
  static NativeDomainTaskLocalCacheClient previewValue();
  static NativeDomainTaskLocalCacheClient testValue();
  // Reports "Unimplemented: 'NativeDomainTaskLocalCacheClient.withAsyncTaskLocalCache'"
  // and throws without running the operation.
  static NativeDomainTaskLocalCacheClient unimplementedValue();
};

}  // namespace pelora
