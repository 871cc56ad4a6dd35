#include "ImageEngine/PixelMemory.h"

#include <sys/mman.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "ImageEngine/ProcessMemory.h"

namespace pelora {

namespace {

// The allocator is set up as the engine wants it as soon as the engine is
// loaded, whatever its host does (ProcessMemory.h).
[[maybe_unused]] const bool allocatorConfigured = (configureProcessAllocator(), true);

// Blocks are whole huge pages, aligned to them, so the kernel can back them
// with huge pages where it has them.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundedUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

std::byte* mapBlock(std::size_t capacity) {
  const std::size_t length = capacity + kHugePage;
  void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const auto base = roundedUp(start, kHugePage);
  if (base > start) ::munmap(mapping, base - start);
  const std::uintptr_t tail = base + capacity;
  if (start + length > tail) ::munmap(reinterpret_cast<void*>(tail), start + length - tail);
  // Only advice: ignored where the system has no transparent huge pages.
  ::madvise(reinterpret_cast<void*>(base), capacity, MADV_HUGEPAGE);
  return reinterpret_cast<std::byte*>(base);
}

void unmapBlock(std::byte* base, std::size_t capacity) { ::munmap(base, capacity); }

// Zeroes a reused block on every core: a large plane cleared on one would
// take longer than the render that follows spends on it.
void zero(std::byte* memory, std::size_t bytes) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  if (bytes < 8 * kChunk) {
    std::memset(memory, 0, bytes);
    return;
  }
  const auto clear = [&](const tbb::blocked_range<std::size_t>& range) {
    for (std::size_t c = range.begin(); c != range.end(); ++c) {
      const std::size_t offset = c * kChunk;
      std::memset(memory + offset, 0, std::min(kChunk, bytes - offset));
    }
  };
  // Isolated: the caller may hold a lock that other waiting work wants.
  tbb::this_task_arena::isolate(
      [&] { tbb::parallel_for(tbb::blocked_range<std::size_t>(0, (bytes + kChunk - 1) / kChunk), clear); });
}

class Pool {
 public:
  // A kept block for `bytes`, at most a quarter of `bytes` larger than the
  // block a new mapping would make; null if none.
  std::byte* take(std::size_t bytes, std::size_t& capacity) {
    const std::lock_guard lock(mutex_);
    const auto it = kept_.lower_bound(bytes);
    if (it == kept_.end() || it->first > roundedUp(bytes, kHugePage) + bytes / 4) {
      ++mappings_;
      return nullptr;
    }
    capacity = it->first;
    std::byte* base = it->second.base;
    keptBytes_ -= capacity;
    inUseBytes_ += capacity;
    kept_.erase(it);
    ++reuses_;
    return base;
  }

  // Keeps the block unless it alone exceeds the limit; releases the blocks
  // freed longest ago to make room.
  void give(std::byte* base, std::size_t capacity) {
    std::vector<std::pair<std::byte*, std::size_t>> released;
    bool kept = false;
    {
      const std::lock_guard lock(mutex_);
      inUseBytes_ -= capacity;
      if (capacity > limit_) {
        released.emplace_back(base, capacity);
      } else {
        makeRoom(limit_ - capacity, released);
        kept_.emplace(capacity, Kept{base, ++clock_});
        keptBytes_ += capacity;
        kept = true;
      }
    }
    for (const auto& [block, size] : released) unmapBlock(block, size);
    noteFreedMemoryWork(kept);
  }

  // A block of `capacity` bytes newly mapped for a bitmap.
  void mapped(std::size_t capacity) {
    const std::lock_guard lock(mutex_);
    inUseBytes_ += capacity;
  }

  void setLimit(std::size_t bytes) {
    std::vector<std::pair<std::byte*, std::size_t>> released;
    {
      const std::lock_guard lock(mutex_);
      limit_ = bytes;
      makeRoom(limit_, released);
    }
    for (const auto& [block, size] : released) unmapBlock(block, size);
  }

  PixelMemory::Statistics statistics() const {
    const std::lock_guard lock(mutex_);
    return {inUseBytes_, keptBytes_, limit_, reuses_, mappings_};
  }

 private:
  struct Kept {
    std::byte* base;
    std::uint64_t freedAt;
  };

  // Releases the oldest kept blocks until at most `bytes` stay kept.
  void makeRoom(std::size_t bytes, std::vector<std::pair<std::byte*, std::size_t>>& released) {
    while (keptBytes_ > bytes) {
      auto oldest = kept_.begin();
      for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->second.freedAt < oldest->second.freedAt) oldest = it;
      released.emplace_back(oldest->second.base, oldest->first);
      keptBytes_ -= oldest->first;
      kept_.erase(oldest);
    }
  }

  mutable std::mutex mutex_;
  std::multimap<std::size_t, Kept> kept_;  // by capacity
  std::size_t inUseBytes_ = 0, keptBytes_ = 0;
  std::size_t limit_ = PixelMemory::defaultKeptLimit;
  std::uint64_t clock_ = 0, reuses_ = 0, mappings_ = 0;
};

// Never destroyed: bitmaps may go after static destruction began (held by
// oneTBB's workers or by other statics).
Pool& pool() {
  static auto* instance = new Pool;
  return *instance;
}

}  // namespace

std::shared_ptr<std::byte[]> PixelMemory::allocate(std::size_t bytes, bool zeroed) {
  if (!keepsBlocks || bytes < pooledMinimum) {
    void* memory = std::aligned_alloc(64, roundedUp(std::max<std::size_t>(bytes, 1), 64));
    if (memory == nullptr) throw std::bad_alloc();
    if (zeroed) std::memset(memory, 0, bytes);
    return std::shared_ptr<std::byte[]>(static_cast<std::byte*>(memory), [](std::byte* p) { std::free(p); });
  }
  std::size_t capacity = 0;
  std::byte* base = pool().take(bytes, capacity);
  noteFreedMemoryWork(false);
  if (base != nullptr) {
    if (zeroed) zero(base, bytes);
  } else {
    // Fresh anonymous pages read as zero: nothing to clear.
    capacity = roundedUp(bytes, kHugePage);
    base = mapBlock(capacity);
    pool().mapped(capacity);
  }
  return std::shared_ptr<std::byte[]>(base, [capacity](std::byte* p) { pool().give(p, capacity); });
}

PixelMemory::Statistics PixelMemory::statistics() { return pool().statistics(); }

void PixelMemory::setKeptLimit(std::size_t bytes) { pool().setLimit(bytes); }

void PixelMemory::releaseKept() {
  const std::size_t limit = pool().statistics().keptLimit;
  pool().setLimit(0);
  pool().setLimit(limit);
}

}  // namespace pelora
