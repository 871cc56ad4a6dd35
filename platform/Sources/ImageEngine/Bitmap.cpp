/*
 * Answers size, channel and name questions about pixel formats, and allocates the storage of a
 * bitmap from those answers. The public constructor and uninitialized() both end in the private
 * constructor and differ only in the zeroed flag. That constructor rejects negative sizes, pads
 * the row, tests each product by division before multiplying, and only then asks PixelMemory for
 * bytes.
 */
#include "ImageEngine/Bitmap.h"

#include <limits>
#include <stdexcept>

#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/PixelMemory.h"

namespace pelora {

// Bytes cannot be derived from channelCount(): rgb10 packs its three channels into 4 bytes, while
// rgb8 needs 3.
std::size_t bytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::rgba8: return 4;
    case PixelFormat::rgba16: return 8;
    case PixelFormat::rgbah: return 8;
    case PixelFormat::rgbaf: return 16;
    case PixelFormat::rgb10: return 4;
    case PixelFormat::rgb8: return 3;
    case PixelFormat::rgb16: return 6;
    case PixelFormat::rgbh: return 6;
    case PixelFormat::rgbf: return 12;
    case PixelFormat::gray8: return 1;
    case PixelFormat::gray16: return 2;
    case PixelFormat::grayh: return 2;
    case PixelFormat::grayf: return 4;
  }
  // Reached only by a value outside the enumerators. A pixel size of 0 makes the constructor's
  // total 0, so such a bitmap gets no storage.
  return 0;
}

int channelCount(PixelFormat format) {
  switch (format) {
    case PixelFormat::rgba8:
    case PixelFormat::rgba16:
    case PixelFormat::rgbah:
    case PixelFormat::rgbaf: return 4;
    case PixelFormat::rgb10:
    case PixelFormat::rgb8:
    case PixelFormat::rgb16:
    case PixelFormat::rgbh:
    case PixelFormat::rgbf: return 3;
    case PixelFormat::gray8:
    case PixelFormat::gray16:
    case PixelFormat::grayh:
    case PixelFormat::grayf: return 1;
  }
  return 0;
}

bool hasAlpha(PixelFormat format) { return channelCount(format) == 4; }

// The default answers false, so a format added to the enum stays refused as render output until it
// is listed here.
bool isRenderFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::rgba8:
    case PixelFormat::rgba16:
    case PixelFormat::rgbah:
    case PixelFormat::rgbaf:
    case PixelFormat::rgb10: return true;
    default: return false;
  }
}

const char* name(PixelFormat format) {
  switch (format) {
    case PixelFormat::rgba8: return "RGBA8";
    case PixelFormat::rgba16: return "RGBA16";
    case PixelFormat::rgbah: return "RGBAh";
    case PixelFormat::rgbaf: return "RGBAf";
    case PixelFormat::rgb10: return "RGB10";
    case PixelFormat::rgb8: return "RGB8";
    case PixelFormat::rgb16: return "RGB16";
    case PixelFormat::rgbh: return "RGBh";
    case PixelFormat::rgbf: return "RGBf";
    case PixelFormat::gray8: return "Gray8";
    case PixelFormat::gray16: return "Gray16";
    case PixelFormat::grayh: return "Grayh";
    case PixelFormat::grayf: return "Grayf";
  }
  return "?";
}

Bitmap::Bitmap(PixelFormat format, int width, int height) : Bitmap(format, width, height, true) {}

Bitmap Bitmap::uninitialized(PixelFormat format, int width, int height) { return Bitmap(format, width, height, false); }

Bitmap::Bitmap(PixelFormat format, int width, int height, bool zeroed)
    : format_(format), width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::length_error("Bitmap size is negative");
  const std::size_t pixelBytes = bytesPerPixel(format);
  const std::size_t w = static_cast<std::size_t>(width);
  // The test for 0 keeps the division defined when the bitmap has no columns.
  if (w != 0 && pixelBytes > std::numeric_limits<std::size_t>::max() / w) throw std::length_error("Bitmap is too large");
  // Rows start on 64-byte boundaries so SIMD loads of a row never straddle
  // more cache lines than they must.
  const std::size_t unpadded = w * pixelBytes;
  // Rounds up to a multiple of 64: 30 rgb8 pixels take 90 bytes, and (90 + 63) / 64 = 2 gives a
  // row of 128.
  rowBytes_ = (unpadded + 63) / 64 * 64;
  const std::size_t h = static_cast<std::size_t>(height);
  if (h != 0 && rowBytes_ > std::numeric_limits<std::size_t>::max() / h) throw std::length_error("Bitmap is too large");
  const std::size_t total = rowBytes_ * h;
  // An empty bitmap keeps its width and height but has null data, so callers test isEmpty() before
  // reading rows.
  if (total == 0) return;
  // The error every decoder gives for an image it has no memory for: a
  // std::bad_alloc that names the size.
  try {
    storage_ = PixelMemory::allocate(total, zeroed);
  } catch (const std::bad_alloc&) {
    // The total includes row padding: 30 × 10 rgb8 pixels report 1280 bytes, not 900.
    throw ImageAllocationError(ImageAllocationError::Reason::allocationFailed, w, h, pixelBytes, total,
                               imageAllocationLimit(pixelBytes));
  }
}

}  // namespace pelora
