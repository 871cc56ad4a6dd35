#include "TiledDisplayView/DisplayImageTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// oneTBB names members `emit`, which Qt's keyword macro of that name would
// erase wherever a Qt header comes first (a precompiled one included).
#pragma push_macro("emit")
#undef emit
#include <tbb/parallel_for.h>
#pragma pop_macro("emit")

namespace pelora {

namespace {

constexpr double kTileSide = 256;
// Scales kept: the current one and the one before.
constexpr std::size_t kLayers = 2;

// Row `y` (y up) of a bitmap whose bottom row lies at `bottom` and which is
// `height` rows tall: bitmaps are stored top row first.
int rowOf(double y, double bottom, double height) { return static_cast<int>(bottom + height - 1 - y); }

// Clears every pixel of `frame` outside `kept` (frame pixels, y up) and
// inside `dirty` (frame pixels, row 0 the top; the whole frame when absent),
// outside which the frame is clear already.
void clearOutside(const MutableBitmapView& frame, const Rect& kept, const std::optional<Rect>& dirty) {
  const std::size_t pixelBytes = bytesPerPixel(frame.format);
  const Rect all{0, 0, static_cast<double>(frame.width), static_cast<double>(frame.height)};
  const Rect area = dirty ? dirty->intersection(all).integral().intersection(all) : all;
  if (area.isEmpty()) return;
  const auto x0 = static_cast<std::size_t>(area.minX()), x1 = static_cast<std::size_t>(area.maxX());
  // A run [from, to) of the row's pixels, cut to the dirty columns.
  const auto clear = [&](std::byte* pixels, std::size_t from, std::size_t to) {
    from = std::max(from, x0);
    to = std::min(to, x1);
    if (from < to) std::memset(pixels + from * pixelBytes, 0, (to - from) * pixelBytes);
  };
  const auto width = static_cast<std::size_t>(frame.width);
  for (int row = static_cast<int>(area.minY()); row < static_cast<int>(area.maxY()); ++row) {
    const double y = frame.height - 1 - row;
    std::byte* pixels = frame.row(row);
    if (kept.isEmpty() || y < kept.minY() || y >= kept.maxY()) {
      clear(pixels, 0, width);
      continue;
    }
    clear(pixels, 0, static_cast<std::size_t>(kept.minX()));
    clear(pixels, static_cast<std::size_t>(kept.maxX()), width);
  }
}

}  // namespace

DisplayImageTiles::DisplayImageTiles(const ImageContext& context, std::size_t byteBudget)
    : context_(context), byteBudget_(byteBudget) {}

Rect DisplayImageTiles::draw(const DisplayImage& image, const DisplayImageConfig& config,
                             const MutableBitmapView& frame, const ColorProfileRef& colorSpace,
                             const DisplayColorMatch* match, std::optional<Rect> clearOutsidePicture) {
  ++frame_;
  const double s = config.outputScale / image.imageScale;
  const bool drawable = image.ciImage && std::isfinite(s) && s > 0 && !image.ciImage->extent().isEmpty() &&
                        !image.ciImage->extent().isInfinite();
  if (!drawable) {
    clearOutside(frame, Rect{}, clearOutsidePicture);
    return Rect{};
  }

  const Key key{image.ciImage->identifier(), s, image.imageScale, frame.format, colorSpace.get(), match};
  Layer& layer = layerFor(key, image);
  auto& tiles = layer.tiles;
  const Rect& placed = layer.resampled->extent();
  const double tx = std::floor(config.outputOffset.width);
  const double ty = std::floor(config.outputOffset.height);
  const double width = std::min(static_cast<double>(frame.width), std::floor(config.outputSize.width));
  const double height = std::min(static_cast<double>(frame.height), std::floor(config.outputSize.height));
  // The part of the resampled image in view, in resampled pixels.
  const Rect visible = Rect{-tx, -ty, width, height}.intersection(placed);
  const Rect kept = visible.offsetBy(tx, ty);
  clearOutside(frame, kept, clearOutsidePicture);
  if (visible.isEmpty()) return Rect{};

  const auto i0 = static_cast<std::int64_t>(std::floor(visible.minX() / kTileSide));
  const auto i1 = static_cast<std::int64_t>(std::ceil(visible.maxX() / kTileSide));
  const auto j0 = static_cast<std::int64_t>(std::floor(visible.minY() / kTileSide));
  const auto j1 = static_cast<std::int64_t>(std::ceil(visible.maxY() / kTileSide));

  // Missing tiles render side by side, one engine render each.
  std::vector<Tile*> missing;
  for (std::int64_t j = j0; j < j1; ++j) {
    for (std::int64_t i = i0; i < i1; ++i) {
      if (tiles.count({i, j})) continue;
      const Rect r = Rect{i * kTileSide, j * kTileSide, kTileSide, kTileSide}.intersection(placed);
      if (r.isEmpty()) continue;
      Tile& tile = tiles[{i, j}];
      tile.rect = r;
      tile.pixels = takeTileBitmap(frame.format);
      missing.push_back(&tile);
    }
  }
  if (!missing.empty()) {
    const auto render = [&](const Rect& rect, const MutableBitmapView& target) {
      if (match) {
        match->render(context_, layer.resampled, rect, target, colorSpace);
      } else {
        context_.render(layer.resampled, rect, target, colorSpace);
      }
    };
    // Missing tiles that fill most of the rectangle around them (a new
    // picture, a zoom) render in one engine render of that rectangle: a
    // tile rendered on its own computes again all that a wide filter (a
    // glow's blurs) reads around it, which made the first frame of such a
    // look several times the cost of rendering it whole. A few tiles (a
    // pan's new edge) render on their own, side by side.
    Rect bounds = missing.front()->rect;
    double missingArea = 0;
    for (const Tile* tile : missing) {
      bounds = bounds.unionWith(tile->rect);
      missingArea += tile->rect.width * tile->rect.height;
    }
    const bool together = missing.size() > 1 && 4 * missingArea >= 3 * bounds.width * bounds.height;
    try {
      if (together) {
        // The render writes every pixel of it.
        Bitmap whole =
            Bitmap::uninitialized(frame.format, static_cast<int>(bounds.width), static_cast<int>(bounds.height));
        render(bounds, whole.mutableView());
        const std::size_t pixelBytes = bytesPerPixel(frame.format);
        tbb::parallel_for(std::size_t{0}, missing.size(), [&](std::size_t k) {
          Tile& tile = *missing[k];
          const std::size_t rowBytes = static_cast<std::size_t>(tile.rect.width) * pixelBytes;
          const std::size_t from = static_cast<std::size_t>(tile.rect.x - bounds.x) * pixelBytes;
          for (double y = tile.rect.minY(); y < tile.rect.maxY(); ++y) {
            std::memcpy(tile.pixels.mutableData() + rowOf(y, tile.rect.y, tile.rect.height) * tile.pixels.rowBytes(),
                        whole.view().row(rowOf(y, bounds.y, bounds.height)) + from, rowBytes);
          }
        });
      } else {
        tbb::parallel_for(std::size_t{0}, missing.size(), [&](std::size_t k) {
          Tile& tile = *missing[k];
          const MutableBitmapView target{tile.pixels.mutableData(), static_cast<int>(tile.rect.width),
                                         static_cast<int>(tile.rect.height), tile.pixels.rowBytes(), frame.format};
          render(tile.rect, target);
        });
      }
    } catch (...) {
      // No tile of this frame is trusted.
      for (Tile* tile : missing) spare_.push_back(std::move(tile->pixels));
      std::erase_if(tiles, [](const auto& entry) { return entry.second.pixels.isEmpty(); });
      throw;
    }
    for (const Tile* tile : missing) pixelsRendered_ += static_cast<std::int64_t>(tile->rect.width * tile->rect.height);
  }

  // Re-place the pixels in view; rows of tiles write rows of the frame of
  // their own, so they copy side by side.
  const std::size_t pixelBytes = bytesPerPixel(frame.format);
  std::vector<std::vector<Tile*>> rowsOfTiles;
  for (std::int64_t j = j0; j < j1; ++j) {
    std::vector<Tile*>& row = rowsOfTiles.emplace_back();
    for (std::int64_t i = i0; i < i1; ++i) {
      const auto found = tiles.find({i, j});
      if (found == tiles.end()) continue;
      found->second.lastUsed = frame_;
      row.push_back(&found->second);
    }
  }
  tbb::parallel_for(std::size_t{0}, rowsOfTiles.size(), [&](std::size_t r) {
    for (const Tile* tilePointer : rowsOfTiles[r]) {
      const Tile& tile = *tilePointer;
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
  });
  evict();
  return Rect{kept.x, frame.height - kept.maxY(), kept.width, kept.height};
}

std::size_t DisplayImageTiles::tileCount() const {
  std::size_t count = 0;
  for (const Layer& layer : layers_) count += layer.tiles.size();
  return count;
}

DisplayImageTiles::Layer& DisplayImageTiles::layerFor(const Key& key, const DisplayImage& image) {
  for (Layer& layer : layers_) {
    if (layer.key == key) {
      layer.lastUsed = frame_;
      return layer;
    }
  }
  if (layers_.size() == kLayers) {
    // The least recently shown scale makes way; its bitmaps serve the new one.
    auto retired = std::min_element(layers_.begin(), layers_.end(),
                                    [](const Layer& a, const Layer& b) { return a.lastUsed < b.lastUsed; });
    for (auto& [index, tile] : retired->tiles) spare_.push_back(std::move(tile.pixels));
    layers_.erase(retired);
  }
  const Rect& extent = image.ciImage->extent();
  const double s = key.scale;
  // The same recipe as DisplayImage::outputImage, before it is moved.
  const Rect crop{std::floor(extent.x * s), std::floor(extent.y * s), std::floor(extent.width * s),
                  std::floor(extent.height * s)};
  Layer& layer = layers_.emplace_back();
  layer.key = key;
  layer.resampled = resampledImage(image.ciImage->clampedToExtent(), s, image.imageScale)->croppedTo(crop);
  layer.lastUsed = frame_;
  return layer;
}

Bitmap DisplayImageTiles::takeTileBitmap(PixelFormat format) {
  while (!spare_.empty()) {
    Bitmap bitmap = std::move(spare_.back());
    spare_.pop_back();
    if (bitmap.format() == format) return bitmap;
    bytes_ -= bitmap.byteCount();
  }
  Bitmap bitmap(format, static_cast<int>(kTileSide), static_cast<int>(kTileSide));
  bytes_ += bitmap.byteCount();
  return bitmap;
}

void DisplayImageTiles::evict() {
  while (bytes_ > byteBudget_ && !spare_.empty()) {
    bytes_ -= spare_.back().byteCount();
    spare_.pop_back();
  }
  while (bytes_ > byteBudget_) {
    // The least recently used tile of any layer, never one of this frame.
    Layer* oldestLayer = nullptr;
    std::map<std::pair<std::int64_t, std::int64_t>, Tile>::iterator oldest;
    for (Layer& layer : layers_) {
      for (auto it = layer.tiles.begin(); it != layer.tiles.end(); ++it) {
        if (it->second.lastUsed == frame_) continue;
        if (!oldestLayer || it->second.lastUsed < oldest->second.lastUsed) {
          oldestLayer = &layer;
          oldest = it;
        }
      }
    }
    if (!oldestLayer) return;
    bytes_ -= oldest->second.pixels.byteCount();
    oldestLayer->tiles.erase(oldest);
  }
}

}  // namespace pelora
