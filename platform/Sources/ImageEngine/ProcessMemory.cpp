#include "ImageEngine/ProcessMemory.h"

#include <tbb/scalable_allocator.h>

#include <algorithm>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "ImageEngine/PixelMemory.h"
#include "ImageEngine/TileBuffer.h"

namespace pelora {

void configureProcessAllocator() {
  static const bool configured = [] {
#if defined(__GLIBC__)
    const int arenas = std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 2, 8);
    ::mallopt(M_ARENA_MAX, arenas);
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(PixelMemory::pooledMinimum));
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    return true;
  }();
  (void)configured;
}

void releaseFreedMemory() {
  PixelMemory::releaseKept();
  engine::releasePooledScratch();
  scalable_allocation_command(TBBMALLOC_CLEAN_ALL_BUFFERS, nullptr);
  trimFreedHeap();
}

void trimFreedHeap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace pelora
