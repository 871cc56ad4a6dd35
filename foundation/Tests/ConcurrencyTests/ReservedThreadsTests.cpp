// Threads reserved ahead: starts made inside a scope run on them, as the
// starter's own threads (joined, detached, with their results), a start the
// reserve cannot serve goes to the system, a refused reserve starts fewer,
// and threads never handed a start end with their reserve.
#include "Concurrency/ReservedThreads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/PidsLimit.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

void* answerSeven(void*) { return reinterpret_cast<void*>(std::intptr_t{7}); }

TEST(ReservedThreads, StartsInAScopeRunOnTheReserveAsTheStartersOwnThreads) {
  const auto reserve = ThreadReserve::make();
  ASSERT_EQ(reserve->add(3), 3);
  EXPECT_EQ(reserve->available(), 3);
  std::vector<std::thread> started;
  std::atomic<int> ran{0};
  pthread_t raw{};
  {
    const ThreadReserve::Scope scope(reserve);
    for (int i = 0; i < 2; ++i) started.emplace_back([&] { ran.fetch_add(1); });
    // A raw start keeps its routine's result for the join.
    ASSERT_EQ(::pthread_create(&raw, nullptr, &answerSeven, nullptr), 0);
    // The reserve is empty now: this start is the system's.
    started.emplace_back([&] { ran.fetch_add(1); });
  }
  void* answer = nullptr;
  ASSERT_EQ(::pthread_join(raw, &answer), 0);
  EXPECT_EQ(answer, reinterpret_cast<void*>(std::intptr_t{7}));
  for (auto& thread : started) thread.join();
  EXPECT_EQ(ran.load(), 3);
  EXPECT_EQ(reserve->handed(), 3);
  EXPECT_EQ(reserve->missed(), 1);
  EXPECT_EQ(reserve->available(), 0);
}

TEST(ReservedThreads, ADetachedStartRunsOnAReservedThreadThatNobodyJoins) {
  const auto reserve = ThreadReserve::make();
  ASSERT_EQ(reserve->add(1), 1);
  std::atomic<bool> ran{false};
  {
    const ThreadReserve::Scope scope(reserve);
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread{};
    ASSERT_EQ(::pthread_create(
                  &thread, &attributes,
                  [](void* flag) -> void* {
                    static_cast<std::atomic<bool>*>(flag)->store(true);
                    return nullptr;
                  },
                  &ran),
              0);
    ::pthread_attr_destroy(&attributes);
  }
  EXPECT_EQ(reserve->handed(), 1);
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
       !ran && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::yield();
  EXPECT_TRUE(ran);
}

TEST(ReservedThreads, AStartAskingForALargerStackThanTheReservesIsTheSystems) {
  const auto reserve = ThreadReserve::make(std::size_t{1} << 20);
  ASSERT_EQ(reserve->add(1), 1);
  const ThreadReserve::Scope scope(reserve);
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, std::size_t{4} << 20);
  pthread_t thread{};
  ASSERT_EQ(::pthread_create(&thread, &attributes, &answerSeven, nullptr), 0);
  ::pthread_attr_destroy(&attributes);
  ::pthread_join(thread, nullptr);
  EXPECT_EQ(reserve->handed(), 0);
  EXPECT_EQ(reserve->missed(), 1);
  EXPECT_EQ(reserve->available(), 1);
}

TEST(ReservedThreads, ARefusedThreadEndsTheReservingAndIsReportedOnce) {
  const auto reserve = ThreadReserve::make();
  ExpectedIssues refusal("refused to start another thread");
  {
    RefusedThreadStarts refused(2);
    EXPECT_EQ(reserve->add(4), 0);
    EXPECT_EQ(reserve->add(4), 0);
    EXPECT_EQ(refused.refused(), 2);
  }
  EXPECT_EQ(reserve->add(4), 4);
  EXPECT_EQ(reserve->available(), 4);
  EXPECT_EQ(refusal.matched(), 1);
}

// The ids of this process's threads.
std::set<std::string> threadIds() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

TEST(ReservedThreads, ThreadsNeverHandedAStartEndWithTheirReserve) {
  // The reserve's threads are told by their ids: the task pool's idle
  // workers, which earlier tests left, may end meanwhile.
  const auto before = threadIds();
  std::set<std::string> started;
  {
    const auto reserve = ThreadReserve::make();
    ASSERT_EQ(reserve->add(5), 5);
    for (const auto& id : threadIds())
      if (!before.contains(id)) started.insert(id);
    EXPECT_GE(started.size(), 5u);
  }
  const auto after = threadIds();
  std::size_t left = 0;
  for (const auto& id : started) left += after.contains(id);
  EXPECT_LE(left + 5, started.size()) << left << " of the " << started.size() << " threads started are still there";
}

// A library that cannot take a refusal (here: this executable, whose
// routine the starts run) has its starts served by its reserve; one the
// reserve cannot serve goes to the system, and, in a copy of the test
// process the system lets start no thread for a while, waits for it instead
// of failing.
TEST(ReservedThreads, AServedLibrarysStartBeyondItsReserveWaitsForTheSystemRatherThanFail) {
  std::string whyNot;
  if (!testing::PidsLimit::available(whyNot)) GTEST_SKIP() << whyNot;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(120);  // a hang fails the test
        setIssueHandler([](const Issue&) {});
        const auto reserve = ThreadReserve::make();
        if (reserve->add(1) != 1) std::_Exit(3);
        ThreadReserve::serveLibrary("ConcurrencyTests", reserve);
        std::string reason;
        auto limit = testing::PidsLimit::hold(0, reason);
        if (!limit) std::_Exit(4);
        const int held = limit->tasks();
        pthread_t first{};
        pthread_t second{};
        if (::pthread_create(&first, nullptr, &answerSeven, nullptr) != 0) std::_Exit(5);  // the reserved one
        ::pthread_join(first, nullptr);
        // The reserved thread has ended, which leaves room for this one once
        // its task has left the group (a moment after the join returns).
        while (limit->tasks() >= held) std::this_thread::yield();
        std::atomic<bool> lifted{false};
        std::thread lifter([&] {
          while (limit->refusals() == 0) std::this_thread::yield();
          limit->lift();
          lifted = true;
        });
        // Refused by the system, and lifted a moment after it began to wait.
        if (::pthread_create(&second, nullptr, &answerSeven, nullptr) != 0) std::_Exit(6);
        ::pthread_join(second, nullptr);
        lifter.join();
        if (!lifted || reserve->missed() != 1) std::_Exit(7);
        ThreadReserve::serveLibrary("ConcurrencyTests", nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  testing::PidsLimit::removeGroupsOfChildren();
}

}  // namespace
}  // namespace pelora
