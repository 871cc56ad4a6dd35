/*
 * Checks when a reconciler scans: requests are gathered for 250 ms, one made during a scan causes
 * a single follow-up, and cancelling or releasing drops what is waiting. Every request and clock
 * step waits for the tracker to go idle, so the recorded start times are exact. They are
 * milliseconds on a test clock that begins at zero.
 */
#include "CatalogDatabase/Internal/RootReconciler.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "Concurrency/Blocking.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// A reconciler on a test clock whose scans each take one second of that
// clock and note the instant they start, in milliseconds.
struct RootReconcilerFixture : ::testing::Test {
  std::shared_ptr<TestClock> clock = TestClock::make();
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  std::shared_ptr<Actor> isolation = std::make_shared<Actor>();
  std::mutex mutex;
  std::vector<long> starts;
  std::shared_ptr<RootReconciler> reconciler = std::make_shared<RootReconciler>(
      isolation,
      [this] {
        {
          // The lock must end before the sleep: the test reads `starts` while a scan sleeps and
          // would otherwise block, with nobody left to move the clock.
          std::lock_guard lock(mutex);
          starts.push_back(elapsed());
        }
        clock->sleep(1s);
      },
      clock);

  long elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count();
  }
  void schedule() {
    tracker->run([&] { reconciler->schedule(); });
    tracker->waitUntilIdle();
  }
  void advance(Clock::Duration duration) {
    clock->advance(duration);
    tracker->waitUntilIdle();
  }
  std::vector<long> scans() {
    std::lock_guard lock(mutex);
    return starts;
  }
  // A scan still asleep uses this fixture, so the clock is run and the work awaited before the
  // members go away.
  ~RootReconcilerFixture() override {
    reconciler->cancel();
    clock->run();
    tracker->waitUntilIdle();
  }
};

TEST_F(RootReconcilerFixture, ABurstOfRequestsGivesOneScanAQuarterSecondAfterTheLast) {
  for (int i = 0; i < 10; ++i) {
    schedule();
    advance(100ms);
  }
  // The tenth request came at 900 ms.
  advance(149ms);
  EXPECT_TRUE(scans().empty());
  advance(1ms);
  EXPECT_EQ(scans(), std::vector<long>{1150});
  advance(5s);
  EXPECT_EQ(scans(), std::vector<long>{1150});

  // A request after the scan ended waits again.
  schedule();
  // The clock stands at 6150 here (1150 + 5000), so the next scan is due at 6400.
  advance(249ms);
  EXPECT_EQ(scans().size(), 1u);
  advance(1ms);
  EXPECT_EQ(scans(), (std::vector<long>{1150, 6400}));
}

TEST_F(RootReconcilerFixture, RequestsDuringAScanGiveExactlyOneFollowUpAtOnce) {
  schedule();
  advance(250ms);
  ASSERT_EQ(scans(), std::vector<long>{250});
  for (int i = 0; i < 4; ++i) {
    schedule();
    advance(100ms);
  }
  // The scan ends at 1250 ms and the follow-up starts then, not 250 ms later.
  advance(650ms);
  EXPECT_EQ(scans(), (std::vector<long>{250, 1250}));
  advance(10s);
  EXPECT_EQ(scans(), (std::vector<long>{250, 1250}));
}

TEST_F(RootReconcilerFixture, CancellingDropsTheWaitAndThePendingRequest) {
  schedule();
  advance(100ms);
  reconciler->cancel();
  advance(10s);
  EXPECT_TRUE(scans().empty());

  schedule();
  advance(250ms);
  schedule();
  reconciler->cancel();
  advance(10s);
  // The second request came at 10100, so its scan starts at 10350. The third fell within that
  // scan, and cancelling removed its follow-up.
  EXPECT_EQ(scans(), std::vector<long>{10350});
}

TEST_F(RootReconcilerFixture, AReleasedReconcilerNeverScans) {
  schedule();
  reconciler.reset();
  advance(10s);
  EXPECT_TRUE(scans().empty());
  // The fixture's destructor calls cancel on the reconciler, so the pointer must not stay null.
  reconciler = std::make_shared<RootReconciler>(isolation, [] {}, clock);
}

}  // namespace
}  // namespace pelora
