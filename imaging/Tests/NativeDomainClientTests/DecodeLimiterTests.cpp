/*
 * Exercises a limiter that hands out a bounded number of decode slots to background and foreground
 * requests, each known by a UUID. Requests that may have to wait run as tasks through a small
 * helper, which lets the tracker go idle after each start, so that arrival order is fixed and a
 * queued request is known to be queued before the test goes on. A slot goes back by releasing the
 * id that acquired it, and usage is compared as {in flight, waiting}. Acquires made directly on
 * the test thread are those expected to return or throw at once, since nothing else would free a
 * slot for them.
 */
#include "NativeDomainClient/DecodeLimiter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Concurrency/Blocking.h"
#include "Concurrency/Task.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

using enum NativeDomainAccessPriority;

// Starts requests as tasks and records the order in which they are admitted.
struct Requests {
  // Held by reference, so the limiter must be declared before the helper and outlive its tasks.
  DecodeLimiter& limiter;
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  std::mutex mutex;
  std::vector<std::string> admitted;
  // Declared last, so these handles are destroyed before the mutex and the list that the task
  // bodies write to.
  std::vector<Task<void>> tasks;

  // Returns once the tracker is idle, with the request either admitted or blocked in acquire; the
  // order of the calls is therefore the order of arrival. The name, priority and id are captured
  // by value because a queued body runs on after this method has returned.
  Task<void> start(std::string name, NativeDomainAccessPriority priority, UUID id) {
    auto task = tracker->run([&, name, priority, id] {
      return Task<void>([&, name, priority, id] {
        limiter.acquire(priority, id);
        // Locked only after acquire: held across the wait, the mutex would stop order() and every
        // other request from recording.
        std::lock_guard lock(mutex);
        admitted.push_back(name);
      });
    });
    tasks.push_back(task);
    tracker->waitUntilIdle();
    return task;
  }
  // A release admits a waiter that then records its name on its own thread, so the list is read
  // only after the tracker has gone idle.
  std::vector<std::string> order() {
    tracker->waitUntilIdle();
    std::lock_guard lock(mutex);
    return admitted;
  }
};

UUID holder(int n) { return UUID::fromInteger(n); }

