/*
 * Ties a piece of work to one decode slot. A decode looks up the scope bound to the current task
 * and has it acquire the slot first; with no scope, or one that has ended, it runs under a
 * temporary scope. Scope state is touched inside the actor, and code that waits there compares its
 * request with the stored one afterwards, because another call may have replaced or cleared it.
 * Both scope runners end the scope before passing an exception on.
 */
#include "NativeDomainClient/NativeDomainAccess.h"

#include "Concurrency/Cancellation.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {
// An exception pointer reveals its type only when rethrown, hence the throw and catch.
bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

NativeDomainAccessScope::NativeDomainAccessScope(NativeDomainAccessPriority priority, DecodeLimiterClient limiter)
    : declaredPriority(priority), id(UUID::random()), limiter(std::move(limiter)), requestedPriority_(priority) {}

bool NativeDomainAccessScope::acquire() {
  return actor_.run([&] {
    while (true) {
      if (ended_) return false;
      if (held_) return true;
      if (acquisition_) {
        // Another decode of this scope requested the slot: wait for it,
        // whatever happens to this caller's task.
        const Task<void> shared = *acquisition_;
        const std::exception_ptr error = shared.error();
        if (!error) return true;
        // A request withdrawn because the decode that made it was cancelled
        // is no reason to fail this one: request again.
        if (!isCancellation(error) || isCancelled()) std::rethrow_exception(error);
        // Another waiter may have stored a newer request by now; clearing that one would lose
        // track of it.
        if (acquisition_ && *acquisition_ == shared) acquisition_.reset();
        continue;
      }
      // Works on copies of the limiter, priority and id, so the task reads no scope fields outside
      // the actor.
      const Task<void> request([limiter = limiter, priority = requestedPriority_, id = id] {
        limiter.acquire(priority, id);
      });
      acquisition_ = request;
      std::exception_ptr error;
      // Waits for the request and passes this caller's cancellation on to it, which ends a queued
      // wait in the limiter.
      withTaskCancellationHandler([&] { error = request.error(); }, [request] { request.cancel(); });
      const bool stillOurs = acquisition_ && *acquisition_ == request;
      if (!error) {
        if (stillOurs) held_ = true;  // otherwise `end` took the slot over
        return true;
      }
      if (stillOurs) acquisition_.reset();
      std::rethrow_exception(error);
    }
  });
}

void NativeDomainAccessScope::acquireBeforeUse() {
  actor_.run([&] {
    if (ended_ || held_ || acquisition_) return;
    // held_ is set only after this returns, so a throw leaves the scope without a slot.
    limiter.acquire(requestedPriority_, id);
    held_ = true;
  });
}

void NativeDomainAccessScope::promote() {
  actor_.run([&] {
    if (requestedPriority_ == NativeDomainAccessPriority::foreground) return;
    // Stored even when nothing is requested, so that a later acquire asks as foreground.
    requestedPriority_ = NativeDomainAccessPriority::foreground;
    if (acquisition_) limiter.promote(id);
  });
}

void NativeDomainAccessScope::releaseUntilNextDecode() {
  actor_.run([&] {
    if (ended_ || !held_) return;
    // A request that admitted the slot has ended: the next decode makes its own.
    acquisition_.reset();
    // Clearing held_ alone would not do: with the finished request still stored, the next acquire
    // would see no error and answer true without a slot.
    held_ = false;
    limiter.release(id);
  });
}

void NativeDomainAccessScope::end() {
  actor_.run([&] {
    // Set before any waiting, so an acquire that starts or loops again from here on answers false.
    ended_ = true;
    if (acquisition_) {
      const Task<void> request = *acquisition_;
      // Cleared before the wait below, so the acquire that made the request sees it is no longer
      // stored and leaves the slot to this call.
      acquisition_.reset();
      request.cancel();
      // Admitted before the cancellation took effect: the slot is ours to give back.
      if (!request.error()) held_ = true;
    }
    if (held_) {
      // Lowered before the release, so a second call to end gives nothing back.
      held_ = false;
      limiter.release(id);
    }
  });
}

NativeDomainAccessPriority NativeDomainAccessScope::requestedPriority() const {
  return actor_.run([&] { return requestedPriority_; });
}

bool NativeDomainAccessScope::isHeld() const {
  return actor_.run([&] { return held_; });
}

namespace detail {

namespace {
void decodeUnderTemporaryScope(NativeDomainAccessPriority priority, const DecodeLimiterClient& limiter,
                               const std::function<void()>& decode) {
  auto scope = std::make_shared<NativeDomainAccessScope>(priority, limiter);
  std::exception_ptr error;
  try {
    // Binding the scope lets a decode nested in this one reuse its slot. With a total of 1, a
    // nested request for a second slot would wait for the one its own caller holds.
    NativeDomainAccess::current.withValue(scope, [&] {
      scope->acquire();
      decode();
    });
  } catch (...) {
    error = std::current_exception();
  }
  // Reached after success and failure alike, including a failed acquire, so the slot is back
  // before the caller sees the error.
  scope->end();
  if (error) std::rethrow_exception(error);
}
}  // namespace

std::shared_ptr<void> runInNewNativeDomainAccessScope(NativeDomainAccessPriority priority,
                                                       const std::function<std::shared_ptr<void>()>& operation) {
  return runInNativeDomainAccessScope(std::make_shared<NativeDomainAccessScope>(priority, dependency<DecodeLimiterClient>()),
                                      operation);
}

std::shared_ptr<void> runInNativeDomainAccessScope(const std::shared_ptr<NativeDomainAccessScope>& scope,
                                                    const std::function<std::shared_ptr<void>()>& operation) {
  const auto cacheClient = dependency<NativeDomainTaskLocalCacheClient>();
  std::shared_ptr<void> result;
  std::exception_ptr error;
  try {
    result = NativeDomainAccess::current.withValue(scope, [&] { return cacheClient.withAsyncTaskLocalCache(operation); });
  } catch (...) {
    error = std::current_exception();
  }
  scope->end();
  if (error) std::rethrow_exception(error);
  return result;
}

void runNativeDomainDecode(const std::function<void()>& decode) {
  const std::shared_ptr<NativeDomainAccessScope> scope = NativeDomainAccess::current.get();
  if (scope) {
    if (scope->acquire()) {
      decode();
      return;
    }
    // A task started inside the work outlived it: a slot taken now would
    // never be given back by the ended scope.
    reportIssue(
        "Decoding after its withExtendedNativeDomainAccess ended. The decode takes a slot of its own, released "
        "right after it; keep the work that decodes inside the operation.");
    // Takes the requested priority, not the declared one, so an earlier promotion still counts,
    // and the same limiter, so the decode is counted with the others.
    decodeUnderTemporaryScope(scope->requestedPriority(), scope->limiter, decode);
    return;
  }
  const auto limiter = dependency<DecodeLimiterClient>();
  // Tests skip the report, but their decodes still take a slot below.
  if (currentDependencyContext() != DependencyContext::test) {
    reportIssue(
        "Decoding outside withExtendedNativeDomainAccess. Falling back to background priority; wrap the caller so "
        "it can declare whether anyone is waiting.");
  }
  decodeUnderTemporaryScope(NativeDomainAccessPriority::background, limiter, decode);
}

}  // namespace detail

}  // namespace pelora
