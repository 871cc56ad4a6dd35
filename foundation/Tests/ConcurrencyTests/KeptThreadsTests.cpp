// Threads kept between pieces of work: a piece reuses an idle thread rather
// than starting one, pieces that overlap get threads of their own, the
// background ones run at the lowered priority, the caller's task-locals come
// along, an idle thread ends after its timeout, a refused start leaves the
// piece to the caller, and a bounded set of threads queues pieces behind its
// busy ones.
#include "Concurrency/KeptThreads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Concurrency/TaskLocal.h"
#include "Concurrency/Threads.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

TaskLocal<std::string> pieceName;

// What one piece saw, and a way to wait for it.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  int done = 0;
  pid_t thread = 0;
  int niceness = 0;
  std::string name;

  void note() {
    const std::lock_guard lock(mutex);
    thread = ::gettid();
    niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    name = pieceName.get();
    ++done;
    changed.notify_all();
  }
  bool waitFor(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return done >= count; });
  }
};

// Polls `condition` for at most ten seconds.
template <class F>
bool waitUntil(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(KeptThreads, PiecesOneAfterAnotherRunOnOneKeptThreadWithTheCallersTaskLocals) {
  KeptThreads threads({.idleTimeout = 10s});
  Seen first, second;
  {
    const TaskLocal<std::string>::Binding name(pieceName, "first");
    ASSERT_TRUE(threads.run([&] { first.note(); }));
  }
  ASSERT_TRUE(first.waitFor(1));
  ASSERT_TRUE(waitUntil([&] { return threads.idle() == 1; }));
  ASSERT_TRUE(threads.run([&] { second.note(); }));
  ASSERT_TRUE(second.waitFor(1));
  EXPECT_EQ(first.name, "first");
  EXPECT_EQ(second.name, "");
  EXPECT_NE(first.thread, ::gettid());
  EXPECT_EQ(second.thread, first.thread);
  EXPECT_EQ(threads.threads(), 1);
}

TEST(KeptThreads, OverlappingPiecesGetThreadsOfTheirOwnAtTheBackgroundPriority) {
  KeptThreads threads({.background = true, .idleTimeout = 10s});
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  Seen seen[2];
  for (auto& piece : seen) {
    ASSERT_TRUE(threads.run([&] {
      std::unique_lock lock(mutex);
      ++running;
      changed.notify_all();
      // Both run at once, or neither ends.
      changed.wait_for(lock, 10s, [&] { return running == 2; });
      lock.unlock();
      piece.note();
    }));
  }
  ASSERT_TRUE(seen[0].waitFor(1) && seen[1].waitFor(1));
  EXPECT_NE(seen[0].thread, seen[1].thread);
  const int caller = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  for (const auto& piece : seen) EXPECT_EQ(piece.niceness, std::max(caller, kBackgroundThreadNiceness));
  EXPECT_EQ(threads.threads(), 2);
}

TEST(KeptThreads, AnIdleThreadEndsAfterItsTimeout) {
  KeptThreads threads({.idleTimeout = 50ms});
  Seen seen;
  ASSERT_TRUE(threads.run([&] { seen.note(); }));
  ASSERT_TRUE(seen.waitFor(1));
  EXPECT_TRUE(waitUntil([&] { return threads.threads() == 0; }));
  // And a later piece starts another.
  ASSERT_TRUE(threads.run([&] { seen.note(); }));
  EXPECT_TRUE(seen.waitFor(2));
}

TEST(KeptThreads, ARefusedStartLeavesThePieceToTheCaller) {
  KeptThreads threads({.idleTimeout = 10s});
  ExpectedIssues refusal("refused to start another thread");
  bool ran = false;
  {
    RefusedThreadStarts refused(1);
    EXPECT_FALSE(threads.run([&] { ran = true; }));
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(threads.threads(), 0);
  Seen seen;
  ASSERT_TRUE(threads.run([&] { seen.note(); }));
  EXPECT_TRUE(seen.waitFor(1));
}

// A thread of a bounded set started by a caller of lowered priority has
// that priority for good, and ends after its piece; a piece queued behind
// it meanwhile, while the bound held, is run before it ends, not left in
// the queue with no thread to take it.
TEST(KeptThreads, APieceQueuedBehindAThreadOfLoweredPriorityIsRunBeforeItEnds) {
  if (const int niceness = ::getpriority(PRIO_PROCESS, 0); niceness >= kBackgroundThreadNiceness)
    GTEST_SKIP() << "the tests already run at niceness " << niceness;
  KeptThreads threads({.idleTimeout = 10s, .maximumThreads = 1});
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  Seen first, second;
  std::thread lowered([&] {
    ASSERT_TRUE(lowerThreadPriority());
    ASSERT_TRUE(threads.run([&] {
      first.note();
      std::unique_lock lock(mutex);
      changed.wait_for(lock, 10s, [&] { return release; });
    }));
  });
  lowered.join();
  ASSERT_TRUE(first.waitFor(1));
  ASSERT_TRUE(threads.run([&] { second.note(); }));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_TRUE(second.waitFor(1)) << "the queued piece was left with no thread";
  EXPECT_TRUE(waitUntil([&] { return threads.threads() == 0; })) << "the lowered thread stays";
}

// Without a bound, a piece queued while every thread is busy gets a thread
// started for it. A busy thread whose piece lowered its priority ends once
// out of the piece, as before: it does not take the piece the new thread
// was started for, which would then run behind every other program.
TEST(KeptThreads, APieceGivenAThreadOfItsOwnNeverRunsOnAThreadWhosePriorityWasLowered) {
  if (const int niceness = ::getpriority(PRIO_PROCESS, 0); niceness >= kBackgroundThreadNiceness)
    GTEST_SKIP() << "the tests already run at niceness " << niceness;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    KeptThreads threads({.idleTimeout = 10s});
    std::atomic<bool> lowered{false}, queued{false};
    Seen first, second;
    ASSERT_TRUE(threads.run([&] {
      first.note();
      lowered.store(lowerThreadPriority());
      // Out of the piece right as the next is queued, before the thread
      // started for it is under way.
      while (!queued.load()) std::this_thread::yield();
    }));
    ASSERT_TRUE(first.waitFor(1));
    ASSERT_TRUE(waitUntil([&] { return lowered.load(); }));
    ASSERT_TRUE(threads.run([&] { second.note(); }));
    queued.store(true);
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_NE(second.thread, first.thread);
    EXPECT_LT(second.niceness, kBackgroundThreadNiceness) << "the piece ran at the lowered priority";
    if (HasFailure()) break;
  }
}

// A piece's captures can hold the last owner of the threads it runs on (the
// task-locals of a caller that has gone on, whose dependencies own them):
// they go once the piece has run, on that very thread, which ends the
// threads there. The end waits for the other threads, never for the one it
// runs on, which ends once it is out of the piece; the owner's other
// captures go with it.
TEST(KeptThreads, ThreadsWhoseLastOwnerAPieceLetsGoEndOnTheirOwnThread) {
  for (const int others : {0, 1}) {
    SCOPED_TRACE(others);
    // Told once the threads are gone: made before them, it goes after them.
    struct Gone {
      std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
      ~Gone() { flag->store(true); }
    };
    struct Owner {
      Gone gone;
      KeptThreads threads{KeptThreads::Options{.idleTimeout = 10s}};
    };
    auto owner = std::make_shared<Owner>();
    const auto gone = owner->gone.flag;
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    Seen running;
    // Another thread of the same set, busy meanwhile.
    if (others == 1) {
      ASSERT_TRUE(owner->threads.run([&] {
        running.note();
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 10s, [&] { return release; });
      }));
      ASSERT_TRUE(running.waitFor(1));
    }
    // The piece holds the owner until the caller has let go of it.
    bool letGo = false;
    Seen last;
    ASSERT_TRUE(owner->threads.run([&, keep = owner] {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, 10s, [&] { return letGo; });
      lock.unlock();
      last.note();
    }));
    owner.reset();
    {
      std::lock_guard lock(mutex);
      letGo = true;
    }
    changed.notify_all();
    ASSERT_TRUE(last.waitFor(1));
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(waitUntil([&] { return gone->load(); })) << "the threads' end waits for the thread it runs on";
  }
}

