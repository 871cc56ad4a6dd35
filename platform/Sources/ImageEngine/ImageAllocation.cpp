/*
 * Turns image dimensions into a byte count that is either within a process-wide limit or ends in a
 * thrown ImageAllocationError carrying a finished message. Two atomics hold the inputs of the
 * limit, and both checks read them afresh through imageAllocationLimit, so a setter affects later
 * checks only. The checks reserve nothing, so images that each pass can together take more than
 * the limit.
 */
#include "ImageEngine/ImageAllocation.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "ByteCountFormatting/ByteCountFormatting.h"

namespace pelora {

namespace {

std::atomic<std::uint64_t> allowedPixels{512'000'000};

// Set by whoever follows the memory budget; read by every decoder.
std::atomic<std::int64_t> allocationBudget{0};

std::string bytesText(std::uint64_t bytes) {
  // The formatter takes a signed count. Unclamped, a limit saturated to the largest 64-bit value
  // would turn into -1.
  const auto clamped = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
  return formatByteCount(clamped, ByteCountStyle::memory);
}

std::string describe(ImageAllocationError::Reason reason, std::uint64_t width, std::uint64_t height,
                     std::uint64_t bytes, std::uint64_t limit) {
  const std::string size = std::to_string(width) + " \u00d7 " + std::to_string(height) + " pixels";
  if (reason == ImageAllocationError::Reason::allocationFailed) {
    // A zero side here means the size is not known, so no dimensions are printed.
    if (width == 0 || height == 0) return "Not enough memory to decode the image";
    return "Not enough memory to decode an image of " + size + " (" + bytesText(bytes) + ")";
  }
  // Both checks pass 0 only for an overflow: a true product of 0 never exceeds the limit.
  const std::string need = bytes == 0 ? "more memory than can be addressed" : bytesText(bytes);
  return "The image is too large to decode: " + size + " need " + need + ", more than the " + bytesText(limit) +
         " one image may take";
}

}  // namespace

ImageAllocationError::ImageAllocationError(Reason reason, std::uint64_t width, std::uint64_t height,
                                           std::uint64_t bytesPerPixel, std::uint64_t bytes, std::uint64_t limit)
    : reason_(reason),
      width_(width),
      height_(height),
      bytesPerPixel_(bytesPerPixel),
      bytes_(bytes),
      limit_(limit),
      description_(describe(reason, width, height, bytes, limit)) {}

std::uint64_t imageAllocationLimit(std::uint64_t bytesPerPixel) {
  std::uint64_t pixelsLimit = 0;
  // Saturates, since a wrapped product could give a tiny limit and refuse ordinary images.
  if (__builtin_mul_overflow(allowedPixels.load(std::memory_order_relaxed), bytesPerPixel, &pixelsLimit)) {
    pixelsLimit = std::numeric_limits<std::uint64_t>::max();
  }
  const std::int64_t budget = allocationBudget.load(std::memory_order_relaxed);
  // With 512,000,000 pixels and a budget of 4,294,967,296, 8 bytes a pixel give 4,096,000,000, so
  // the budget wins; 16 give 8,192,000,000, so the pixels win. A negative budget must become 0
  // before the cast, or it would lift the limit enormously.
  return std::max<std::uint64_t>(pixelsLimit, budget > 0 ? static_cast<std::uint64_t>(budget) : 0);
}

void setImageAllocationBudget(std::int64_t bytes) { allocationBudget.store(bytes, std::memory_order_relaxed); }

void setImageAllocationPixelsAllowed(std::uint64_t pixels) { allowedPixels.store(pixels, std::memory_order_relaxed); }

std::size_t checkedImageBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel) {
  const std::uint64_t limit = imageAllocationLimit(bytesPerPixel);
  std::uint64_t pixels = 0, bytes = 0;
  // The order matters: short-circuiting keeps a wrapped pixel count out of the second product.
  const bool overflows = __builtin_mul_overflow(width, height, &pixels) ||
                         __builtin_mul_overflow(pixels, bytesPerPixel, &bytes) ||
                         bytes > std::numeric_limits<std::size_t>::max();
  if (overflows || bytes > limit) {
    throw ImageAllocationError(ImageAllocationError::Reason::overLimit, width, height, bytesPerPixel,
                               overflows ? 0 : bytes, limit);
  }
  return static_cast<std::size_t>(bytes);
}

std::size_t checkedDecodeBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel,
                               std::uint64_t heldHalfBytesPerPixel) {
  const std::uint64_t limit = imageAllocationLimit(bytesPerPixel);
  std::uint64_t pixels = 0, halves = 0;
  const bool overflows = __builtin_mul_overflow(width, height, &pixels) ||
                         __builtin_mul_overflow(pixels, heldHalfBytesPerPixel, &halves) ||
                         halves / 2 > std::numeric_limits<std::size_t>::max();
  // Rounds up without adding to halves first, which could wrap: 3 × 3 pixels at 3 halves make 27
  // halves, so 14 bytes.
  const std::uint64_t bytes = halves / 2 + halves % 2;
  if (overflows || bytes > limit) {
    throw ImageAllocationError(ImageAllocationError::Reason::overLimit, width, height,
                               heldHalfBytesPerPixel / 2 + heldHalfBytesPerPixel % 2, overflows ? 0 : bytes, limit);
  }
  return static_cast<std::size_t>(bytes);
}

}  // namespace pelora
