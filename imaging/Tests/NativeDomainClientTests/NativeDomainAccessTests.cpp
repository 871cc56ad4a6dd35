/*
 * Exercises the scope that lets all decodes of one piece of work share a single limiter slot.
 * Extended access makes a scope current, the first decode inside it acquires the slot, later
 * decodes reuse it, and the end of the work gives it back. The tests reach the limiter through the
 * dependency client and fill its two default slots under fixed ids whenever a scope's request has
 * to queue. Requests that block run as tasks, and the tracker is idle before the test looks at the
 * queue.
 */
#include "NativeDomainClient/NativeDomainAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "Concurrency/Blocking.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using enum NativeDomainAccessPriority;

// Looks the client up on each call, so it reads the limiter of the dependencies in force where it
// is called.
DecodeLimiterUsage usage() { return dependency<DecodeLimiterClient>().getUsage(); }

TEST(NativeDomainAccess, DecodesOfOneWorkShareOneSlotReleasedWhenTheWorkEnds) {
  int decodes = 0;
  const int result = withExtendedNativeDomainAccess(foreground, [&] {
    EXPECT_EQ(usage().inFlight, 0);  // nothing decoded yet
    withNativeDomainAccess([&] { ++decodes; });
    withNativeDomainAccess([&] { ++decodes; });
    // Two decodes have run and one slot is in flight: the second found the scope's slot already
    // held.
    EXPECT_EQ(usage().inFlight, 1);
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));

  // The slot is held when the exception leaves the work. It must be given back on this path too,
  // and the caller must still get the original error.
  EXPECT_THROW(withExtendedNativeDomainAccess(background,
                                              [&] {
                                                withNativeDomainAccess([] {});
                                                throw std::runtime_error("render failed");
                                              }),
               std::runtime_error);
  EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));
}

// Work whose decodes are over gives its slot back before it ends; a decode
// after that takes a slot again, and the end gives back only what is held.
TEST(NativeDomainAccess, ASlotReleasedUntilTheNextDecodeIsFreeAndTakenAgainByIt) {
  // Expected to match nothing: it would catch the end of the work releasing a slot that had
  // already been given back.
  ExpectedIssues issue("released a slot it never admitted");
  withExtendedNativeDomainAccess(background, [&] {
    const auto scope = NativeDomainAccess::current.get();
    scope->releaseUntilNextDecode();  // nothing held: nothing happens
    EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));
    withNativeDomainAccess([] {});
    EXPECT_EQ(usage().inFlight, 1);
    scope->releaseUntilNextDecode();
    EXPECT_FALSE(scope->isHeld());
    EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));
    withNativeDomainAccess([] {});
    EXPECT_TRUE(scope->isHeld());
    EXPECT_EQ(usage().inFlight, 1);
  });
  EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));
  EXPECT_EQ(issue.matched(), 0);

  // A slot only requested stays requested, and is admitted to its decode.
  const auto limiter = dependency<DecodeLimiterClient>();
  // Both slots are taken, so the scope's request below has to queue.
  limiter.acquire(foreground, UUID::fromInteger(1));
  limiter.acquire(foreground, UUID::fromInteger(2));
  auto scope = std::make_shared<NativeDomainAccessScope>(background, limiter);
  auto tracker = ActivityTracker::make();
  auto request = tracker->run([&] { return Task<bool>([&] { return scope->acquire(); }); });
  tracker->waitUntilIdle();
  // The request is still waiting, not held, so this call must not withdraw it; the usage stays at
  // two in flight and one waiting.
  scope->releaseUntilNextDecode();
  EXPECT_EQ(usage(), (DecodeLimiterUsage{2, 1}));
  limiter.release(UUID::fromInteger(1));
  EXPECT_TRUE(request.value());
  EXPECT_TRUE(scope->isHeld());
  // This scope was made directly, with no surrounding work to end it, so its slot goes back only
  // through this call.
  scope->end();
  limiter.release(UUID::fromInteger(2));
  EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));
  EXPECT_EQ(issue.matched(), 0);
}

