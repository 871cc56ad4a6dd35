// The Bayer demosaic into linear planes, before the sRGB encoding (the Super
// CCD demosaic's first step). Compiled once per SIMD target, like
// BayerDemosaic.cpp, with the same passes (BayerPasses-inl.h); the tiles of
// the wide targets compile in BayerDemosaicLinearWide.cpp, which includes
// this file.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "LibRAW/BayerDemosaicLinear.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#ifndef PELORA_BAYER_WIDE_UNIT  // 1 in BayerDemosaicLinearWide.cpp
#define PELORA_BAYER_WIDE_UNIT 0
#endif

#include <hwy/highway.h>
#include <tbb/enumerable_thread_specific.h>

#include "LibRAW/BayerPasses-inl.h"

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if PELORA_BAYER_WIDE_TARGET == PELORA_BAYER_WIDE_UNIT
void demosaicTileLinear(const DemosaicBayer& d, BandPlanes& p, int x0, int x1, int y0, int y1, float* r, float* g,
                        float* b) {
  const auto write = [&](int y, int x, const float* rs, const float* gs, const float* bs, int count) {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) + static_cast<std::size_t>(x);
    for (int k = 0; k < count; ++k) {
      // fixOnePixel: NaN and negatives become 0
      r[at + k] = rs[k] > 0 ? rs[k] : 0.0f;
      g[at + k] = gs[k] > 0 ? gs[k] : 0.0f;
      b[at + k] = bs[k] > 0 ? bs[k] : 0.0f;
    }
  };
  demosaicTile(d, p, x0, x1, y0, y1, write);
}
#else
void demosaicTileLinear(const DemosaicBayer& d, BandPlanes& p, int x0, int x1, int y0, int y1, float* r, float* g,
                        float* b);
#endif

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE && !PELORA_BAYER_WIDE_UNIT
namespace pelora {

HWY_EXPORT(demosaicTileLinear);

using namespace bayer;

void DemosaicBayer::demosaicLinear(float* r, float* g, float* b) const {
  if (width <= 0 || height <= 0) return;
  tbb::enumerable_thread_specific<BandPlanes> planes;
  runTiles(visible.width, visible.height, kTileWidth, kTileHeight, device, [&](int x0, int x1, int y0, int y1) {
    HWY_DYNAMIC_DISPATCH(demosaicTileLinear)(*this, planes.local(), x0, x1, y0, y1, r, g, b);
  });
}

}  // namespace pelora
#endif
