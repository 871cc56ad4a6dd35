// A display image kept resampled at its current output scale, in tiles of
// the frame's pixel format and colour space, so that a frame that only moves
// the image (a pan) copies pixels instead of resampling them again. The
// scale before is kept too, so that going back (zooming out after zooming
// in) finds its pixels ready. Frames drawn through it hold exactly the
// pixels of rendering the display image's output image. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "DisplayColorMatching/DisplayColorMatch.h"
#include "DisplayImage/DisplayImage.h"
#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {

class DisplayImageTiles {
 public:
  // Tiles beyond `byteBudget` go, least recently used first (never those of
  // the frame being drawn).
  DisplayImageTiles(const ImageContext& context, std::size_t byteBudget);

  // Writes the whole of `frame` (row 0 the top): `image` placed by `config`,
  // clear elsewhere. Throws what the render throws. With `match`, tiles are
  // kept matched to the display: each is matched once, as it is rendered.
  // `clearOutside`, when given, is the part of `frame` (frame pixels, row 0
  // the top) outside which it is clear already, as a recycled frame is
  // outside the picture it held: only that part is cleared again. Answers
  // the part of the frame that holds the picture (frame pixels, row 0 the
  // top; empty when the frame is all clear).
  Rect draw(const DisplayImage& image, const DisplayImageConfig& config, const MutableBitmapView& frame,
            const ColorProfileRef& colorSpace, const DisplayColorMatch* match = nullptr,
            std::optional<Rect> clearOutside = std::nullopt);

  std::size_t tileCount() const;
  // Pixels resampled since the cache was made, for tests and benchmarks.
  std::int64_t pixelsRendered() const { return pixelsRendered_; }

 private:
  struct Key {
    std::uint64_t image;
    double scale;
    double imageScale;
    PixelFormat format;
    const ColorProfile* colorSpace;
    const DisplayColorMatch* match;
    bool operator==(const Key&) const = default;
  };
  struct Tile {
    Rect rect;      // in resampled pixels, y up
    Bitmap pixels;  // a whole tile; `rect` fills its top-left corner
    std::uint64_t lastUsed = 0;
  };
  // The tiles of one display image at one scale.
  struct Layer {
    Key key;
    ImagePtr resampled;  // the image resampled and cropped, before it is moved
    std::map<std::pair<std::int64_t, std::int64_t>, Tile> tiles;
    std::uint64_t lastUsed = 0;
  };
  Layer& layerFor(const Key& key, const DisplayImage& image);
  void evict();
  Bitmap takeTileBitmap(PixelFormat format);

  const ImageContext& context_;
  std::size_t byteBudget_;
  std::vector<Layer> layers_;  // the current scale and the one before
  // Tile bitmaps of an earlier scale, reused so that a zoom allocates and
  // faults in no fresh memory. Counted in `bytes_` with the tiles.
  std::vector<Bitmap> spare_;
  std::size_t bytes_ = 0;
  std::uint64_t frame_ = 0;
  std::int64_t pixelsRendered_ = 0;
};

}  // namespace pelora
