#include "LibRAW/Demosaic.h"

#include <algorithm>

namespace pelora {

VisibleArea VisibleArea::within(int mosaicWidth, int mosaicHeight) const {
  VisibleArea a;
  a.left = std::clamp(left, 0, std::max(0, mosaicWidth - 1));
  a.top = std::clamp(top, 0, std::max(0, mosaicHeight - 1));
  a.width = std::clamp(width, 0, mosaicWidth - a.left);
  a.height = std::clamp(height, 0, mosaicHeight - a.top);
  if (a.width <= 0 || a.height <= 0) return {0, 0, mosaicWidth, mosaicHeight};
  return a;
}

std::optional<Bitmap> makeMosaicTexture(int width, int height, const VisibleArea& visible) {
  Bitmap texture;
  try {
    texture = Bitmap(PixelFormat::rgba16, width, height);
  } catch (...) {
    return std::nullopt;
  }
  const MutableBitmapView view = texture.mutableView();
  for (int y = 0; y < view.height; ++y) {
    auto* o = reinterpret_cast<std::uint16_t*>(view.row(y));
    const bool inside = y >= visible.top && y < visible.top + visible.height;
    for (int x = 0; x < view.width; ++x) {
      if (inside && x == visible.left) x = visible.left + visible.width;
      if (x < view.width) o[4 * x + 3] = 65535;
    }
  }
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
  if (const auto* xtrans = pattern.xTrans())
    return DemosaicXtrans(data, blackLevels, maxValue, xtrans->rawBytes(), width, height, visible,
                          device)
        .demosaic();
  const auto* levels = std::get_if<BlackLevels::PerChannel>(&blackLevels.value);
  if (!levels) throw DemosaicSuperCCD::InvalidBlackLevelsError();
  const SuperCCDPattern& s = *pattern.superCCD();
  return DemosaicSuperCCD(data, levels->r, levels->g1, levels->b, levels->g2, maxValue, s, s.finalWidth, s.finalHeight,
                          device)
      .demosaic();
}

}  // namespace pelora
