/*
 * Builds the function tables through which callers reach a limiter and the decode cache wrapper.
 * The live, preview and test limiter clients use one forwarding builder, each around a new
 * limiter, while the unimplemented ones report the endpoint that was called.
 */
#include "NativeDomainClient/DecodeLimiterClient.h"

#include "Dependencies/Dependencies.h"

namespace pelora {

// Each endpoint holds its own shared pointer, so the limiter lives as long as any copied endpoint
// does.
DecodeLimiterClient DecodeLimiterClient::forwardingTo(std::shared_ptr<DecodeLimiter> limiter) {
  return {
      .acquire = [limiter](NativeDomainAccessPriority priority, const UUID& id) { limiter->acquire(priority, id); },
      .release = [limiter](const UUID& id) { limiter->release(id); },
      .promote = [limiter](const UUID& id) { return limiter->promote(id); },
      .setTotal = [limiter](std::int64_t total) { limiter->setTotal(total); },
      .getUsage = [limiter] { return limiter->usage(); },
      .observeTotal = [limiter] { return limiter->observeTotal(); },
  };
}

// Every call creates a separate limiter with its own counts, so callers share slots only when they
// share the returned client.
DecodeLimiterClient DecodeLimiterClient::liveValue() { return forwardingTo(std::make_shared<DecodeLimiter>()); }
DecodeLimiterClient DecodeLimiterClient::previewValue() { return forwardingTo(std::make_shared<DecodeLimiter>()); }
DecodeLimiterClient DecodeLimiterClient::testValue() { return forwardingTo(std::make_shared<DecodeLimiter>()); }

DecodeLimiterClient DecodeLimiterClient::unimplementedValue() {
  // Acquire has to throw: a normal return would tell the caller that it holds a slot.
  return {
      .acquire = unimplementedThrowing<void(NativeDomainAccessPriority, const UUID&)>("DecodeLimiterClient.acquire"),
      .release = unimplemented<void(const UUID&)>("DecodeLimiterClient.release"),
      .promote = unimplemented<bool(const UUID&)>("DecodeLimiterClient.promote", false),
      .setTotal = unimplemented<void(std::int64_t)>("DecodeLimiterClient.setTotal"),
      .getUsage = unimplemented<DecodeLimiterUsage()>("DecodeLimiterClient.getUsage", DecodeLimiterUsage{}),
      .observeTotal = [](/*ends at once*/) {
        reportUnimplemented("DecodeLimiterClient.observeTotal");
        // An ended stream lets a consumer's loop finish instead of waiting for a total that never
        // comes.
        return AsyncStream<std::int64_t>::finished();
      },
  };
}

namespace {
// The operation's result and its exceptions pass through untouched.
NativeDomainTaskLocalCacheClient runningDirectly() {
  return {.withAsyncTaskLocalCache = [](const NativeDomainTaskLocalCacheClient::Operation& operation) {
    return operation();
  }};
}
}  // namespace

NativeDomainTaskLocalCacheClient NativeDomainTaskLocalCacheClient::previewValue() { return runningDirectly(); }
NativeDomainTaskLocalCacheClient NativeDomainTaskLocalCacheClient::testValue() { return runningDirectly(); }

NativeDomainTaskLocalCacheClient NativeDomainTaskLocalCacheClient::unimplementedValue() {
  return {.withAsyncTaskLocalCache = unimplementedThrowing<std::shared_ptr<void>(const Operation&)>(
              "NativeDomainTaskLocalCacheClient.withAsyncTaskLocalCache")};
}

}  // namespace pelora
