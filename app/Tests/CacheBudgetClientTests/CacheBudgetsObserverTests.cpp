#include "CacheBudgetClient/CacheBudgetsObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "CacheBudgetTesting.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/TaskPool.h"
#include "ImageEngine/ImageAllocation.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using Calls = std::vector<std::string>;
constexpr std::int64_t GiB = gibibyte;

TEST(CacheBudgetsObserver, MemoryBudgetIsSplitBetweenTheTiersAndTheDisplayCache) {
  BudgetServices services;
  auto memory = budgetPreference(memoryCacheSizeBytesKey);
  RunningBudgets running(CacheBudgetClient::over(services.observer(16 * GiB)));
  // 16 GiB of memory: the default of 4 GiB, applied once at start with the
  // other two budgets.
  auto started = services.takeCalls();
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (Calls{"decodes 2", "passive 1073741824", "render 1073741824 2147483648"}));

  struct Step {
    std::optional<std::int64_t> stored;
    Calls applied;
  };
  const Step steps[] = {
      {3 * GiB, {"render 805306368 1610612736", "passive 805306368"}},
      // The same value again applies nothing.
      {3 * GiB, {}},
      // Two values above the range, each held at 8 GiB: both are applied.
      {40 * GiB, {"render 2147483648 4294967296", "passive 2147483648"}},
      {50 * GiB, {"render 2147483648 4294967296", "passive 2147483648"}},
      // Removing the key applies the default again.
      {std::nullopt, {"render 1073741824 2147483648", "passive 1073741824"}},
  };
  for (const Step& step : steps) {
    memory.set(step.stored);
    running.settle();
    EXPECT_EQ(services.takeCalls(), step.applied) << (step.stored ? std::to_string(*step.stored) : "removed");
  }
  // One decoded image may take the budget in force (4 GiB now), and 512
  // megapixels whatever the budget.
  EXPECT_EQ(imageAllocationLimit(1), static_cast<std::uint64_t>(4 * GiB));
  EXPECT_EQ(imageAllocationLimit(16), 8'192'000'000u);
  // The stored value is never rewritten by the clamp.
  memory.set(50 * GiB);
  running.settle();
  EXPECT_EQ(memory.get(), 50 * GiB);
  setImageAllocationBudget(0);
}

TEST(CacheBudgetsObserver, LargerTierTakesTheRemainderOfAnOddBudget) {
  BudgetServices services;
  // 5 GiB + 3 bytes is not a budget a user can choose, but the split must
  // still add up: the larger tier takes what the two quarters leave.
  auto memory = budgetPreference(memoryCacheSizeBytesKey);
  memory.set(5 * GiB + 3);
  RunningBudgets running(CacheBudgetClient::over(services.observer(64 * GiB)));
  const std::int64_t quarter = (5 * GiB + 3) / 4;
  auto calls = services.takeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "render " + std::to_string(quarter) + " " + std::to_string(5 * GiB + 3 - 2 * quarter)),
            calls.end());
}

TEST(CacheBudgetsObserver, DiskBudgetTrimsTheProxiesOnEachChange) {
  BudgetServices services;
  services.volumeCapacity->setValue(1'000'000'000'000);
  auto disk = budgetPreference(diskCacheSizeBytesKey);
  disk.set(20 * GiB);
  RunningBudgets running(CacheBudgetClient::over(services.observer(16 * GiB)));
  auto trims = [&] { return services.takeCalls("cleanup"); };
  EXPECT_EQ(trims(), (Calls{"cleanup 21474836480"}));

  // Removing the key applies the default: 50 GiB on this volume.
  disk.set(std::nullopt);
  running.settle();
  EXPECT_EQ(trims(), (Calls{"cleanup 53687091200"}));

  // A failed trim is one issue, and the loop goes on; a cancelled one is
  // no issue at all.
  services.cleanupErrors->setValue({std::make_exception_ptr(std::runtime_error("the disk is unreadable")),
                                    std::make_exception_ptr(CancellationError())});
  {
    ExpectedIssues unreadable("the disk is unreadable");
    disk.set(30 * GiB);
    running.settle();
    EXPECT_EQ(unreadable.matched(), 1);
  }
  disk.set(35 * GiB);
  running.settle();
  disk.set(5 * GiB);
  running.settle();
  EXPECT_EQ(trims(), (Calls{"cleanup 32212254720", "cleanup 37580963840", "cleanup 5368709120"}));

  // Without a capacity nothing is trimmed, but each change is still looked at.
  services.volumeCapacity->setValue(std::nullopt);
  const int readsBefore = services.capacityReads->value();
  disk.set(10 * GiB);
  running.settle();
  EXPECT_EQ(trims(), Calls{});
  EXPECT_EQ(services.capacityReads->value(), readsBefore + 1);
}

