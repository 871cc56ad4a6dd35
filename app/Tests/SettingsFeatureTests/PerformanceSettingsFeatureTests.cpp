/*
 * Checks the performance settings feature through a test store: budget arithmetic, the memory and
 * disk polls, slider commits, reset, and clearing both caches. Most tests build a CountingClient,
 * hand its closures to the store through makeStore, send actions, and then compare the state with
 * counters that both sides share. Time moves only through advance, so the sample and disk read
 * counts are exact. makeStore turns exhaustivity off; tests that must account for each state
 * change and follow-up action turn it on again. The last test pairs the store with a running
 * budgets observer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "CacheBudgetClient/CacheBudgetClient.h"
#include "CacheBudgetTesting.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsFeature/PerformanceSettingsFeature.h"
#include "SharedState/UserPreferences.h"

namespace pelora {
namespace {

using PerformanceF = PerformanceSettingsFeature;
using namespace std::chrono_literals;
constexpr std::int64_t GiB = gibibyte;

// A client whose reads are counted; the footprint is the number of memory
// samples taken so far, so the state tells which sample arrived last.
struct CountingClient {
  // The counters sit behind shared pointers because the client's closures copy what they capture.
  // Each copy of the client, including the one in the store's dependencies, still raises the same
  // number the test reads.
  std::shared_ptr<std::atomic<int>> samples = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> diskReads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> diskClears = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> memoryClears = std::make_shared<std::atomic<int>>(0);
  // client() copies this flag into the clear closure, so it must be set before makeStore; a later
  // change would not reach the store.
  bool clearDiskFails = false;

  CacheBudgetClient client() const {
    // Starting from the test value leaves each endpoint not replaced below at its test behaviour.
    CacheBudgetClient c = CacheBudgetClient::testValue();
    c.getMemoryUsage = [] { return MemoryCachesUsage{}; };
    // The increment comes before the value is returned, so the first sample has footprint 1 and
    // the footprint always equals the count at that moment.
    c.getProcessFootprint = [samples = samples] { return std::int64_t(++*samples); };
    c.getPeakProcessFootprint = [] { return std::int64_t{0}; };
    c.getProcessingUsage = [] { return ProcessingUsage{}; };
    // fileCount carries the number of this read, as the footprint does for samples: a state with
    // fileCount 1 holds the first disk measurement.
    c.getDiskUsage = [diskReads = diskReads] {
      return DiskCacheUsage{.bytesUsed = 7 * GiB, .fileCount = ++*diskReads, .volumeCapacityBytes = 1000 * GiB};
    };
    c.clearMemoryCaches = [memoryClears = memoryClears] { ++*memoryClears; };
    // The call is counted before the throw, so a failed attempt shows in diskClears just like a
    // successful one.
    c.clearDiskCache = [diskClears = diskClears, fails = clearDiskFails] {
      ++*diskClears;
      if (fails) throw std::runtime_error("disk is read-only");
    };
    return c;
  }
};

// The state is constructed inside withDependencies so that whatever it looks up while being built
// comes from the test context.
PerformanceF::State makeState() {
  return withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::test); },
                          [] { return PerformanceF::State(); });
}

// The client is built once, when the lambda is created. The store keeps its own copy of the
// closures and relies on the CountingClient object only through the shared counters.
std::unique_ptr<TestStore<PerformanceF>> makeStore(const CountingClient& counting, PerformanceF::State state = makeState()) {
  auto store = std::make_unique<TestStore<PerformanceF>>(std::move(state), PerformanceF{}, [client = counting.client()](DependencyValues& v) {
    v.set<CacheBudgetClient>(client);
  });
  store->setExhaustivity(Exhaustivity::off);
  return store;
}

// With 16 GiB of memory the expected upper bound is half, 8 GiB, and the value in force a quarter,
// 4 GiB. Without a disk measurement there is no disk budget at all, rather than a guessed one.
TEST(PerformanceSettingsFeature, BudgetsOfASixteenGibibyteMachineWithNothingStored) {
  PerformanceF::State state = makeState();
  EXPECT_EQ(state.memoryBudget(), (MemoryCacheBudget{{1 * GiB, 8 * GiB}, 1 * GiB, 4 * GiB}));
  EXPECT_EQ(state.concurrencyBudget(), (ConcurrencyBudget{{1, 4}, 1, 2}));
  EXPECT_EQ(state.diskBudget(), std::nullopt);
  // A measurement whose volume capacity is unknown still gives no budget, because the limits
  // depend on the capacity and not on the bytes used.
  state.diskUsage = DiskCacheUsage{.bytesUsed = 1, .volumeCapacityBytes = std::nullopt};
  EXPECT_EQ(state.diskBudget(), std::nullopt);
  // For 1000 GiB the upper bound is a tenth, 100 GiB, and the current value a twentieth, 50 GiB.
  state.diskUsage->volumeCapacityBytes = 1000 * GiB;
  EXPECT_EQ(state.diskBudget(), (DiskCacheBudget{{5 * GiB, 100 * GiB}, 5 * GiB, 50 * GiB}));
  // On a small volume the same shares would be 6.4 and 3.2 GiB. The expected budget has 10 and 5
  // instead, both multiples of 5 GiB, and the lower bound of 5 GiB holds.
  state.diskUsage->volumeCapacityBytes = 64 * GiB;
  EXPECT_EQ(state.diskBudget(), (DiskCacheBudget{{5 * GiB, 10 * GiB}, 5 * GiB, 5 * GiB}));
  // A drag moves the value in force; the stored setting stays absent.
  state.draggingMemorySize = 6 * GiB;
  EXPECT_EQ(state.memoryBudget().currentValue, 6 * GiB);
  EXPECT_EQ(state.memorySize.get(), std::nullopt);
}

TEST(PerformanceSettingsFeature, PollsSampleAtOnceThenEverySecondAndEveryTenSeconds) {
  CountingClient counting;
  auto store = makeStore(counting);
  // No time passes before the first checks, so the one sample and one disk read come from the
  // start of the polls themselves.
  store->send(PerformanceF::task{}, [](PerformanceF::State& s) { s.isVisible = true; });
  store->skipReceivedActions();
  EXPECT_EQ(*counting.samples, 1);
  EXPECT_EQ(*counting.diskReads, 1);
  EXPECT_EQ(store->state().sample.footprint, 1);
  EXPECT_EQ(store->state().diskUsage->fileCount, 1);
  // One second is enough for the next sample but not for the next disk read, which is due at ten.
  store->advance(1s);
  store->skipReceivedActions();
  EXPECT_EQ(*counting.samples, 2);
  EXPECT_EQ(*counting.diskReads, 1);
  // Nine more seconds bring the total to ten: nine samples on top of two make 11, and the disk is
  // read a second time.
  store->advance(9s);
  store->skipReceivedActions();
  EXPECT_EQ(*counting.samples, 11);
  EXPECT_EQ(*counting.diskReads, 2);
  EXPECT_EQ(store->state().sample.footprint, 11);

  // A second task replaces both polls: one of each keeps running.
  store->send(PerformanceF::task{});
  // Restarting reads at once again, which takes the counts from 11 to 12 and from 2 to 3.
  store->skipReceivedActions();
  EXPECT_EQ(*counting.samples, 12);
  EXPECT_EQ(*counting.diskReads, 3);
  // Ten seconds add ten samples and one disk read. Had the earlier polls kept running, they would
  // add twenty and two.
  store->advance(10s);
  store->skipReceivedActions();
  EXPECT_EQ(*counting.samples, 22);
  EXPECT_EQ(*counting.diskReads, 4);

  // Leaving stops both; nothing is read or sent afterwards.
  store->send(PerformanceF::onDisappear{}, [](PerformanceF::State& s) { s.isVisible = false; });
  // Thirty seconds would bring thirty samples and three disk reads if either poll had outlived the
  // pane.
  store->advance(30s);
  store->skipReceivedActions();
  EXPECT_EQ(*counting.samples, 22);
  EXPECT_EQ(*counting.diskReads, 4);
}

// Polling needs both flags, isVisible and isWindowVisible. The test switches them in different
// orders and checks that either one being false keeps the counters still.
TEST(PerformanceSettingsFeature, PollingWaitsForTheWindowAndStopsWhenItCloses) {
  CountingClient counting;
  auto store = makeStore(counting);
  store->send(PerformanceF::windowVisibilityChanged{false}, [](PerformanceF::State& s) { s.isWindowVisible = false; });
  store->send(PerformanceF::task{}, [](PerformanceF::State& s) { s.isVisible = true; });
  // The pane has appeared but its window is hidden, so not even the immediate first reading is
  // taken.
  store->advance(20s);
  EXPECT_EQ(*counting.samples, 0);
  EXPECT_EQ(*counting.diskReads, 0);

  // Showing the window starts the polls without a second task action, since the pane is already
  // marked visible.
  store->send(PerformanceF::windowVisibilityChanged{true}, [](PerformanceF::State& s) { s.isWindowVisible = true; });
  store->skipReceivedActions();
  EXPECT_EQ(*counting.samples, 1);
  EXPECT_EQ(*counting.diskReads, 1);

  store->send(PerformanceF::windowVisibilityChanged{false}, [](PerformanceF::State& s) { s.isWindowVisible = false; });
  store->advance(30s);
  store->skipReceivedActions();
  EXPECT_EQ(*counting.samples, 1);
  EXPECT_EQ(*counting.diskReads, 1);

  // The window shown again while the pane is off screen starts nothing.
  store->send(PerformanceF::onDisappear{}, [](PerformanceF::State& s) { s.isVisible = false; });
  store->send(PerformanceF::windowVisibilityChanged{true}, [](PerformanceF::State& s) { s.isWindowVisible = true; });
  store->advance(30s);
  EXPECT_EQ(*counting.samples, 1);
}

TEST(PerformanceSettingsFeature, ACommitWritesEveryPendingDragAndRefreshesTheDiskOnce) {
  CountingClient counting;
  auto store = makeStore(counting);
  // With exhaustivity on, each closure must describe the complete state change, and an action sent
  // back by an effect has to be received explicitly.
  store->setExhaustivity(Exhaustivity::on);
  // Nothing dragged: nothing written, nothing started.
  store->send(PerformanceF::memorySizeCommitted{});
  store->send(PerformanceF::memorySizeDragged{3 * GiB}, [](PerformanceF::State& s) { s.draggingMemorySize = 3 * GiB; });
  store->send(PerformanceF::diskSizeDragged{20 * GiB}, [](PerformanceF::State& s) { s.draggingDiskSize = 20 * GiB; });
  // Concurrency was not dragged, yet its commit writes the two sizes that were. Any slider's
  // commit flushes all pending drags, so a drag whose own commit did not arrive is not lost.
  store->send(PerformanceF::concurrencyCommitted{}, [](PerformanceF::State& s) {
    s.draggingMemorySize.reset();
    s.draggingDiskSize.reset();
    s.memorySize.set(3 * GiB);
    s.diskSize.set(20 * GiB);
  });
  // The new disk size leads to one fresh measurement. fileCount 1 shows that it is the first disk
  // read of the test, so neither the empty commit nor the drags caused one.
  store->receive(PerformanceF::diskUsageUpdated{DiskCacheUsage{.bytesUsed = 7 * GiB, .fileCount = 1,
                                                    .volumeCapacityBytes = 1000 * GiB}},
                 [](PerformanceF::State& s) {
                   s.diskUsage = DiskCacheUsage{.bytesUsed = 7 * GiB, .fileCount = 1,
                                                .volumeCapacityBytes = 1000 * GiB};
                 });
  // A slider that was not dragged stays absent from the settings; the commit does not store its
  // default.
  EXPECT_EQ(store->state().concurrency.get(), std::nullopt);
  EXPECT_EQ(*counting.diskReads, 1);

  // The concurrency slider alone: written, no effect.
  store->send(PerformanceF::concurrencyDragged{3}, [](PerformanceF::State& s) { s.draggingConcurrency = 3; });
  store->send(PerformanceF::concurrencyCommitted{}, [](PerformanceF::State& s) {
    s.draggingConcurrency.reset();
    s.concurrency.set(3);
  });
  EXPECT_EQ(*counting.diskReads, 1);
}

TEST(PerformanceSettingsFeature, ResetRemovesTheKeysAndKeepsAPendingDrag) {
  CountingClient counting;
  // The test keeps its own handle on the preferences the state is built with, so it can inspect
  // the stored text by key and not only the state's view of it.
  auto preferences = UserPreferences::inMemory();
  PerformanceF::State state = withDependencies(
      [&](DependencyValues& v) {
        v.setContext(DependencyContext::test);
        v.set<UserPreferencesKey>(preferences);
      },
      [] { return PerformanceF::State(); });
  auto store = makeStore(counting, std::move(state));
  store->setExhaustivity(Exhaustivity::on);
  // 2 is also the concurrency in force when nothing is stored. That makes it the value to tell a
  // stored number from an absent key.
  store->send(PerformanceF::concurrencyDragged{2}, [](PerformanceF::State& s) { s.draggingConcurrency = 2; });
  store->send(PerformanceF::concurrencyCommitted{}, [](PerformanceF::State& s) {
    s.draggingConcurrency.reset();
    s.concurrency.set(2);
  });
  // A value equal to the default is stored as that number.
  EXPECT_EQ(preferences->text(std::string(imageProcessingConcurrencyKey)), "2");
  store->send(PerformanceF::memorySizeDragged{5 * GiB}, [](PerformanceF::State& s) { s.draggingMemorySize = 5 * GiB; });
  // The closure leaves draggingMemorySize out, which under full exhaustivity asserts that the
  // reset does not touch it.
  store->send(PerformanceF::resetToDefaultsButtonTapped{}, [](PerformanceF::State& s) { s.concurrency.set(std::nullopt); });
  // Removed, not stored as a sentinel.
  EXPECT_EQ(preferences->text(std::string(imageProcessingConcurrencyKey)), std::nullopt);
  EXPECT_EQ(preferences->text(std::string(memoryCacheSizeBytesKey)), std::nullopt);
  EXPECT_EQ(preferences->text(std::string(diskCacheSizeBytesKey)), std::nullopt);
  // With the key gone the budget falls back to 2, the same number that was stored before, so only
  // the preference text can prove the removal.
  EXPECT_EQ(store->state().concurrencyBudget().currentValue, 2);
  // The pending drag survives the reset and the next commit writes it.
  store->send(PerformanceF::diskSizeCommitted{}, [](PerformanceF::State& s) {
    // The disk commit writes the memory size dragged before the reset. No disk size was pending,
    // so none is set and no disk measurement is expected.
    s.draggingMemorySize.reset();
    s.memorySize.set(5 * GiB);
  });
  EXPECT_EQ(preferences->text(std::string(memoryCacheSizeBytesKey)), std::to_string(5 * GiB));
}

TEST(PerformanceSettingsFeature, ClearingMemorySendsOneFreshSample) {
  CountingClient counting;
  auto store = makeStore(counting);
  store->setExhaustivity(Exhaustivity::on);
  store->send(PerformanceF::clearMemoryButtonTapped{});
  // The clear is followed by one sample outside any polling, as no task action was sent. Its
  // footprint of 1 marks it as the first one taken.
  store->receive<PerformanceF::sampleUpdated>([](PerformanceF::State& s) { s.sample.footprint = 1; });
  EXPECT_EQ(*counting.memoryClears, 1);
}

TEST(PerformanceSettingsFeature, TheDiskIsEmptiedOnlyAfterConfirmingAndMeasuredEvenWhenItFails) {
  // Both rounds run the same steps, and only the number of reported issues at the end may differ.
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing" : "succeeding");
    CountingClient counting;
    // Set before makeStore, because the client copies the flag when it is built.
    counting.clearDiskFails = fails;
    auto store = makeStore(counting);
    store->setExhaustivity(Exhaustivity::on);
    store->send(PerformanceF::clearDiskButtonTapped{}, [](PerformanceF::State& s) { s.confirmClearDisk = PerformanceF::confirmClearDiskAlert(); });
    EXPECT_EQ(store->state().confirmClearDisk->title, "Empty the disk cache?");
    // Cancel only closes the alert.
    store->send(PerformanceF::confirmClearDisk{PresentationAction<PerformanceF::ConfirmClearDiskAction>::dismiss()},
                [](PerformanceF::State& s) { s.confirmClearDisk = std::nullopt; });
    EXPECT_EQ(*counting.diskClears, 0);

    store->send(PerformanceF::clearDiskButtonTapped{}, [](PerformanceF::State& s) { s.confirmClearDisk = PerformanceF::confirmClearDiskAlert(); });
    // Opened before the confirmation so that an error reported while the effect runs is caught;
    // the successful round expects no match.
    ExpectedIssues issue("disk is read-only");
    store->send(PerformanceF::confirmClearDisk{PresentationAction<PerformanceF::ConfirmClearDiskAction>::presented(
                    PerformanceF::ConfirmClearDiskAction{PerformanceF::ConfirmClearDiskAction::confirmed{}})},
                [](PerformanceF::State& s) { s.confirmClearDisk = std::nullopt; });
    // The measurement arrives in both rounds, so a failed clear still leaves the pane with real
    // usage figures. fileCount 1 means that opening and cancelling the alert read nothing.
    store->receive<PerformanceF::diskUsageUpdated>([](PerformanceF::State& s) {
      s.diskUsage = DiskCacheUsage{.bytesUsed = 7 * GiB, .fileCount = 1, .volumeCapacityBytes = 1000 * GiB};
    });
    EXPECT_EQ(*counting.diskClears, 1);
    EXPECT_EQ(issue.matched(), fails ? 1 : 0);
  }
}

// The store runs on the counting client while the observer has a client of its own over
// BudgetServices. The committed size therefore cannot reach the services through the store's
// client.
TEST(PerformanceSettingsFeature, TheRunningBudgetsObserverAppliesACommittedMemoryBudget) {
  BudgetServices services;
  RunningBudgets running(CacheBudgetClient::over(services.observer(16 * GiB)));
  // Drops the calls recorded while the observer started, so the final comparison sees only what
  // the commit caused.
  services.takeCalls();
  CountingClient counting;
  auto store = makeStore(counting);
  store->setExhaustivity(Exhaustivity::on);
  store->send(PerformanceF::memorySizeDragged{3 * GiB}, [](PerformanceF::State& s) { s.draggingMemorySize = 3 * GiB; });
  store->send(PerformanceF::memorySizeCommitted{}, [](PerformanceF::State& s) {
    s.draggingMemorySize.reset();
    s.memorySize.set(3 * GiB);
  });
  // The recorded calls are compared only after the observer has settled; the commit itself does
  // not wait for it.
  running.settle();
  // 3 GiB: a quarter to the working tier and to the display cache, the rest
  // to the larger tier.
  EXPECT_EQ(services.takeCalls(), (std::vector<std::string>{"render 805306368 1610612736", "passive 805306368"}));
  running.stop();
}

}  // namespace
}  // namespace pelora