TEST(NativeDomainAccess, NestedForegroundWorkPromotesTheOuterScope) {
  withExtendedNativeDomainAccess(foreground, [&] {
    auto outer = NativeDomainAccess::current.get();
    // Nested work joins the current scope instead of making its own, and a background request does
    // not lower a foreground scope.
    withExtendedNativeDomainAccess(background, [&] { EXPECT_EQ(NativeDomainAccess::current.get(), outer); });
    EXPECT_EQ(outer->requestedPriority(), foreground);
  });
  withExtendedNativeDomainAccess(background, [&] {
    auto outer = NativeDomainAccess::current.get();
    withExtendedNativeDomainAccess(foreground, [&] { EXPECT_EQ(NativeDomainAccess::current.get(), outer); });
    // The raised priority outlasts the nested work that asked for it, while the declared one stays
    // as the scope was created.
    EXPECT_EQ(outer->requestedPriority(), foreground);
    EXPECT_EQ(outer->declaredPriority, background);
  });

  // A queued request of the outer scope moves to foreground and is admitted.
  const auto limiter = dependency<DecodeLimiterClient>();
  // With a total of 3 and two background holders, only the background maximum holds the next
  // background request back, so a promotion alone can admit it.
  limiter.setTotal(3);
  limiter.acquire(background, UUID::fromInteger(1));
  limiter.acquire(background, UUID::fromInteger(2));
  auto tracker = ActivityTracker::make();
  // Set by the task and read here only after the tracker is idle, when the task is blocked in its
  // decode.
  std::shared_ptr<NativeDomainAccessScope> scope;
  auto work = tracker->run([&] {
    return Task<void>([&] {
      withExtendedNativeDomainAccess(background, [&] {
        scope = NativeDomainAccess::current.get();
        withNativeDomainAccess([] {});
      });
    });
  });
  tracker->waitUntilIdle();
  EXPECT_EQ(usage(), (DecodeLimiterUsage{2, 1}));
  // Entering empty foreground work under the queued scope is enough to promote it; no decode is
  // made on this thread.
  NativeDomainAccess::current.withValue(scope, [] { withExtendedNativeDomainAccess(foreground, [] {}); });
  // Returns only when the work has ended and given its slot back, so the two fixed holders are all
  // that remain.
  work.value();
  EXPECT_EQ(usage(), (DecodeLimiterUsage{2, 0}));
  limiter.release(UUID::fromInteger(1));
  limiter.release(UUID::fromInteger(2));
}

TEST(NativeDomainAccess, ADecodeOutsideAnyScopeHoldsABackgroundSlotForItsOwnLength) {
  withNativeDomainAccess([] { EXPECT_EQ(usage().inFlight, 1); });  // test context: no issue
  EXPECT_EQ(usage().inFlight, 0);

  // In the preview context the same decode outside a scope is reported, though it still runs.
  withDependencies([](DependencyValues& values) { values.setContext(DependencyContext::preview); },
                   [] {
                     ExpectedIssues issue(
                         "Decoding outside withExtendedNativeDomainAccess. Falling back to background priority; wrap "
                         "the caller so it can declare whether anyone is waiting.");
                     withNativeDomainAccess([] {});
                     EXPECT_EQ(issue.matched(), 1);
                   });
}

TEST(NativeDomainAccess, ADecodeAfterItsWorkEndedTakesATemporarySlot) {
  std::shared_ptr<NativeDomainAccessScope> leaked;
  // Keeps the scope alive past its work, as a callback that captured it would.
  withExtendedNativeDomainAccess(background, [&] { leaked = NativeDomainAccess::current.get(); });
  ExpectedIssues issue("Decoding after its withExtendedNativeDomainAccess ended");
  NativeDomainAccess::current.withValue(leaked, [] {
    withNativeDomainAccess([] { EXPECT_EQ(usage().inFlight, 1); });
    withNativeDomainAccess([] {});
  });
  // Each late decode is reported on its own, and each returns its temporary slot, so the usage
  // ends at zero.
  EXPECT_EQ(issue.matched(), 2);
  EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));
}

TEST(NativeDomainAccess, ASiblingOfACancelledDecodeRequestsAgain) {
  const auto limiter = dependency<DecodeLimiterClient>();
  limiter.acquire(foreground, UUID::fromInteger(1));
  limiter.acquire(foreground, UUID::fromInteger(2));
  auto scope = std::make_shared<NativeDomainAccessScope>(background, limiter);
  auto tracker = ActivityTracker::make();
  std::atomic<int> decodes = 0;
  auto decode = [&] {
    return tracker->run([&] {
      return Task<void>([&] { NativeDomainAccess::current.withValue(scope, [&] { withNativeDomainAccess([&] { ++decodes; }); }); });
    });
  };
  auto first = decode();
  // The first decode is queued before the sibling starts, so the sibling finds a request of the
  // same scope already pending.
  tracker->waitUntilIdle();
  auto sibling = decode();
  tracker->waitUntilIdle();
  first.cancel();
  EXPECT_THROW(first.value(), CancellationError);
  tracker->waitUntilIdle();
  // One request is still waiting after the cancellation. Had the sibling shared the first one's
  // fate, the count would be 0.
  EXPECT_EQ(usage(), (DecodeLimiterUsage{2, 1}));  // the sibling's own request
  limiter.release(UUID::fromInteger(1));
  sibling.value();
  // Only the sibling's body ran; the cancelled decode threw before reaching its own.
  EXPECT_EQ(decodes, 1);
  // The slot belongs to the scope, not to the decode, so it stays held until the scope ends.
  EXPECT_TRUE(scope->isHeld());
  scope->end();
  limiter.release(UUID::fromInteger(2));
  EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));
}

