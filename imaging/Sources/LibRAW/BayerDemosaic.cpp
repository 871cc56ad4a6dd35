// The Bayer demosaic into the sRGB-encoded texture, and the demosaic's
// setup. This file is compiled once per SIMD target (foreach_target.h
// includes it again for each) and the tiles run the best target of the
// machine; the passes are in BayerPasses-inl.h, and the linear output has a
// source of its own (BayerDemosaicLinear.cpp), so that each unit compiles
// the passes for one output. The tiles of the wide targets compile in a
// second unit, BayerDemosaicWide.cpp, which includes this file; here they
// are only declared, for the dispatch table.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "LibRAW/BayerDemosaic.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#ifndef PELORA_BAYER_WIDE_UNIT  // 1 in BayerDemosaicWide.cpp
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
void demosaicTileEncoded(const DemosaicBayer& d, BandPlanes& p, int x0, int x1, int y0, int y1,
                         const MutableBitmapView& out) {
  const std::uint16_t* const table = sRGBEncodingTable();
  const std::int32_t* const wideTable = sRGBEncodingTable32();
  using D = VectorLanes::D;
  const D df;
  const hn::RebindToSigned<D> di;
  const hn::Rebind<std::uint16_t, D> du;
  // encodeSRGB16 lane by lane: 0 unless above 0, 65535 from 1 up, the
  // table's entry between.
  const auto encode = [&](hn::Vec<D> v) {
    const auto between = hn::RebindMask(di, hn::And(v > hn::Zero(df), v < hn::Set(df, 1.0f)));
    const auto index = hn::IfThenElseZero(between, hn::ConvertTo(di, v * hn::Set(df, 65535.0f) + hn::Set(df, 0.5f)));
    const auto encoded = hn::IfThenElseZero(between, hn::GatherIndex(di, wideTable, index));
    return hn::DemoteTo(du, hn::IfThenElse(hn::RebindMask(di, v >= hn::Set(df, 1.0f)), hn::Set(di, 65535), encoded));
  };
  const auto write = [&](int y, int x, const float* r, const float* g, const float* b, int count) {
    auto* o = reinterpret_cast<std::uint16_t*>(out.row(y)) + 4 * x;
    int k = 0;
    for (const int n = VectorLanes::count; k + n <= count; k += n, o += 4 * n)
      hn::StoreInterleaved4(encode(hn::LoadU(df, r + k)), encode(hn::LoadU(df, g + k)), encode(hn::LoadU(df, b + k)),
                            hn::Set(du, 65535), du, o);
    for (; k < count; ++k, o += 4) {
      o[0] = encodeSRGB16(r[k], table);  // fixOnePixel: NaN and negatives become 0
      o[1] = encodeSRGB16(g[k], table);
      o[2] = encodeSRGB16(b[k], table);
      o[3] = 65535;
    }
  };
  demosaicTile(d, p, x0, x1, y0, y1, write);
}
#else
void demosaicTileEncoded(const DemosaicBayer& d, BandPlanes& p, int x0, int x1, int y0, int y1,
                         const MutableBitmapView& out);
#endif

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE && !PELORA_BAYER_WIDE_UNIT
namespace pelora {

HWY_EXPORT(demosaicTileEncoded);

using namespace bayer;

std::optional<DemosaicBayer::Pattern> DemosaicBayer::patternFromRawValue(std::uint32_t v) {
  if (v > 3) return std::nullopt;
  return static_cast<Pattern>(v);
}

DemosaicBayer::Pattern DemosaicBayer::pattern(BayerPattern bayer) {
  switch (bayer) {
    case BayerPattern::GRBG: return Pattern::GRBG;
    case BayerPattern::GBRG: return Pattern::GBRG;
    case BayerPattern::RGGB: return Pattern::RGGB;
    case BayerPattern::BGGR: return Pattern::BGGR;
  }
  return Pattern::RGGB;
}

const std::vector<std::string>& DemosaicBayer::kernelNames() {
  static const std::vector<std::string> names{"demosaic_prepare_from_MosaicUInt16", "passthroughBayer", "hotPixel",
                                              "debayer0", "debayer1", "debayer2", "debayer3", "debayer4",
                                              "fixOnePixel", "demosaic_finalize"};
  return names;
}

DemosaicBayer::DemosaicBayer(const std::uint16_t* data, std::uint32_t r, std::uint32_t g1, std::uint32_t b,
                             std::uint32_t g2, std::uint32_t maxValue, Pattern pattern, int width, int height,
                             VisibleArea visible, ComputeDevice device)
    : fromMosaicUInt16Data(data),
      blackLevels{r, g1, b, g2},
      maxValue(maxValue),
      bayerPattern(pattern),
      width(width),
      height(height),
      visible(visible.within(width, height)),
      device(device) {
  const auto& library = makeLibRAWLibrary(device);
  for (const auto& name : kernelNames())
    if (!library.demosaicKernels.contains(name)) throw DemosaicError::missingPipelineState;
}

Bitmap DemosaicBayer::demosaic() const {
  std::optional<Bitmap> texture = makeMosaicTexture(width, height, visible, device);
  if (!texture) throw DemosaicError::failedToCreateTexture;
  if (width <= 0 || height <= 0) return *texture;
  const MutableBitmapView out = texture->mutableView();
  tbb::enumerable_thread_specific<BandPlanes> planes;
  runTiles(visible.width, visible.height, kTileWidth, kTileHeight, device, [&](int x0, int x1, int y0, int y1) {
    HWY_DYNAMIC_DISPATCH(demosaicTileEncoded)(*this, planes.local(), x0, x1, y0, y1, out);
  });
  return *texture;
}

}  // namespace pelora
#endif