TEST(CacheBudgetsObserver, ConcurrencyBudgetSetsTheDecodeLimiterTotal) {
  BudgetServices services;
  auto decodes = budgetPreference(imageProcessingConcurrencyKey);
  decodes.set(100);
  RunningBudgets running(CacheBudgetClient::over(services.observer(32 * GiB)));
  auto totals = [&] { return services.takeCalls("decodes"); };
  // 100 stored on 32 GiB: held at 8.
  EXPECT_EQ(totals(), (Calls{"decodes 8"}));
  for (auto [stored, applied] : {std::pair<std::optional<std::int64_t>, const char*>{3, "decodes 3"},
                                 {0, "decodes 1"},
                                 {std::nullopt, "decodes 4"}}) {
    decodes.set(stored);
    running.settle();
    EXPECT_EQ(totals(), (Calls{applied}));
  }
}

TEST(CacheBudgetsObserver, PeakFootprintFollowsOneSamplePerSecond) {
  BudgetServices services;
  const auto observer = services.observer(16 * GiB);
  const auto client = CacheBudgetClient::over(observer);
  services.footprint->setValue(700);
  EXPECT_EQ(client.getPeakProcessFootprint(), 0) << "nothing sampled before run";

  RunningBudgets running(client);
  EXPECT_EQ(client.getPeakProcessFootprint(), 700);

  // A client over another copy of the observer, and a copy of the client,
  // read the same peak.
  const auto other = CacheBudgetClient::over(observer);
  const auto copy = client;
  struct Step {
    std::int64_t sample;
    std::chrono::milliseconds advance;
    std::int64_t peak;
  };
  const Step steps[] = {
      {900, std::chrono::milliseconds(999), 700},  // not yet sampled
      {900, std::chrono::milliseconds(1), 900},
      {0, std::chrono::seconds(1), 900},  // a failed reading never lowers it
      {800, std::chrono::seconds(1), 900},
      {1200, std::chrono::seconds(3), 1200},
  };
  for (const Step& step : steps) {
    services.footprint->setValue(step.sample);
    services.clock->advance(step.advance);
    running.settle();
    EXPECT_EQ(client.getPeakProcessFootprint(), step.peak);
    EXPECT_EQ(other.getPeakProcessFootprint(), step.peak);
    EXPECT_EQ(copy.getPeakProcessFootprint(), step.peak);
  }
  // The footprint now is read at once, between samples.
  services.footprint->setValue(300);
  EXPECT_EQ(client.getProcessFootprint(), 300);
  EXPECT_EQ(client.getPeakProcessFootprint(), 1200);
}

// Between values the budgets take no thread: a running observer holds only
// its caller's, where the footprint loop sleeps; a change still lands.
TEST(CacheBudgetsObserver, ARunningObserverHoldsOnlyItsCallersThread) {
  BudgetServices services;
  services.volumeCapacity->setValue(64 * GiB);
  // The pool is shared with the tests before this one: work of theirs that
  // is still ending would change its blocked count between the looks.
  ASSERT_TRUE(TaskPool::shared().waitUntilQuiet(std::chrono::seconds(30))) << "the work of earlier tests does not end";
  const std::size_t blockedBefore = TaskPool::shared().statistics().blocked;
  RunningBudgets running(CacheBudgetClient::over(services.observer(16 * GiB)));
  EXPECT_EQ(TaskPool::shared().statistics().blocked, blockedBefore + 1);
  services.takeCalls();
  budgetPreference(imageProcessingConcurrencyKey).set(3);
  running.settle();
  EXPECT_EQ(services.takeCalls(), Calls{"decodes 3"});
  EXPECT_EQ(TaskPool::shared().statistics().blocked, blockedBefore + 1);
  budgetPreference(imageProcessingConcurrencyKey).set(std::nullopt);
}

TEST(CacheBudgetsObserver, CancellingTheCallerEndsEveryLoop) {
  BudgetServices services;
  services.volumeCapacity->setValue(64 * GiB);
  RunningBudgets running(CacheBudgetClient::over(services.observer(16 * GiB)));
  EXPECT_EQ(services.clock->sleeperCount(), 1u);
  running.stop();
  EXPECT_TRUE(running.isFinished());
  EXPECT_FALSE(running.error()) << "run threw instead of returning";
  EXPECT_EQ(services.clock->sleeperCount(), 0u);
  // Nothing follows the keys any more.
  services.takeCalls();
  budgetPreference(memoryCacheSizeBytesKey).set(2 * GiB);
  budgetPreference(diskCacheSizeBytesKey).set(10 * GiB);
  budgetPreference(imageProcessingConcurrencyKey).set(3);
  EXPECT_EQ(services.takeCalls(), Calls{});
}

}  // namespace
}  // namespace pelora