TEST(NativeDomainAccess, EndingAScopeWithdrawsItsQueuedRequest) {
  const auto limiter = dependency<DecodeLimiterClient>();
  limiter.acquire(foreground, UUID::fromInteger(1));
  limiter.acquire(foreground, UUID::fromInteger(2));
  auto scope = std::make_shared<NativeDomainAccessScope>(background, limiter);
  auto tracker = ActivityTracker::make();
  auto request = tracker->run([&] { return Task<bool>([&] { return scope->acquire(); }); });
  tracker->waitUntilIdle();
  // The waiting task itself is not cancelled: ending the scope is what makes its acquire throw and
  // takes the request out of the queue.
  scope->end();
  EXPECT_THROW(request.value(), CancellationError);
  EXPECT_EQ(usage(), (DecodeLimiterUsage{2, 0}));
  limiter.release(UUID::fromInteger(1));
  limiter.release(UUID::fromInteger(2));
}

// Work admitted before it is dispatched: the slot is acquired on the
// dispatching thread, the work decodes under it without a request of its
// own, and the slot goes when the work ends; a dispatcher cancelled while it
// waits holds nothing.
TEST(NativeDomainAccess, AScopeAcquiredBeforeItsWorkStartsLendsItsSlotToTheWork) {
  const auto limiter = dependency<DecodeLimiterClient>();
  auto scope = std::make_shared<NativeDomainAccessScope>(background, limiter);
  // A slot is free, so this returns at once on the test thread.
  scope->acquireBeforeUse();
  EXPECT_TRUE(scope->isHeld());
  EXPECT_EQ(usage(), (DecodeLimiterUsage{1, 0}));
  int decodes = 0;
  Task<void>([&] {
    // Makes the scope current on the task's thread and ends it when the work is over, so the usage
    // is back at zero after value().
    withNativeDomainAccessScope(scope, [&] {
      withNativeDomainAccess([&] { ++decodes; });
      // Nested extended access joins the lent scope, so this decode does not ask for a second slot
      // either.
      withExtendedNativeDomainAccess(background, [&] { withNativeDomainAccess([&] { ++decodes; }); });
      EXPECT_EQ(usage(), (DecodeLimiterUsage{1, 0})) << "the decodes used the slot acquired first";
    });
  }).value();
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(usage(), (DecodeLimiterUsage{0, 0}));

  limiter.acquire(foreground, UUID::fromInteger(1));
  limiter.acquire(foreground, UUID::fromInteger(2));
  auto waiting = std::make_shared<NativeDomainAccessScope>(background, limiter);
  auto tracker = ActivityTracker::make();
  auto dispatcher = tracker->run([&] { return Task<void>([&] { waiting->acquireBeforeUse(); }); });
  tracker->waitUntilIdle();
  EXPECT_EQ(usage(), (DecodeLimiterUsage{2, 1}));
  // The cancelled wait must leave neither a held slot nor a queued request, or a slot would later
  // go to work that never starts.
  dispatcher.cancel();
  EXPECT_THROW(dispatcher.value(), CancellationError);
  EXPECT_FALSE(waiting->isHeld());
  EXPECT_EQ(usage(), (DecodeLimiterUsage{2, 0}));
  limiter.release(UUID::fromInteger(1));
  limiter.release(UUID::fromInteger(2));
}

// A client without an implementation reports each call by endpoint name. Acquire also throws, so a
// caller cannot go on as if admitted; the others return, with false, zero usage or a stream that
// has no values where a result is due.
TEST(NativeDomainAccess, UnconfiguredClientsReportEachEndpoint) {
  const auto client = DecodeLimiterClient::unimplementedValue();
  const UUID id = UUID::fromInteger(1);
  const std::vector<std::pair<std::string, std::function<void()>>> endpoints{
      {"acquire", [&] { EXPECT_THROW(client.acquire(foreground, id), UnimplementedError); }},
      {"release", [&] { client.release(id); }},
      {"promote", [&] { EXPECT_FALSE(client.promote(id)); }},
      {"setTotal", [&] { client.setTotal(3); }},
      {"getUsage", [&] { EXPECT_EQ(client.getUsage(), DecodeLimiterUsage{}); }},
      {"observeTotal", [&] { EXPECT_FALSE(client.observeTotal().next()); }},
  };
  for (const auto& [name, call] : endpoints) {
    // Made anew for each endpoint, so the count of one belongs to that call alone.
    ExpectedIssues issue("Unimplemented: 'DecodeLimiterClient." + name + "'");
    call();
    EXPECT_EQ(issue.matched(), 1) << name;
  }
  ExpectedIssues issue("Unimplemented: 'NativeDomainTaskLocalCacheClient.withAsyncTaskLocalCache'");
  bool ran = false;
  EXPECT_THROW(NativeDomainTaskLocalCacheClient::unimplementedValue().withAsyncTaskLocalCache([&] {
    ran = true;
    return std::shared_ptr<void>();
  }),
               UnimplementedError);
  // The call throws without running the body it was given.
  EXPECT_FALSE(ran);
  EXPECT_EQ(issue.matched(), 1);
}

}  // namespace
}  // namespace pelora
