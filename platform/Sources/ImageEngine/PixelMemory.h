// Where the pixels of bitmaps live. Large planes (the sources of decodes,
// demosaics, renders and exports) come from blocks of whole pages that stay
// mapped when their bitmap goes and are handed out again: a render after the
// first neither faults its planes in nor has the kernel zero fresh pages,
// which otherwise took most of a RAW file's development. The blocks kept
// unused are bounded; those freed longest ago are released first. Smaller
// planes come from the ordinary heap, which reuses them by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelora {

struct PixelMemory {
  // Sanitized builds give every plane memory of its own from the ordinary
  // heap, where the sanitizers see reads past a plane and planes used after
  // they were freed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr bool keepsBlocks = false;
#else
  static constexpr bool keepsBlocks = true;
#endif
  // Planes of at least this many bytes come from kept blocks.
  static constexpr std::size_t pooledMinimum = std::size_t{4} << 20;
  // The default bound of the kept blocks.
  static constexpr std::size_t defaultKeptLimit = std::size_t{1} << 30;

  // The one allocation of every bitmap's pixels: `bytes` bytes, 64-byte
  // aligned, all zero when `zeroed`, otherwise holding whatever an earlier
  // plane left (for producers that write every byte). Blocks are whole
  // 2 MB pages. The smallest kept block that holds the request serves it:
  // whole when it exceeds the block a new mapping would make by at most a
  // quarter of the request, else its start, the rest staying kept. Kept
  // blocks side by side are joined. A new block is mapped only when no kept
  // one is large enough. Throws std::bad_alloc when the memory cannot be had.
  static std::shared_ptr<std::byte[]> allocate(std::size_t bytes, bool zeroed);

  struct Statistics {
    std::size_t inUseBytes = 0;  // in blocks bitmaps use
    std::size_t keptBytes = 0;   // in blocks no bitmap uses
    std::size_t keptLimit = 0;
    std::uint64_t reuses = 0;    // allocations served by a kept block
    std::uint64_t mappings = 0;  // allocations that mapped a new block
  };
  static Statistics statistics();
  // Bounds the kept blocks; a lower bound releases blocks at once.
  static void setKeptLimit(std::size_t bytes);
  // Releases every kept block.
  static void releaseKept();
};

}  // namespace pelora
