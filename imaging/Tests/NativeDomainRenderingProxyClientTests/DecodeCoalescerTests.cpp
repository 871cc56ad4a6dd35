#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Concurrency/Threads.h"
#include "Dependencies/Dependencies.h"
#include "NativeDomainClient/DecodeLimiter.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainRenderingProxyClient/DecodeCoalescer.h"

namespace pelora {
namespace {

// A gate a job waits at until the test opens it; the wait ends early with
// CancellationError when the job's task is cancelled.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    condition_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    condition_.notify_all();
    std::stop_callback wake(currentStopToken(), [this] {
      std::lock_guard lock(mutex_);
      condition_.notify_all();
    });
    condition_.wait(lock, [&] { return open_ || isCancelled(); });
    if (!open_) throw CancellationError();
  }
  void waitUntilEntered() {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return entered_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool open_ = false;
  bool entered_ = false;
};

std::vector<std::string> coalescerMessages(const LogCapture& capture) {
  return capture.messages("PhotoEditor", "NativeDomainDecodeCoalescer");
}

// Waits until the log holds `count` join messages: the joiners are then
// registered with the job.
void waitForJoins(const LogCapture& capture, std::size_t count) {
  for (;;) {
    const auto messages = coalescerMessages(capture);
    if (std::count(messages.begin(), messages.end(), "DecodeCoalescer joined an in-flight decode") >=
        static_cast<long>(count)) {
      return;
    }
    std::this_thread::yield();
  }
}

// A first caller whose job waits at the gate, and a second caller that has
// joined that job, with its own satisfaction test.
class JoinedCallers : public ::testing::Test {
 protected:
  void start(std::function<bool()> secondSatisfied = [] { return true; }, bool failing = false) {
    operation = [this, failing] {
      ++runs;
      gate.pass();
      if (failing) throw std::runtime_error("decode failed");
    };
    first.emplace([this] { coalescer.run("k", [] { return true; }, operation); });
    gate.waitUntilEntered();
    second.emplace([this, secondSatisfied] { coalescer.run("k", secondSatisfied, operation); });
    waitForJoins(capture, 1);
  }

  LogCapture capture;
  Gate gate;
  std::atomic<int> runs{0};
  std::function<void()> operation;
  // Destroyed first: it waits for the jobs, which use the members above.
  DecodeCoalescer coalescer;
  std::optional<Task<void>> first, second;
};

TEST_F(JoinedCallers, ShareOneJob) {
  start();
  // Other keys do not wait for this one.
  coalescer.run("other", [] { return true; }, [] {});
  gate.open();
  first->value();
  second->value();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(coalescer.inFlightKeys().empty());
}

TEST_F(JoinedCallers, AJoinerNotCoveredRunsItsOwnJob) {
  start([this] { return runs >= 2; });
  gate.open();
  first->value();
  second->value();
  EXPECT_EQ(runs, 2);
  const auto messages = coalescerMessages(capture);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "DecodeCoalescer joined a decode that did not cover this caller"),
            1);
}

TEST_F(JoinedCallers, CancellingOneOfTwoKeepsTheJob) {
  start();
  second->cancel();
  EXPECT_EQ(coalescer.inFlightKeys(), std::vector<std::string>{"k"});
  gate.open();
  EXPECT_NO_THROW(first->value());
  EXPECT_NO_THROW(second->value());
  EXPECT_EQ(runs, 1);
}

TEST_F(JoinedCallers, AJobErrorReachesBoth) {
  start([] { return false; }, true);
  gate.open();
  EXPECT_THROW(first->value(), std::runtime_error);
  EXPECT_THROW(second->value(), std::runtime_error);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(coalescer.inFlightKeys().empty());
}

TEST_F(JoinedCallers, ACancelledJoinerWhoseNeedIsUnmetDoesNotClaimAgain) {
  start([] { return false; });
  second->cancel();
  gate.open();
  first->value();
  EXPECT_THROW(second->value(), CancellationError);
  EXPECT_EQ(runs, 1);
}

