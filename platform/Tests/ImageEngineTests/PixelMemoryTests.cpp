#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/PixelMemory.h"
#include "ImageEngine/ProcessMemory.h"
#include "ImageEngine/TileBuffer.h"

namespace pelora {
namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;

// Each test starts from an empty pool with the default bound and leaves it so.
struct PixelMemoryTest : ::testing::Test {
  void SetUp() override {
    if (!PixelMemory::keepsBlocks) GTEST_SKIP() << "sanitized builds keep no blocks";
    PixelMemory::releaseKept();
  }
  void TearDown() override {
    PixelMemory::setKeptLimit(PixelMemory::defaultKeptLimit);
    PixelMemory::releaseKept();
  }
};

TEST_F(PixelMemoryTest, AFreedPlaneIsHandedOutAgain) {
  const auto before = PixelMemory::statistics();
  const std::byte* first = nullptr;
  {
    const auto plane = PixelMemory::allocate(24 * kMB, false);
    first = plane.get();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
    EXPECT_EQ(PixelMemory::statistics().inUseBytes, before.inUseBytes + 24 * kMB);
  }
  EXPECT_EQ(PixelMemory::statistics().inUseBytes, before.inUseBytes);
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 24 * kMB);
  // A little smaller fits the kept block; nothing new is mapped.
  const auto again = PixelMemory::allocate(22 * kMB, false);
  EXPECT_EQ(again.get(), first);
  const auto after = PixelMemory::statistics();
  EXPECT_EQ(after.inUseBytes, before.inUseBytes + 24 * kMB);
  EXPECT_EQ(after.reuses, before.reuses + 1);
  EXPECT_EQ(after.mappings, before.mappings + 1);
  EXPECT_EQ(after.keptBytes, 0u);
}

// A kept block much larger than a request is not given whole: the request
// takes its start and the rest stays kept for the next, so that sizes no
// earlier render freed find pages the process holds (a new look's first
// frame); parts freed again join into the block they came from, and only
// into it.
TEST_F(PixelMemoryTest, ALargerKeptBlockIsSharedOutAndJoinedAgain) {
  const std::byte* base = nullptr;
  {
    const auto plane = PixelMemory::allocate(40 * kMB, false);
    base = plane.get();
  }
  const auto before = PixelMemory::statistics();
  {
    const auto small = PixelMemory::allocate(16 * kMB, false);  // 40 MB is more than a quarter larger
    EXPECT_EQ(small.get(), base);
    EXPECT_EQ(PixelMemory::statistics().keptBytes, 24 * kMB);
    const auto second = PixelMemory::allocate(15 * kMB, false);
    EXPECT_EQ(second.get(), base + 16 * kMB);
    std::memset(small.get(), 1, 16 * kMB);  // the parts do not overlap
    std::memset(second.get(), 2, 15 * kMB);
    EXPECT_EQ(small.get()[16 * kMB - 1], std::byte{1});
    const auto after = PixelMemory::statistics();
    EXPECT_EQ(after.mappings, before.mappings);
    EXPECT_EQ(after.reuses, before.reuses + 2);
    EXPECT_EQ(after.keptBytes, 8 * kMB);
    EXPECT_EQ(after.inUseBytes, before.inUseBytes + 32 * kMB);
  }
  // Freed, the parts are one block again, which serves a request of its size.
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 40 * kMB);
  {
    const auto whole = PixelMemory::allocate(39 * kMB, false);
    EXPECT_EQ(whole.get(), base);
    EXPECT_EQ(PixelMemory::statistics().mappings, before.mappings);
  }
  // Only a request larger than every kept block maps a new one.
  {
    const auto large = PixelMemory::allocate(41 * kMB, false);
    EXPECT_EQ(PixelMemory::statistics().mappings, before.mappings + 1);
    EXPECT_EQ(PixelMemory::statistics().keptBytes, 40 * kMB);
  }
  // Two mappings are never joined, even where they lie side by side.
  const auto statistics = PixelMemory::statistics();
  EXPECT_EQ(statistics.keptBytes, 40 * kMB + 42 * kMB);
  const auto fits = PixelMemory::allocate(80 * kMB, false);
  EXPECT_EQ(PixelMemory::statistics().mappings, statistics.mappings + 1);
}

