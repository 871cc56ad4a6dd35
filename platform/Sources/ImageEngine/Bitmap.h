// Pixel formats and bitmaps: the memory the engine reads sources from and
// renders into. Rows are stored top row first (row 0 is the top of the
// image), as image files and displays store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ImageEngine/PixelF.h"

namespace pelora {

enum class PixelFormat : std::uint8_t {
  // Four channels, red, green, blue, alpha. As render output the alpha is
  // premultiplied, as Core Image writes it.
  rgba8,
  rgba16,
  rgbah,
  rgbaf,
  // 32 bits a pixel: red in bits 0–9, green 10–19, blue 20–29 (10-bit unsigned
  // normalised), bits 30–31 set. No alpha: the colour is the premultiplied
  // colour, as if composited over black.
  rgb10,
  // Three channels, opaque (sources only).
  rgb8,
  rgb16,
  rgbh,
  rgbf,
  // One grey channel, opaque (sources only); read as red = green = blue.
  gray8,
  gray16,
  grayh,
  grayf,
};

std::size_t bytesPerPixel(PixelFormat format);
int channelCount(PixelFormat format);
bool hasAlpha(PixelFormat format);
// The formats a render can write: rgba8, rgba16, rgbah, rgbaf and rgb10.
bool isRenderFormat(PixelFormat format);
const char* name(PixelFormat format);

// How a source's colour relates to its alpha. Formats without alpha ignore it.
enum class AlphaMode : std::uint8_t { premultiplied, straight };

// A view of pixels owned elsewhere.
struct BitmapView {
  const std::byte* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t rowBytes = 0;
  PixelFormat format = PixelFormat::rgba8;

  const std::byte* row(int index) const { return data + static_cast<std::size_t>(index) * rowBytes; }
};

struct MutableBitmapView {
  std::byte* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t rowBytes = 0;
  PixelFormat format = PixelFormat::rgba8;

  std::byte* row(int index) const { return data + static_cast<std::size_t>(index) * rowBytes; }
  operator BitmapView() const { return {data, width, height, rowBytes, format}; }
};

// A bitmap that owns its zero-initialised, 64-byte aligned pixels. Copies
// share the pixels (the engine never writes into a bitmap it was given as a
// source); `mutableView()` is for the one who filled it.
class Bitmap {
 public:
  Bitmap() = default;
  // Throws std::bad_alloc when the pixels cannot be allocated, and
  // std::length_error for a negative or overflowing size.
  Bitmap(PixelFormat format, int width, int height);
  // A bitmap whose bytes (row padding included) are left unwritten, for a
  // producer that writes every byte itself, typically on many threads, so
  // the pages are first touched where they are filled. Throws as above.
  static Bitmap uninitialized(PixelFormat format, int width, int height);

  PixelFormat format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t rowBytes() const { return rowBytes_; }
  std::size_t byteCount() const { return rowBytes_ * static_cast<std::size_t>(height_); }
  bool isEmpty() const { return width_ == 0 || height_ == 0; }
  // No copy shares the pixels: the holder may reuse them for other pixels.
  bool isUniquelyReferenced() const { return storage_ && storage_.use_count() == 1; }

  const std::byte* data() const { return storage_.get(); }
  std::byte* mutableData() { return storage_.get(); }
  BitmapView view() const { return {storage_.get(), width_, height_, rowBytes_, format_}; }
  MutableBitmapView mutableView() { return {storage_.get(), width_, height_, rowBytes_, format_}; }

 private:
  Bitmap(PixelFormat format, int width, int height, bool zeroed);

  std::shared_ptr<std::byte[]> storage_;
  PixelFormat format_ = PixelFormat::rgba8;
  int width_ = 0;
  int height_ = 0;
  std::size_t rowBytes_ = 0;
};

}  // namespace pelora
