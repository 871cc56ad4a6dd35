/*
 * Draws a scaled image into a frame by copying from a cache of square tiles, held in the pixels of
 * the resampled image, so that a change of offset alone needs rendering only when tiles are
 * missing. Each draw checks the cache against a key, clears the frame around the image, renders
 * the missing tiles, copies the visible parts and then evicts. Rectangles are y up while bitmap
 * rows run top down, and rowOf converts between the two. The frame counter stamped on tiles tells
 * eviction which ones this draw used.
 */
#include "MetalDisplayView/DisplayImageTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pelora {

namespace {

constexpr double kTileSide = 256;

// Row `y` (y up) of a bitmap whose bottom row lies at `bottom` and which is
// `height` rows tall: bitmaps are stored top row first.
int rowOf(double y, double bottom, double height) { return static_cast<int>(bottom + height - 1 - y); }

// Clears every pixel of `frame` outside `kept` (frame pixels, y up).
void clearOutside(const MutableBitmapView& frame, const Rect& kept) {
  const std::size_t pixelBytes = bytesPerPixel(frame.format);
  const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * pixelBytes;
  for (int row = 0; row < frame.height; ++row) {
    const double y = frame.height - 1 - row;
    std::byte* pixels = frame.row(row);
    if (kept.isEmpty() || y < kept.minY() || y >= kept.maxY()) {
      std::memset(pixels, 0, rowBytes);
      continue;
    }
    // `kept` must lie within the frame's columns: a right edge past the row would make the
    // unsigned length below wrap around.
    const auto left = static_cast<std::size_t>(kept.minX()) * pixelBytes;
    const auto right = static_cast<std::size_t>(kept.maxX()) * pixelBytes;
    std::memset(pixels, 0, left);
    std::memset(pixels + right, 0, rowBytes - right);
  }
}

}  // namespace

DisplayImageTiles::DisplayImageTiles(const ImageContext& context, std::size_t byteBudget)
    : context_(context), byteBudget_(byteBudget) {}