TEST_F(PixelMemoryTest, KeptBlocksStayWithinTheBoundOldestReleasedFirst) {
  PixelMemory::setKeptLimit(40 * kMB);
  std::byte* newest = nullptr;
  {
    auto a = PixelMemory::allocate(16 * kMB, false);
    auto b = PixelMemory::allocate(16 * kMB, false);
    auto c = PixelMemory::allocate(16 * kMB, false);
    newest = c.get();
    a.reset();
    b.reset();
    c.reset();  // a goes to make room
  }
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 32 * kMB);
  const auto d = PixelMemory::allocate(16 * kMB, false);
  const auto e = PixelMemory::allocate(16 * kMB, false);
  EXPECT_TRUE(d.get() == newest || e.get() == newest);
  // A block larger than the whole bound is never kept; a lower bound
  // releases at once.
  { const auto huge = PixelMemory::allocate(64 * kMB, false); }
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 0u);
  { const auto f = PixelMemory::allocate(16 * kMB, false); }
  PixelMemory::setKeptLimit(8 * kMB);
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 0u);
}

TEST_F(PixelMemoryTest, ZeroedPlanesAreZeroEvenWhenReused) {
  for (const std::size_t bytes : {8 * kMB, 48 * kMB, std::size_t{1000}}) {
    {
      const auto dirty = PixelMemory::allocate(bytes, false);
      std::memset(dirty.get(), 0xA5, bytes);
    }
    const auto clean = PixelMemory::allocate(bytes, true);
    EXPECT_TRUE(std::all_of(clean.get(), clean.get() + bytes, [](std::byte b) { return b == std::byte{0}; }))
        << bytes;
  }
  // A bitmap asks for zeroes; an uninitialised one may see earlier pixels.
  {
    Bitmap dirty = Bitmap::uninitialized(PixelFormat::rgbaf, 1024, 1024);
    std::memset(dirty.mutableData(), 0xFF, dirty.byteCount());
  }
  const Bitmap bitmap(PixelFormat::rgbaf, 1000, 1000);
  EXPECT_TRUE(std::all_of(bitmap.data(), bitmap.data() + bitmap.byteCount(), [](std::byte b) { return b == std::byte{0}; }));
}

TEST_F(PixelMemoryTest, ReleasingFreedMemoryGivesBackTheKeptAndPooledBlocks) {
  { const auto plane = PixelMemory::allocate(24 * kMB, false); }
  engine::freeScratch(engine::allocateScratch(2 * kMB));
  ASSERT_EQ(PixelMemory::statistics().keptBytes, 24 * kMB);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  ASSERT_GT(engine::pooledScratchBytes(), 0u);
#endif
  releaseFreedMemory();
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 0u);
  EXPECT_EQ(engine::pooledScratchBytes(), 0u);
  // The bound stays: a plane freed afterwards is kept again.
  EXPECT_EQ(PixelMemory::statistics().keptLimit, PixelMemory::defaultKeptLimit);
}

// The allocator is set up as the engine wants it without its host asking
// (nothing in this program calls configureProcessAllocator): glibc's
// defaults would, after a large block was freed, serve later blocks of its
// size from the arenas and keep them there, keep up to twice that size free
// at the end of a heap, and give every thread an arena of its own.
// The heaps are measured while the releaser is quiet: a trim of its own
// (asked by an earlier test, or its idle release) would give back the free
// pages the tests count on. A trim asked for now runs after whatever it is
// doing, and work noted now puts its idle release off for its delay.
struct ProcessAllocator : ::testing::Test {
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitized builds allocate through the sanitizer";
#endif
    trimFreedHeapSoon();
    ASSERT_TRUE(waitForFreedMemoryReleases(std::chrono::seconds(30)));
    noteFreedMemoryWork(false);
  }
};

