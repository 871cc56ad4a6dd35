// Internal to the engine: scratch buffers of premultiplied float RGBA.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

#include "ImageEngine/Kernel.h"

namespace pelora::engine {

// Uninitialised memory, 64-byte aligned; throws std::bad_alloc. Blocks of a
// megabyte or more are kept when freed and handed out again (the contents of
// an earlier use remain: every reader writes what it reads first).
void* allocateScratch(std::size_t bytes);
void freeScratch(void* memory);
// The bytes of freed blocks kept for reuse.
std::size_t pooledScratchBytes();
// Frees every kept block.
void releasePooledScratch();

inline std::size_t paddedPixels(std::int64_t width) {
  return (static_cast<std::size_t>(width) + kRowPadding - 1) / kRowPadding * kRowPadding;
}

// An owned tile of a rectangle; rows padded to kRowPadding pixels.
class TileBuffer {
 public:
  TileBuffer() = default;
  explicit TileBuffer(const PixelRect& rect) : rect_(rect) {
    if (rect.isEmpty()) return;
    stride_ = static_cast<std::ptrdiff_t>(paddedPixels(rect.width) * 4);
    data_ = static_cast<float*>(allocateScratch(static_cast<std::size_t>(stride_) * rect.height * sizeof(float)));
  }
  ~TileBuffer() { freeScratch(data_); }
  TileBuffer(TileBuffer&& other) noexcept : rect_(other.rect_), data_(other.data_), stride_(other.stride_) {
    other.data_ = nullptr;
  }
  TileBuffer& operator=(TileBuffer&& other) noexcept {
    std::swap(rect_, other.rect_);
    std::swap(data_, other.data_);
    std::swap(stride_, other.stride_);
    return *this;
  }
  TileBuffer(const TileBuffer&) = delete;
  TileBuffer& operator=(const TileBuffer&) = delete;

  TileView view() const { return {rect_, data_, stride_}; }
  ConstTileView constView() const { return {rect_, data_, stride_}; }
  const PixelRect& rect() const { return rect_; }

 private:
  PixelRect rect_;
  float* data_ = nullptr;
  std::ptrdiff_t stride_ = 0;
};

// The part of a view over a sub-rectangle (no copy).
inline TileView subview(const TileView& view, const PixelRect& rect) {
  if (rect.isEmpty()) return {rect, view.data, view.stride};
  return {rect, view.pixel(rect.x, rect.y), view.stride};
}

// Sets every pixel of `view` outside `keep` to clear.
void clearOutside(const TileView& view, const PixelRect& keep);
void fill(const TileView& view, const PixelF& value);

// Planar scratch rows for colour kernels: four equally spaced planes.
class PlanarScratch {
 public:
  explicit PlanarScratch(std::size_t pixels);
  ~PlanarScratch() { freeScratch(data_); }
  PlanarScratch(const PlanarScratch&) = delete;
  PlanarScratch& operator=(const PlanarScratch&) = delete;
  PlanarRow row(std::size_t count) const {
    return {data_, data_ + capacity_, data_ + 2 * capacity_, data_ + 3 * capacity_, count};
  }

 private:
  float* data_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace pelora::engine