TEST(DecodeLimiter, AFreshLimiterAdmitsTwoBackgroundRequestsAndQueuesAThird) {
  // With a total of two nothing is kept back for foreground, so the third request queues whatever
  // its priority.
  for (auto third : {background, foreground}) {
    DecodeLimiter limiter;
    Requests requests{limiter};
    requests.start("1", background, holder(1));
    requests.start("2", background, holder(2));
    requests.start("3", third, holder(3));
    EXPECT_EQ(requests.order(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(limiter.usage(), (DecodeLimiterUsage{2, 1}));
    limiter.release(holder(1));
    EXPECT_EQ(requests.order(), (std::vector<std::string>{"1", "2", "3"}));
    limiter.release(holder(2));
    limiter.release(holder(3));
    EXPECT_EQ(limiter.usage(), (DecodeLimiterUsage{0, 0}));
  }
}

TEST(DecodeLimiter, KeepsOneSlotForForegroundOnceTheTotalExceedsTwo) {
  DecodeLimiter limiter;
  limiter.setTotal(3);
  Requests requests{limiter};
  requests.start("bg1", background, holder(1));
  requests.start("bg2", background, holder(2));
  requests.start("bg3", background, holder(3));
  // A total of 3 allows 2 background slots: bg3 waits although one slot is free, and fg then takes
  // that slot past it.
  EXPECT_EQ(limiter.usage(), (DecodeLimiterUsage{2, 1}));
  requests.start("fg", foreground, holder(4));
  EXPECT_EQ(requests.order(), (std::vector<std::string>{"bg1", "bg2", "fg"}));
  EXPECT_EQ(limiter.usage(), (DecodeLimiterUsage{3, 1}));
  // Releasing holder 1 already brings background below its maximum and admits bg3, which is why
  // holder 3 is released last.
  for (int n : {1, 2, 4}) limiter.release(holder(n));
  EXPECT_EQ(requests.order().back(), "bg3");
  limiter.release(holder(3));
}

TEST(DecodeLimiter, ServesTheNewestForegroundWaiterFirstThenBackgroundInArrivalOrder) {
  DecodeLimiter limiter;
  Requests requests{limiter};
  requests.start("h1", foreground, holder(1));
  requests.start("h2", foreground, holder(2));
  // The waiters arrive as C, A, D, B, so neither plain arrival order nor plain reverse order gives
  // the expected B, A, C, D.
  requests.start("C", background, holder(3));
  requests.start("A", foreground, holder(4));
  requests.start("D", background, holder(5));
  requests.start("B", foreground, holder(6));
  LogCapture log;
  // Releasing 1 admits B (6), 2 admits A (4), 6 admits C (3) and 4 admits D (5); the last two
  // releases empty the limiter.
  for (int n : {1, 2, 6, 4, 3, 5}) {  // each release frees the slot of one admitted
    limiter.release(holder(n));
    // Called for its wait: the request just admitted records its name before the next release
    // admits another, which could otherwise overtake it.
    requests.order();
  }
  EXPECT_EQ(requests.order(), (std::vector<std::string>{"h1", "h2", "B", "A", "C", "D"}));
  // The number in each message is what remains after the admission: of four waiters, three are
  // left once B is in.
  EXPECT_EQ(log.messages("PhotoEditor", "NativeDomainDecodeLimiter"),
            (std::vector<std::string>{"DecodeLimiter admitted foreground (3 waiting)",
                                      "DecodeLimiter admitted foreground (2 waiting)",
                                      "DecodeLimiter admitted background (1 waiting)",
                                      "DecodeLimiter admitted background (0 waiting)"}));
}

TEST(DecodeLimiter, BackgroundMaximumFollowsTheTotal) {
  DecodeLimiter limiter;
  // Pairs of total and background maximum. Up to 2 background may use every slot; above that one
  // is left for foreground, so 3 gives 2 and 8 gives 7.
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases{{1, 1}, {2, 2}, {3, 2}, {4, 3}, {8, 7}};
  for (auto [total, backgroundMax] : cases) {
    limiter.setTotal(total);
    EXPECT_EQ(limiter.total(), total);
    EXPECT_EQ(limiter.backgroundMax(), backgroundMax) << total;
  }
  ExpectedIssues issue("DecodeLimiter total must be at least 1");
  // The total was 8 before this call, so reading 1 afterwards shows that 0 is raised to the
  // minimum and not merely ignored.
  limiter.setTotal(0);
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(limiter.total(), 1);
  EXPECT_EQ(limiter.backgroundMax(), 1);
}

TEST(DecodeLimiter, ASecondReleaseIsReportedAndChangesNothing) {
  DecodeLimiter limiter;
  limiter.acquire(background, holder(1));
  limiter.acquire(background, holder(2));
  limiter.release(holder(1));
  ExpectedIssues issue("DecodeLimiter released a slot it never admitted");
  limiter.release(holder(1));
  EXPECT_EQ(issue.matched(), 1);
  // Holder 2 is still in flight. A count lowered on each release call, without looking at the id,
  // would read 0 here.
  EXPECT_EQ(limiter.usage(), (DecodeLimiterUsage{1, 0}));
  limiter.release(holder(2));
}

TEST(DecodeLimiter, PromotionAdmitsAQueuedBackgroundWaiterWhenOnlyTheBackgroundMaximumHeldItBack) {
  DecodeLimiter limiter;
  // Total 3 means a background maximum of 2, so the third background request queues while a slot
  // stands free.
  limiter.setTotal(3);
  limiter.acquire(background, holder(1));
  limiter.acquire(background, holder(2));
  Requests requests{limiter};
  requests.start("queued", background, holder(3));
  EXPECT_FALSE(limiter.promote(holder(1)));  // admitted: keeps its priority
  EXPECT_FALSE(limiter.promote(holder(9)));  // never seen
  EXPECT_TRUE(limiter.promote(holder(3)));
  EXPECT_EQ(requests.order(), (std::vector<std::string>{"queued"}));
  // holder 1 still counts as background: after its release a background
  // request fits again.
  limiter.release(holder(1));
  // Runs on the test thread and would block if it did not fit. Of the admitted, only holder 2 is
  // background now, since holder 3 was promoted, so this is the second of two background slots and
  // the third of three in all.
  limiter.acquire(background, holder(4));
  EXPECT_EQ(limiter.usage(), (DecodeLimiterUsage{3, 0}));
  for (int n : {2, 3, 4}) limiter.release(holder(n));
}

TEST(DecodeLimiter, ACancelledWaiterThrowsAndNobodyTakesItsPlace) {
  DecodeLimiter limiter;
  limiter.acquire(foreground, holder(1));
  limiter.acquire(foreground, holder(2));
  Requests requests{limiter};
  auto cancelled = requests.start("x", foreground, holder(3));
  LogCapture log;
  cancelled.cancel();
  EXPECT_THROW(cancelled.value(), CancellationError);
  EXPECT_EQ(log.messages("PhotoEditor", "NativeDomainDecodeLimiter"),
            (std::vector<std::string>{"DecodeLimiter cancelled a waiter (0 waiting)"}));
  // The cancelled waiter has left the queue without taking a slot, and the two holders are
  // untouched.
  EXPECT_EQ(limiter.usage(), (DecodeLimiterUsage{2, 0}));
  // A task already cancelled still gets a free slot.
  limiter.release(holder(1));
  std::stop_source stopped;
  stopped.request_stop();
  withStopToken(stopped.get_token(), [&] { limiter.acquire(background, holder(4)); });
  // Holders 2 and 4 fill both slots, so this request would have to wait, and with the stop already
  // requested it throws instead.
  EXPECT_THROW(withStopToken(stopped.get_token(), [&] { limiter.acquire(background, holder(5)); }), CancellationError);
  limiter.release(holder(2));
  limiter.release(holder(4));
  EXPECT_EQ(limiter.usage(), (DecodeLimiterUsage{0, 0}));
}

TEST(DecodeLimiter, ObserversGetTheCurrentTotalThenEveryChange) {
  DecodeLimiter limiter;
  auto stream = limiter.observeTotal();
  limiter.setTotal(2);  // unchanged: nobody hears of it
  limiter.setTotal(5);
  limiter.setTotal(3);
  std::vector<std::int64_t> seen;
  // All the changes come before the first read, so the stream has to keep each value in order, not
  // just the latest. The first is the total at the time of observing, 2.
  for (int n = 0; n < 3; ++n) seen.push_back(stream.next().value());
  EXPECT_EQ(seen, (std::vector<std::int64_t>{2, 5, 3}));
  stream.cancel();
  limiter.setTotal(4);  // the stopped observer is forgotten
}

}  // namespace
}  // namespace pelora