void DisplayImageTiles::draw(const DisplayImage& image, const DisplayImageConfig& config,
                             const MutableBitmapView& frame, const ColorProfileRef& colorSpace) {
  ++frame_;
  const double s = config.outputScale / image.imageScale;
  const bool drawable = image.ciImage && std::isfinite(s) && s > 0 && !image.ciImage->extent().isEmpty() &&
                        !image.ciImage->extent().isInfinite();
  // An empty rectangle clears the whole frame. The cached tiles stay for the next draw that has an
  // image.
  if (!drawable) return clearOutside(frame, Rect{});
  const Rect& extent = image.ciImage->extent();

  // Offset and output size are left out of the key, so panning or resizing keeps the tiles, while
  // another image, scale, pixel format or profile object drops them all.
  const Key key{image.ciImage->identifier(), s, image.imageScale, frame.format, colorSpace.get()};
  if (key_ != key) {
    tiles_.clear();
    bytes_ = 0;
    key_ = key;
    // The same recipe as DisplayImage::outputImage, before it is moved.
    const Rect crop{std::floor(extent.x * s), std::floor(extent.y * s), std::floor(extent.width * s),
                    std::floor(extent.height * s)};
    resampled_ = resampledImage(image.ciImage->clampedToExtent(), s, image.imageScale)->croppedTo(crop);
  }
  const Rect& placed = resampled_->extent();
  // Whole-pixel offsets let tiles be copied byte for byte. Frame x is resampled x plus tx: with tx
  // = -300, resampled column 300 lands on the frame's left edge.
  const double tx = std::floor(config.outputOffset.width);
  const double ty = std::floor(config.outputOffset.height);
  const double width = std::min(static_cast<double>(frame.width), std::floor(config.outputSize.width));
  const double height = std::min(static_cast<double>(frame.height), std::floor(config.outputSize.height));
  // The part of the resampled image in view, in resampled pixels.
  const Rect visible = Rect{-tx, -ty, width, height}.intersection(placed);
  // Pixels inside the visible part keep their old content here, because the copy loop at the end
  // overwrites them.
  clearOutside(frame, visible.offsetBy(tx, ty));
  if (visible.isEmpty()) return;

  // The index ranges are half open: visible x from 300 to 1100 gives i0 = 1 and i1 = 5, so columns
  // 1 to 4.
  const auto i0 = static_cast<std::int64_t>(std::floor(visible.minX() / kTileSide));
  const auto i1 = static_cast<std::int64_t>(std::ceil(visible.maxX() / kTileSide));
  const auto j0 = static_cast<std::int64_t>(std::floor(visible.minY() / kTileSide));
  const auto j1 = static_cast<std::int64_t>(std::ceil(visible.maxY() / kTileSide));
  // Tiles at the image's edge are cut to it: in an image 500 pixels wide starting at 0, tile 1
  // covers 256 to 500 and is 244 wide.
  auto tileRect = [&](std::int64_t i, std::int64_t j) {
    return Rect{i * kTileSide, j * kTileSide, kTileSide, kTileSide}.intersection(placed);
  };

  // The missing tiles render in one pass over their bounding rectangle, so
  // the engine spreads the work over all its threads.
  std::vector<std::pair<std::int64_t, std::int64_t>> missing;
  // After a diagonal pan the missing tiles form an L, and this rectangle also spans tiles already
  // held; those pixels are rendered again but not stored.
  Rect band;
  for (std::int64_t j = j0; j < j1; ++j) {
    for (std::int64_t i = i0; i < i1; ++i) {
      if (tiles_.count({i, j})) continue;
      const Rect r = tileRect(i, j);
      if (r.isEmpty()) continue;
      missing.emplace_back(i, j);
      band = band.unionWith(r);
    }
  }
  const std::size_t pixelBytes = bytesPerPixel(frame.format);
  if (!missing.empty()) {
    Bitmap rendered(frame.format, static_cast<int>(band.width), static_cast<int>(band.height));
    context_.render(resampled_, band, rendered.mutableView(), colorSpace);
    pixelsRendered_ += static_cast<std::int64_t>(band.width * band.height);
    for (const auto& index : missing) {
      Tile tile{tileRect(index.first, index.second), {}, 0};
      tile.pixels = Bitmap(frame.format, static_cast<int>(tile.rect.width), static_cast<int>(tile.rect.height));
      const std::size_t rowBytes = static_cast<std::size_t>(tile.rect.width) * pixelBytes;
      const std::size_t column = static_cast<std::size_t>(tile.rect.x - band.x) * pixelBytes;
      // The same y falls on different rows of the two bitmaps, as each counts from its own top.
      // For a tile at y 0 in a band 512 rows tall from 0, y = 0 is tile row 255 and band row 511.
      for (double y = tile.rect.minY(); y < tile.rect.maxY(); ++y) {
        std::memcpy(tile.pixels.mutableData() + rowOf(y, tile.rect.y, tile.rect.height) * tile.pixels.rowBytes(),
                    rendered.data() + rowOf(y, band.y, band.height) * rendered.rowBytes() + column, rowBytes);
      }
      bytes_ += tile.pixels.byteCount();
      tiles_.emplace(index, std::move(tile));
    }
  }

  // Re-place the pixels in view.
  for (std::int64_t j = j0; j < j1; ++j) {
    for (std::int64_t i = i0; i < i1; ++i) {
      const auto found = tiles_.find({i, j});
      if (found == tiles_.end()) continue;
      Tile& tile = found->second;
      // The stamp must be set before evict runs, or a tile just drawn could be dropped.
      tile.lastUsed = frame_;
      const Rect part = tile.rect.intersection(visible);
      if (part.isEmpty()) continue;
      const std::size_t rowBytes = static_cast<std::size_t>(part.width) * pixelBytes;
      const std::size_t from = static_cast<std::size_t>(part.x - tile.rect.x) * pixelBytes;
      const std::size_t to = static_cast<std::size_t>(part.x + tx) * pixelBytes;
      for (double y = part.minY(); y < part.maxY(); ++y) {
        std::memcpy(frame.row(rowOf(y + ty, 0, frame.height)) + to,
                    tile.pixels.data() + rowOf(y, tile.rect.y, tile.rect.height) * tile.pixels.rowBytes() + from,
                    rowBytes);
      }
    }
  }
  evict();
}

// Drops the least recently used tiles until the budget is met. Tiles of the current frame are
// spared, so the total may stay above the budget when the view alone needs more.
void DisplayImageTiles::evict() {
  while (bytes_ > byteBudget_) {
    auto oldest = tiles_.end();
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
      if (it->second.lastUsed != frame_ && (oldest == tiles_.end() || it->second.lastUsed < oldest->second.lastUsed)) {
        oldest = it;
      }
    }
    if (oldest == tiles_.end()) return;
    bytes_ -= oldest->second.pixels.byteCount();
    tiles_.erase(oldest);
  }
}

}  // namespace pelora