// With a bound, a piece that finds the threads busy waits for one of them:
// at the bound without asking for another, below it when the system refuses
// one. Only with no thread alive is the piece left to the caller; once the
// threads are ended, a later piece starts one again.
TEST(KeptThreads, ABoundedSetQueuesPiecesBehindItsBusyThreads) {
  struct Case {
    int bound;
    int startsAsked;  // for the second piece, while the first runs
  };
  for (const Case& c : {Case{1, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.bound);
    KeptThreads threads({.idleTimeout = 10s, .maximumThreads = c.bound});
    ExpectedIssues refusal("refused to start another thread");
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    Seen first, second;
    ASSERT_TRUE(threads.run([&] {
      first.note();
      std::unique_lock lock(mutex);
      changed.wait_for(lock, 10s, [&] { return release; });
    }));
    ASSERT_TRUE(first.waitFor(1));
    {
      RefusedThreadStarts refused(100);
      ASSERT_TRUE(threads.run([&] { second.note(); }));
      EXPECT_EQ(refused.refused(), c.startsAsked);
      {
        std::lock_guard lock(mutex);
        release = true;
      }
      changed.notify_all();
      ASSERT_TRUE(second.waitFor(1));
      EXPECT_EQ(second.thread, first.thread);
      EXPECT_EQ(threads.threads(), 1);

      threads.endThreads();
      EXPECT_EQ(threads.threads(), 0);
      bool ran = false;
      EXPECT_FALSE(threads.run([&] { ran = true; }));
      EXPECT_FALSE(ran);
    }
    Seen third;
    ASSERT_TRUE(threads.run([&] { third.note(); }));
    EXPECT_TRUE(third.waitFor(1));
  }
}

}  // namespace
}  // namespace pelora
