/*
 * Chooses the demosaic that fits a mosaic's pattern and prepares the texture it writes into.
 * demosaicOnGPU checks that the black levels suit the pattern, then builds a short-lived demosaic
 * object and returns its result. makeMosaicTexture fills only what lies outside the visible area,
 * so its pixels inside must be written before they are read.
 */
#include "LibRAW/Demosaic.h"

#include <algorithm>
#include <cstring>

#include "ImageEngine/ImageAllocation.h"
#include "LibRAW/Passes.h"

namespace pelora {

// The origin is clamped first so that the remaining extent is never negative, as std::clamp needs
// ordered bounds. In a mosaic 100 wide, left 90 and width 50 become 90 and 10. A negative left
// moves to 0 without shortening the width.
VisibleArea VisibleArea::within(int mosaicWidth, int mosaicHeight) const {
  VisibleArea a;
  a.left = std::clamp(left, 0, std::max(0, mosaicWidth - 1));
  a.top = std::clamp(top, 0, std::max(0, mosaicHeight - 1));
  a.width = std::clamp(width, 0, mosaicWidth - a.left);
  a.height = std::clamp(height, 0, mosaicHeight - a.top);
  if (a.width <= 0 || a.height <= 0) return {0, 0, mosaicWidth, mosaicHeight};
  return a;
}

std::optional<Bitmap> makeMosaicTexture(int width, int height, const VisibleArea& visible, const ComputeDevice& device) {
  if (width < 0 || height < 0) return std::nullopt;
  Bitmap texture;
  try {
    texture = allocateImage(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                            bytesPerPixel(PixelFormat::rgba16),
                            [&] { return Bitmap::uninitialized(PixelFormat::rgba16, width, height); });
  } catch (const ImageAllocationError&) {
    // Caught ahead of the catch-all so that this error reaches the caller, while other failures
    // become an empty result.
    throw;
  } catch (...) {
    return std::nullopt;
  }
  // The margins and the rows' padding here, the visible area by the passes'
  // tiles: every byte is written once, and the pages are first touched on
  // the threads that fill them.
  const MutableBitmapView view = texture.mutableView();
  const std::size_t rowBytes = view.rowBytes, pixelBytes = 4 * sizeof(std::uint16_t);
  runBands(view.height, 32, device, [&](int y0, int y1) {
    constexpr std::uint16_t blackOpaque[4] = {0, 0, 0, 65535};
    for (int y = y0; y < y1; ++y) {
      std::byte* row = view.row(y);
      const bool inside = y >= visible.top && y < visible.top + visible.height;
      // Rows above or below the visible area set both ends to the width, so nothing is skipped
      // there.
      const int skipFrom = inside ? visible.left : view.width, skipTo = inside ? visible.left + visible.width : view.width;
      for (int x = 0; x < view.width; ++x) {
        // In a row 10 wide with visible columns 2 to 6, x jumps from 2 to 7 and pixels 0, 1, 7, 8
        // and 9 are written. When the area reaches the right edge, x lands on the width, hence the
        // test that follows.
        if (x == skipFrom) x = skipTo;
        if (x < view.width) std::memcpy(row + static_cast<std::size_t>(x) * pixelBytes, blackOpaque, pixelBytes);
      }
      const std::size_t used = static_cast<std::size_t>(view.width) * pixelBytes;
      std::memset(row + used, 0, rowBytes - used);
    }
  });
  return texture;
}

Bitmap demosaicOnGPU(const std::uint16_t* data, const BlackLevels& blackLevels, std::uint32_t maxValue,
                     const RAWPattern& pattern, int width, int height, VisibleArea visible,
                     const ComputeDevice& device) {
  if (const auto* bayer = pattern.bayer()) {
    const auto* levels = std::get_if<BlackLevels::PerChannel>(&blackLevels.value);
    if (!levels) throw DemosaicBayer::InvalidBlackLevelsError();
    return DemosaicBayer(data, levels->r, levels->g1, levels->b, levels->g2, maxValue, DemosaicBayer::pattern(*bayer),
                         width, height, visible, device)
        .demosaic();
  }
  // X-Trans takes the black levels in either form, so they are passed on unchecked.
  if (const auto* xtrans = pattern.xTrans())
    return DemosaicXtrans(data, blackLevels, maxValue, xtrans->rawBytes(), width, height, visible,
                          device)
        .demosaic();
  const auto* levels = std::get_if<BlackLevels::PerChannel>(&blackLevels.value);
  if (!levels) throw DemosaicSuperCCD::InvalidBlackLevelsError();
  // Whatever is neither Bayer nor X-Trans is taken to be Super CCD and dereferenced without a
  // test.
  const SuperCCDPattern& s = *pattern.superCCD();
  // Passing the pattern's own final size makes the centring crop zero.
  return DemosaicSuperCCD(data, levels->r, levels->g1, levels->b, levels->g2, maxValue, s, s.finalWidth, s.finalHeight,
                          device)
      .demosaic();
}

}  // namespace pelora
