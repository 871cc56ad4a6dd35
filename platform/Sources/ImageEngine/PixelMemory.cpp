#include "ImageEngine/PixelMemory.h"

#include <sys/mman.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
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
  // Kept memory for `bytes`: a kept block at most a quarter of `bytes`
  // larger than the block a new mapping would make, whole; else the start
  // of the smallest kept block that is larger still, whose rest stays kept
  // (a look's first render needs sizes no earlier render freed, and pages
  // the process holds already cost nothing to hand out again, where fresh
  // ones are faulted in and zeroed by the kernel). Null if no kept block is
  // large enough.
  std::byte* take(std::size_t bytes, std::size_t& capacity, std::byte*& origin) {
    const std::lock_guard lock(mutex_);
    const std::size_t needed = roundedUp(bytes, kHugePage);
    const auto it = kept_.lower_bound(bytes);
    if (it == kept_.end()) {
      ++mappings_;
      return nullptr;
    }
    std::byte* base = it->second.base;
    const std::uint64_t freedAt = it->second.freedAt;
    origin = it->second.origin;
    capacity = it->first;
    forget(it);
    if (capacity > needed + bytes / 4) {
      keep(base + needed, capacity - needed, origin, freedAt);
      capacity = needed;
    }
    inUseBytes_ += capacity;
    ++reuses_;
    return base;
  }

  // Keeps the block unless it alone exceeds the limit, joined with the kept
  // parts of its mapping on either side of it; releases the blocks freed
  // longest ago to make room.
  void give(std::byte* base, std::size_t capacity, std::byte* origin) {
    std::vector<std::pair<std::byte*, std::size_t>> released;
    bool kept = false;
    {
      const std::lock_guard lock(mutex_);
      inUseBytes_ -= capacity;
      if (capacity > limit_) {
        released.emplace_back(base, capacity);
      } else {
        makeRoom(limit_ - capacity, released);
        keep(base, capacity, origin, ++clock_);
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
    std::byte* origin;  // the start of the mapping it is part of
    std::uint64_t freedAt;
  };
  using BySize = std::multimap<std::size_t, Kept>;

  // Adds a kept block, joined with the kept parts of the same mapping that
  // end where it starts or start where it ends; the joined block counts as
  // freed when its newest part was.
  void keep(std::byte* base, std::size_t capacity, std::byte* origin, std::uint64_t freedAt) {
    if (const auto after = byAddress_.find(base + capacity);
        after != byAddress_.end() && after->second->second.origin == origin) {
      capacity += after->second->first;
      freedAt = std::max(freedAt, after->second->second.freedAt);
      forget(after->second);
    }
    if (auto before = byAddress_.lower_bound(base); before != byAddress_.begin()) {
      --before;
      if (before->first + before->second->first == base && before->second->second.origin == origin) {
        base = before->first;
        capacity += before->second->first;
        freedAt = std::max(freedAt, before->second->second.freedAt);
        forget(before->second);
      }
    }
    byAddress_.emplace(base, kept_.emplace(capacity, Kept{base, origin, freedAt}));
    keptBytes_ += capacity;
  }

  void forget(BySize::iterator it) {
    keptBytes_ -= it->first;
    byAddress_.erase(it->second.base);
    kept_.erase(it);
  }

  // Releases the oldest kept blocks until at most `bytes` stay kept.
  void makeRoom(std::size_t bytes, std::vector<std::pair<std::byte*, std::size_t>>& released) {
    while (keptBytes_ > bytes) {
      auto oldest = kept_.begin();
      for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->second.freedAt < oldest->second.freedAt) oldest = it;
      released.emplace_back(oldest->second.base, oldest->first);
      forget(oldest);
    }
  }

  mutable std::mutex mutex_;
  BySize kept_;                                      // by capacity
  std::map<std::byte*, BySize::iterator> byAddress_;  // the same blocks by start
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
    // Work all the same: a release asked for (an import's queue gone idle
    // for a moment) waits until it has settled, also where it is small
    // photos', rather than take what the work still uses (the files' read
    // answers, the connections' pages) from under it.
    noteFreedMemoryWork(false);
    void* memory = std::aligned_alloc(64, roundedUp(std::max<std::size_t>(bytes, 1), 64));
    if (memory == nullptr) throw std::bad_alloc();
    if (zeroed) std::memset(memory, 0, bytes);
    return std::shared_ptr<std::byte[]>(static_cast<std::byte*>(memory), [](std::byte* p) { std::free(p); });
  }
  std::size_t capacity = 0;
  std::byte* origin = nullptr;
  std::byte* base = pool().take(bytes, capacity, origin);
  noteFreedMemoryWork(false);
  if (base != nullptr) {
    if (zeroed) zero(base, bytes);
  } else {
    // Fresh anonymous pages read as zero: nothing to clear.
    capacity = roundedUp(bytes, kHugePage);
    base = origin = mapBlock(capacity);
    pool().mapped(capacity);
  }
  return std::shared_ptr<std::byte[]>(base, [capacity, origin](std::byte* p) { pool().give(p, capacity, origin); });
}

PixelMemory::Statistics PixelMemory::statistics() { return pool().statistics(); }

void PixelMemory::setKeptLimit(std::size_t bytes) { pool().setLimit(bytes); }

void PixelMemory::releaseKept() {
  const std::size_t limit = pool().statistics().keptLimit;
  pool().setLimit(0);
  pool().setLimit(limit);
}

}  // namespace pelora