TEST(DecodeCoalescer, CancellingTheOnlyWaiterFreesTheKeyAtOnce) {
  DecodeCoalescer coalescer;
  Gate oldGate;
  std::atomic<int> runs{0};
  Task<void> first([&] { coalescer.run("k", [] { return true; }, [&] { ++runs, oldGate.pass(); }); });
  oldGate.waitUntilEntered();
  first.cancel();
  // The job can be entered before the waiter has installed its cancellation
  // handler; a cancel landing in that window frees the key from the waiting
  // thread as soon as the handler is installed, so wait for it to go.
  while (!coalescer.inFlightKeys().empty()) std::this_thread::yield();
  // The old job sees the cancellation and its caller gets the error.
  EXPECT_THROW(first.value(), CancellationError);
  // A fresh caller starts a new job.
  coalescer.run("k", [] { return true; }, [&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

TEST(DecodeCoalescer, ANewCallerStartsFreshWhileTheCancelledJobWindsDown) {
  DecodeCoalescer coalescer;
  Gate oldGate;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> runs{0};
  // This job ignores cancellation until released, like a decode in progress.
  Task<void> first([&] { coalescer.run("k", [] { return true; }, [&] { ++runs, oldGate.pass(); }); });
  oldGate.waitUntilEntered();
  Task<void> stubborn([&] {
    coalescer.run("s", [] { return true; }, [&] { released.wait(); });
  });
  while (coalescer.inFlightKeys().size() < 2) std::this_thread::yield();
  stubborn.cancel();
  // A cancel that lands between the claim and the waiter's handler leaves
  // from the waiting thread as soon as the handler is installed, so wait for
  // the key to go rather than assume it went on this thread.
  while (coalescer.inFlightKeys() != std::vector<std::string>{"k"}) std::this_thread::yield();
  bool ranFresh = false;
  coalescer.run("s", [] { return true; }, [&] { ranFresh = true; });
  EXPECT_TRUE(ranFresh);
  EXPECT_FALSE(stubborn.isFinished());
  release.set_value();
  EXPECT_NO_THROW(stubborn.value());  // the job did not observe the cancellation
  oldGate.open();
  first.value();
}

TEST(DecodeCoalescer, AStartersJobRunsOnItsThreadAtItsPriority) {
  if (const int niceness = ::getpriority(PRIO_PROCESS, 0); niceness >= kBackgroundThreadNiceness)
    GTEST_SKIP() << "the tests already run at niceness " << niceness;
  // The proxies of a regeneration are made on a thread of its own at
  // lowered priority: the decode its job makes stays there, behind the
  // photographer's work, instead of on a thread of the pool.
  DecodeCoalescer coalescer;
  std::thread::id starter;
  std::thread::id ran;
  bool lowered = false;
  bool ownLowered = false;
  std::thread thread([&] {
    ownLowered = lowerThreadPriority();
    starter = std::this_thread::get_id();
    coalescer.run("k", [] { return true; }, [&] {
      ran = std::this_thread::get_id();
      lowered = threadPriorityIsLowered();
    });
  });
  thread.join();
  ASSERT_TRUE(ownLowered);
  EXPECT_EQ(ran, starter);
  EXPECT_TRUE(lowered);
}

TEST(DecodeCoalescer, AForegroundJoinerPromotesTheStartersScope) {
  LogCapture capture;
  DecodeCoalescer coalescer;
  Gate gate;
  std::shared_ptr<NativeDomainAccessScope> starterScope;
  Task<void> first([&] {
    withExtendedNativeDomainAccess(NativeDomainAccessPriority::background, [&] {
      coalescer.run("k", [] { return true; }, [&] {
        starterScope = NativeDomainAccess::current.get();
        gate.pass();
      });
    });
  });
  gate.waitUntilEntered();
  ASSERT_TRUE(starterScope);
  EXPECT_EQ(starterScope->requestedPriority(), NativeDomainAccessPriority::background);
  Task<void> second([&] {
    withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground,
                                   [&] { coalescer.run("k", [] { return true; }, [] {}); });
  });
  waitForJoins(capture, 1);
  gate.open();
  first.value();
  second.value();
  EXPECT_EQ(starterScope->requestedPriority(), NativeDomainAccessPriority::foreground);
}


TEST(DecodeCoalescer, SlotHoldersThatJoinJobsWaitingForASlotLetThemDecode) {
  // Every slot of the limiter is held by background work admitted before it
  // started (a regeneration's generations), and each of them joins a job a
  // display started for the same photo, whose decode still waits for a
  // slot: the holders give their slots back while they wait, the display's
  // decodes run, and every caller ends. With one slot and with two, as on a
  // machine of one or two cores.
  for (const std::int64_t total : {std::int64_t{1}, std::int64_t{2}}) {
    SCOPED_TRACE(total);
    const auto limiter = std::make_shared<DecodeLimiter>();
    limiter->setTotal(total);
    withDependencies(
        [&](DependencyValues& values) { values.set<DecodeLimiterClient>(DecodeLimiterClient::forwardingTo(limiter)); },
        [&] {
          DecodeCoalescer coalescer;
          std::vector<std::shared_ptr<NativeDomainAccessScope>> holders;
          for (std::int64_t i = 0; i < total; ++i) {
            holders.push_back(std::make_shared<NativeDomainAccessScope>(NativeDomainAccessPriority::background,
                                                                        dependency<DecodeLimiterClient>()));
            holders.back()->acquireBeforeUse();
          }
          ASSERT_EQ(limiter->usage().inFlight, total);
          std::atomic<int> decodes{0};
          std::atomic<int> displaysWaiting{0};
          std::vector<Task<void>> displays;
          for (std::int64_t i = 0; i < total; ++i) {
            displays.emplace_back([&, key = std::to_string(i)] {
              withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
                coalescer.run(key, [] { return true; }, [&] {
                  ++displaysWaiting;
                  withNativeDomainAccess([&] { ++decodes; });
                });
              });
            });
          }
          // Until both displays' decodes are queued at the limiter.
          while (limiter->usage().waiting < total) std::this_thread::yield();
          std::vector<Task<void>> generations;
          for (std::int64_t i = 0; i < total; ++i) {
            generations.emplace_back([&, i, key = std::to_string(i)] {
              withNativeDomainAccessScope(holders[static_cast<std::size_t>(i)],
                                          [&] { coalescer.run(key, [&] { return decodes > i; }, [] {}); });
            });
          }
          // A guard, not a timing: a deadlock ends here, and the limiter is
          // widened so that the test process can go on.
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
          bool finished = false;
          while (!finished && std::chrono::steady_clock::now() < deadline) {
            finished = std::all_of(displays.begin(), displays.end(), [](const Task<void>& t) { return t.isFinished(); }) &&
                       std::all_of(generations.begin(), generations.end(),
                                   [](const Task<void>& t) { return t.isFinished(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          EXPECT_TRUE(finished) << "the holders and the displays wait for each other: " << limiter->usage().inFlight
                                << " slots held, " << limiter->usage().waiting << " waiting";
          if (!finished) limiter->setTotal(4 * total);
          for (auto& display : displays) display.value();
          for (auto& generation : generations) generation.value();
          EXPECT_EQ(decodes, total);
          EXPECT_EQ(limiter->usage(), (DecodeLimiterUsage{0, 0}));
        });
  }
}

}  // namespace
}  // namespace pelora