TEST_F(ProcessAllocator, LargeBlocksAreMappedOnTheirOwnEveryTimeWithoutTheHostSettingItUp) {
  const auto mapped = [] { return ::mallinfo2().hblkhd; };
  // A block is mapped only when no free chunk of the heaps can hold it, and
  // the tests before this one may have left a hundred megabytes and more
  // free in them: the block asked for is larger than all of that.
  const std::size_t size = 8 * kMB + ::mallinfo2().fordblks;
  for (int round = 0; round < 3; ++round) {
    const std::size_t before = mapped();
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    const std::size_t held = mapped();
    EXPECT_GE(held, before + size) << "round " << round;
    std::free(block);
    EXPECT_LE(mapped() + size, held) << "round " << round;
  }
}

TEST_F(ProcessAllocator, AHeapGivesBackTheFreeSpaceAtItsEndAfterALargeBlockWasFreed) {
  // A large block, mapped and freed (glibc's defaults would raise the
  // heap's trim threshold to twice its size).
  void* large = std::malloc(8 * kMB);
  ASSERT_NE(large, nullptr);
  std::memset(large, 1, 8 * kMB);
  std::free(large);
  // This thread's heap grows by 8 MiB of blocks below the mapping size and
  // shrinks again when they are freed, newest first.
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i) {
    blocks.push_back(std::malloc(128 << 10));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), 1, 128 << 10);
  }
  while (!blocks.empty()) {
    std::free(blocks.back());
    blocks.pop_back();
  }
  // What the main heap keeps free at its end: less than the size from
  // which blocks are mapped, not the 16 MiB glibc would have raised it to.
  EXPECT_LT(::mallinfo2().keepcost, PixelMemory::pooledMinimum);
}

// Below that size the end of a heap stays for the next work: a proxy
// encode's buffers, freed after every photo, are neither given back nor
// faulted in anew by the next, until the process gives its freed memory back.
TEST_F(ProcessAllocator, AFewMegabytesFreedAtAHeapsEndAreNotFaultedInAnewByTheNextWork) {
  const auto faults = [] {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
  };
  constexpr std::size_t kBytes = 3 * kMB;
  const auto work = [&] {
    void* block = std::malloc(kBytes);
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return 0L;
    const long before = faults();
    std::memset(block, 1, kBytes);
    const long faulted = faults() - before;
    std::free(block);
    return faulted;
  };
  work();
  // Some faults are the test's own (its counters, a page of the stack).
  EXPECT_LT(work(), 16L);
  releaseFreedMemory();
  EXPECT_LT(::mallinfo2().keepcost, 1 * kMB);
}

// Threads that allocate at once share the bounded arenas.
TEST_F(ProcessAllocator, ThreadsShareABoundedNumberOfArenas) {
  const int bound = std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 2, 8);
  const auto arenas = [] {
    char* text = nullptr;
    std::size_t length = 0;
    FILE* stream = ::open_memstream(&text, &length);
    ::malloc_info(0, stream);
    std::fclose(stream);
    int count = 0;
    for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++count;
    std::free(text);
    return count;
  };
  std::mutex mutex;
  std::condition_variable all;
  int allocated = 0;
  const int threads = 3 * bound + 4;
  {
    std::vector<std::jthread> allocating;
    for (int t = 0; t < threads; ++t)
      allocating.emplace_back([&] {
        void* block = std::malloc(1000);
        std::unique_lock lock(mutex);
        ++allocated;
        all.notify_all();
        // Every thread holds its block until all have one.
        all.wait_for(lock, std::chrono::seconds(30), [&] { return allocated == threads; });
        lock.unlock();
        std::free(block);
      });
  }
  ASSERT_EQ(allocated, threads);
  EXPECT_LE(arenas(), bound);
}

