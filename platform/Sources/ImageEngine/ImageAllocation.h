// The bound on what one decoded image may take, checked before a decoder
// allocates from what a file's header claims. A header is only a claim: a
// 10 KB file can declare a billion pixels, and a compressed one can really
// expand that far, so every reader computes the pixels' bytes first and
// refuses an image over the limit:
//
//   limit(b) = max(512,000,000 × b, memory budget)   bytes, for b bytes a pixel
//
// 512 megapixels are allowed whatever the budget; a larger budget (the
// in-memory cache budget in force) allows more. The product width × height
// × b is computed without overflow: a product past 64 bits is over any
// limit. The same error reports an allocation that failed below the limit,
// so a decode that runs out of memory ends with a clear error rather than
// an abort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace pelora {

class ImageAllocationError : public std::bad_alloc {
 public:
  enum class Reason {
    overLimit,         // the pixels' bytes are over the limit (or past 64 bits)
    allocationFailed,  // within the limit, but the memory was not there
  };
  // `bytes` is 0 when the product overflows 64 bits.
  ImageAllocationError(Reason reason, std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel,
                       std::uint64_t bytes, std::uint64_t limit);

  Reason reason() const noexcept { return reason_; }
  std::uint64_t width() const noexcept { return width_; }
  std::uint64_t height() const noexcept { return height_; }
  std::uint64_t bytesPerPixel() const noexcept { return bytesPerPixel_; }
  std::uint64_t bytes() const noexcept { return bytes_; }
  std::uint64_t limit() const noexcept { return limit_; }

  // "The image is too large to decode: 1073741832 × 8 pixels need 24 GB,
  // more than the 1.43 GB one image may take", or "Not enough memory to
  // decode an image of 6000 × 4000 pixels (366.2 MB)" ("... to decode the
  // image" when the size is not known).
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  Reason reason_;
  std::uint64_t width_, height_, bytesPerPixel_, bytes_, limit_;
  std::string description_;
};

// The limit in bytes for pixels of `bytesPerPixel` bytes (formula above).
std::uint64_t imageAllocationLimit(std::uint64_t bytesPerPixel);

// Sets the memory budget that may raise the limit above 512 megapixels; a
// value of 0 or below leaves only the 512 megapixels. The process follows the
// in-memory cache budget in force.
void setImageAllocationBudget(std::int64_t bytes);

// Sets the pixels allowed whatever the budget, 512 million until then.
void setImageAllocationPixelsAllowed(std::uint64_t pixels);

// width × height × bytesPerPixel, when it is within the limit; throws
// ImageAllocationError (overLimit) otherwise, also for negative sizes given
// as huge unsigned values.
std::size_t checkedImageBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel);

// The same for a decode that holds more than the image it makes while it
// runs (the decoder's planes and a copy beside the pixels): width × height
// × heldHalfBytesPerPixel / 2 bytes, in halves of a byte a pixel (4:2:0
// planes take one and a half), against the limit of one image of
// `bytesPerPixel`. Answers the bytes held.
std::size_t checkedDecodeBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel,
                               std::uint64_t heldHalfBytesPerPixel);

// Runs `allocate` for an image of that size after checking it; a
// std::bad_alloc it throws becomes ImageAllocationError (allocationFailed).
template <class F>
decltype(auto) allocateImage(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel, F&& allocate) {
  const std::size_t bytes = checkedImageBytes(width, height, bytesPerPixel);
  try {
    return std::forward<F>(allocate)();
  } catch (const ImageAllocationError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw ImageAllocationError(ImageAllocationError::Reason::allocationFailed, width, height, bytesPerPixel, bytes,
                               imageAllocationLimit(bytesPerPixel));
  }
}

}  // namespace pelora
