// Internal to the engine: planning and running a render.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>
#include <unordered_map>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/TileBuffer.h"

namespace pelora::engine {

// Pixels of a region kept whole: a materialised intermediate, the output of
// a whole-region kernel, or the values of a reduction.
struct StoredPixels {
  StoredPixels(const PixelRect& rect, bool half);
  ~StoredPixels();
  StoredPixels(const StoredPixels&) = delete;
  StoredPixels& operator=(const StoredPixels&) = delete;

  std::size_t byteCount() const;
  // Copies the part of `view` inside `rect` from the stored pixels.
  void read(const TileView& view) const;
  // Row y from x on (`row.count` pixels inside `rect`), unpremultiplied into
  // planes: the bits of reading it into a tile and unpremultiplying that.
  void unpremultiplyRowToPlanar(std::int64_t x, std::int64_t y, const PlanarRow& row) const;
  // The pixels in place, when stored as floats (not `half`).
  ConstTileView floatView() const;
  // Stores the rows of `view` (a part of `rect`).
  void write(const ConstTileView& view);

  PixelRect rect;
  bool half;
  std::size_t stride = 0;  // elements per row
  void* data = nullptr;
  // Large pixels live in the kept blocks of bitmaps' planes, so storing
  // them again in the next render neither maps nor faults in fresh pages.
  std::shared_ptr<std::byte[]> block;
};

// The context's cache of intermediates, by image identifier and working format.
class IntermediateCache {
 public:
  explicit IntermediateCache(std::size_t budget) : budget_(budget) {}
  std::shared_ptr<const StoredPixels> find(std::uint64_t identifier, bool half);
  void insert(std::uint64_t identifier, bool half, std::shared_ptr<const StoredPixels> pixels);
  void clear();
  std::size_t bytes() const;
  std::size_t budget() const { return budget_; }

 private:
  struct Entry {
    std::shared_ptr<const StoredPixels> pixels;
    std::uint64_t lastUse;
  };
  mutable std::mutex mutex_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
  std::unordered_map<std::uint64_t, Entry> entries_;  // key: identifier · 2 + half
};

struct RenderSettings {
  bool halfIntermediates = true;
  bool cacheIntermediates = true;
  bool highQualityDownsample = false;
  IntermediateCache* cache = nullptr;
  std::stop_token stop;
};

// Renders `bounds` of `image` and hands each finished tile to `consume`
// (called concurrently for different tiles). Throws RenderError.
void renderTiles(const ImagePtr& image, const PixelRect& bounds, const RenderSettings& settings,
                 const std::function<void(const ConstTileView& tile)>& consume);

// Receives a render's finished rows. Where the image is a run of colour
// kernels, its rows come straight from the run, unpremultiplied and planar,
// so they can be written out in one pass with no float tile in between;
// other rows come as premultiplied float RGBA. Called concurrently for
// different rows.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // `row.count` pixels starting at (x, y).
  virtual void planar(std::int64_t x, std::int64_t y, const PlanarRow& row) = 0;
  virtual void interleaved(std::int64_t x, std::int64_t y, const float* rgba, std::size_t count) = 0;
  // When true, the render runs `topRow` in place of the row function of the
  // image's top colour kernel, wherever that kernel runs in it (so every
  // pixel, whatever the tiling, goes through the same function). It must be
  // a channel-wise function, as that kernel's is. The render's writer gives
  // its output matching this way, made for the format it writes.
  virtual bool replacesTopRow() const { return false; }
  virtual void topRow(const PlanarRow& row) const { (void)row; }
  // Whether `topRow` treats each channel on its own. One that mixes them (a
  // display's matrix) keeps the run it tops from being looked up in
  // per-channel code tables.
  virtual bool topRowIsChannelWise() const { return true; }
  // When true, the rows handed to `planar` and `interleaved` are written as
  // 8-bit codes, and the image's top run of colour kernels runs the
  // kernels' variants for them (see ColorKernel::withEightBitVariant).
  virtual bool writesEightBitCodes() const { return false; }
};
void renderRows(const ImagePtr& image, const PixelRect& bounds, const RenderSettings& settings, RowSink& sink);

}  // namespace pelora::engine