// Each test starts with nothing asked of the releaser and leaves its idle
// delay as it found it.
struct FreedMemoryReleaseTest : PixelMemoryTest {
  void SetUp() override {
    PixelMemoryTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(waitForFreedMemoryReleases(std::chrono::seconds(30)));
  }
  void TearDown() override {
    setIdleReleaseDelay(std::chrono::seconds(30));
    PixelMemoryTest::TearDown();
  }
  // Waits at most `guard` for `done`.
  template <class F>
  static bool eventually(F done, std::chrono::milliseconds guard = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

TEST_F(FreedMemoryReleaseTest, BlocksKeptAfterTheWorkGoBackOnceItHasBeenIdleForTheDelay) {
  setIdleReleaseDelay(std::chrono::milliseconds(100));
  // Counted before the work: on a busy machine the release may come before
  // this thread runs again after the frees.
  const auto releasesBefore = freedMemoryReleaseStatistics().releases;
  { const auto plane = PixelMemory::allocate(24 * kMB, false); }
  engine::freeScratch(engine::allocateScratch(2 * kMB));
  // The release is counted once it has given the blocks back: waited for too.
  EXPECT_TRUE(eventually([&] {
    return PixelMemory::statistics().keptBytes == 0 && engine::pooledScratchBytes() == 0 &&
           freedMemoryReleaseStatistics().releases > releasesBefore;
  }));
  // The bound stays: a plane freed afterwards is kept again.
  { const auto plane = PixelMemory::allocate(24 * kMB, false); }
  EXPECT_EQ(PixelMemory::statistics().keptLimit, PixelMemory::defaultKeptLimit);
}

TEST_F(FreedMemoryReleaseTest, KeptBlocksStayWhileTheWorkGoesOn) {
  // Work comes first, so that the idle time counts from it: the tests before
  // may have left their kept blocks idle for longer than the delay set here,
  // and shortening it would release them at once.
  { const auto plane = PixelMemory::allocate(24 * kMB, false); }
  setIdleReleaseDelay(std::chrono::seconds(2));
  const auto before = PixelMemory::statistics();
  const auto releasesBefore = freedMemoryReleaseStatistics().releases;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    { const auto plane = PixelMemory::allocate(24 * kMB, false); }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The first block, kept, is handed out again each time.
  EXPECT_EQ(PixelMemory::statistics().mappings, before.mappings);
  EXPECT_EQ(freedMemoryReleaseStatistics().releases, releasesBefore);
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 24 * kMB);
}

TEST_F(FreedMemoryReleaseTest, AReleaseAskedForGivesEverythingBack) {
  { const auto plane = PixelMemory::allocate(24 * kMB, false); }
  engine::freeScratch(engine::allocateScratch(2 * kMB));
  releaseFreedMemorySoon();
  ASSERT_TRUE(waitForFreedMemoryReleases(std::chrono::seconds(20)));
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 0u);
  EXPECT_EQ(engine::pooledScratchBytes(), 0u);
}

// A release asked for while bitmaps too small for the pools are still being
// made (an import of small photos whose queue went idle for a moment) waits
// until they have stopped for the settling time, as for pooled ones: it
// would take the answers and pages the work still reads.
TEST_F(FreedMemoryReleaseTest, AReleaseAskedForWaitsForTheSmallBitmapsWorkToSettle) {
  const auto releasesBefore = freedMemoryReleaseStatistics().releases;
  releaseFreedMemorySoon();
  // Past the settling time of the request itself.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5500);
  while (std::chrono::steady_clock::now() < until) {
    { const auto bitmap = PixelMemory::allocate(320 * 240 * 4, false); }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(freedMemoryReleaseStatistics().releases, releasesBefore);
  ASSERT_TRUE(waitForFreedMemoryReleases(std::chrono::seconds(20)));
  EXPECT_EQ(freedMemoryReleaseStatistics().releases, releasesBefore + 1);
}

// Requests from many threads at once are merged into a few trims instead of
// one trim each queuing on the allocator's locks.
TEST_F(FreedMemoryReleaseTest, TrimsAskedForAtOnceAreMerged) {
  const auto trimsBefore = freedMemoryReleaseStatistics().trims;
  constexpr int kThreads = 32, kRequests = 20;
  {
    std::vector<std::jthread> asking;
    for (int t = 0; t < kThreads; ++t)
      asking.emplace_back([] {
        for (int r = 0; r < kRequests; ++r) trimFreedHeapSoon();
      });
  }
  ASSERT_TRUE(waitForFreedMemoryReleases(std::chrono::seconds(20)));
  const auto trims = freedMemoryReleaseStatistics().trims - trimsBefore;
  EXPECT_GE(trims, 1u);
  EXPECT_LT(trims, static_cast<unsigned long long>(kThreads * kRequests) / 4);
}

}  // namespace
}  // namespace pelora
