// The Bayer passes. This file is compiled once per SIMD target
// (foreach_target.h includes it again for each) and the tiles run the best
// target of the machine. The passes use only exactly rounded operations
// (no fused multiply-adds: the file is built with -ffp-contract=off), so
// every target gives the same values.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "LibRAW/BayerDemosaic.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>
#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <cmath>

#include "LibRAW/Demosaic.h"
#include "LibRAW/Passes.h"

#ifndef PELORA_LIBRAW_BAYER_DEMOSAIC_SHARED
#define PELORA_LIBRAW_BAYER_DEMOSAIC_SHARED
namespace pelora {
namespace bayer {

// Tiles keep a tile's nine working planes (about 2.4 MB) in cache. Both
// sides are even, so every tile starts on the cell's origin.
constexpr int kTileWidth = 384, kTileHeight = 128;
constexpr int kHalo = 16;  // more than the passes' summed reach (11)
constexpr float kEps = 1e-5f;

struct BandPlanes {
  int pw = 0, ph = 0;
  std::vector<float> cfa, vh, lpf, r, g, b, r2, b2, scratch;
  void resize(int w, int h) {
    pw = w;
    ph = h;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (auto* p : {&cfa, &vh, &lpf, &r, &g, &b, &r2, &b2, &scratch}) p->assign(n, 0.0f);
  }
};

// Colour (0 red, 1 green, 2 blue) at padded coordinates, whose origin has
// the parity of the visible origin; P is the cell at the visible origin.
template <DemosaicBayer::Pattern P>
struct Cell {
  static constexpr const char* letters = P == DemosaicBayer::Pattern::GRBG   ? "GRBG"
                                         : P == DemosaicBayer::Pattern::GBRG ? "GBRG"
                                         : P == DemosaicBayer::Pattern::RGGB ? "RGGB"
                                                                             : "BGGR";
  static constexpr int color(int y, int x) {
    const char l = letters[(y & 1) * 2 + (x & 1)];
    return l == 'R' ? 0 : l == 'G' ? 1 : 2;
  }
  // Whether row parity y holds red photosites.
  static constexpr bool redRow(int y) { return color(y, 0) == 0 || color(y, 1) == 0; }
};

}  // namespace bayer
}  // namespace pelora
#endif

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
using namespace bayer;

// `write(y, x, r, g, b, count)` receives each result row of the tile in
// linear light: `count` values from mosaic column x of mosaic row y.
template <DemosaicBayer::Pattern P, class Write>
void demosaicBand(const DemosaicBayer& d, BandPlanes& p, int x0, int x1, int y0, int y1, const Write& write) {
  using C = Cell<P>;
  const VisibleArea& v = d.visible;
  const int pw = (x1 - x0) + 2 * kHalo;
  const int ph = (y1 - y0) + 2 * kHalo;
  // Planes of the largest tile, allocated once per thread: a smaller edge
  // tile uses them with the same row stride.
  if (p.pw == 0) p.resize(kTileWidth + 2 * kHalo, kTileHeight + 2 * kHalo);
  const int w = p.pw;
  float* const cfa = p.cfa.data();
  float* const vh = p.vh.data();
  float* const lpf = p.lpf.data();
  float* const R = p.r.data();
  float* const G = p.g.data();
  float* const B = p.b.data();
  float* const scratch = p.scratch.data();
  const auto at = [w](int y, int x) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
  const float white = static_cast<float>(d.maxValue);

  // demosaic_prepare_from_MosaicUInt16 and passthroughBayer: the mosaic as
  // fractions of white, black removed and scaled to white.
  for (int py = 0; py < ph; ++py) {
    const int y = v.top + inside(y0 - kHalo + py, v.height, 2);
    const std::uint16_t* row = d.fromMosaicUInt16Data + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width);
    for (int px = 0; px < pw; ++px) {
      const int x = v.left + inside(x0 + px - kHalo, v.width, 2);
      const int c = C::color(py, px);
      const std::uint32_t level = c == 0 ? d.blackLevels[0] : c == 2 ? d.blackLevels[2] : (C::redRow(py) ? d.blackLevels[1] : d.blackLevels[3]);
      const float black = static_cast<float>(level);
      const float range = white > black ? white - black : 1.0f;
      scratch[at(py, px)] = (static_cast<float>(row[x]) - black) / range;
    }
  }

  // hotPixel
  for (int py = 0; py < ph; ++py)
    for (int px = 0; px < pw; ++px) {
      const std::size_t i = at(py, px);
      float v = scratch[i];
      if (py >= 2 && py < ph - 2 && px >= 2 && px < pw - 2) {
        const std::size_t s = static_cast<std::size_t>(2 * w);
        const float n = scratch[i - s], so = scratch[i + s], we = scratch[i - 2], e = scratch[i + 2];
        const float m = std::max({n, so, we, e, scratch[i - s - 2], scratch[i - s + 2], scratch[i + s - 2], scratch[i + s + 2]});
        if (v > 2 * m + 0.02f) v = 0.25f * (n + so + we + e);
      }
      cfa[i] = v;
    }

  // debayer0: squared first and second differences per axis, summed over
  // three neighbours along the axis.
  float* const dv = R;  // R and B serve as scratch until debayer2
  float* const dh = B;
  for (int py = 2; py < ph - 2; ++py)
    for (int px = 2; px < pw - 2; ++px) {
      const std::size_t i = at(py, px);
      const float v1 = cfa[i - w] - cfa[i + w], v2 = 2 * cfa[i] - cfa[i - 2 * w] - cfa[i + 2 * w];
      const float h1 = cfa[i - 1] - cfa[i + 1], h2 = 2 * cfa[i] - cfa[i - 2] - cfa[i + 2];
      dv[i] = v1 * v1 + 0.25f * v2 * v2;
      dh[i] = h1 * h1 + 0.25f * h2 * h2;
    }
  for (int py = 3; py < ph - 3; ++py)
    for (int px = 3; px < pw - 3; ++px) {
      const std::size_t i = at(py, px);
      const float V = dv[i - w] + dv[i] + dv[i + w];
      const float H = dh[i - 1] + dh[i] + dh[i + 1];
      vh[i] = (V + 1e-10f) / (V + H + 2e-10f);
    }

  // debayer1: low-pass luminance.
  for (int py = 1; py < ph - 1; ++py)
    for (int px = 1; px < pw - 1; ++px) {
      const std::size_t i = at(py, px);
      lpf[i] = 0.25f * cfa[i] + 0.125f * (cfa[i - w] + cfa[i + w] + cfa[i - 1] + cfa[i + 1]) +
               0.0625f * (cfa[i - w - 1] + cfa[i - w + 1] + cfa[i + w - 1] + cfa[i + w + 1]);
    }

  // Within a row the sites that need a value alternate with those that do
  // not, so the interpolating passes first carry every site over and then
  // visit every other column without branches, which the compiler vectorises.
  float* const R2 = p.r2.data();
  float* const B2 = p.b2.data();
  const std::ptrdiff_t W = w;
  // The first column at or after `from` whose colour in row py is `wanted`.
  const auto firstColumn = [](int py, int from, auto wanted) {
    return (C::color(py, from) == 1) == wanted ? from : from + 1;
  };

  // debayer2: green everywhere; red and blue at their own sites.
  for (int py = 4; py < ph - 4; ++py) {
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(py) * W;
    const float* __restrict c = cfa + row;
    const float* __restrict L = lpf + row;
    const float* __restrict D = vh + row;
    float* __restrict g = G + row;
    float* __restrict r = R + row;
    float* __restrict b = B + row;
    for (int px = 4; px < pw - 4; ++px) {
      const int color = C::color(py, px);
      g[px] = c[px];
      r[px] = color == 0 ? c[px] : 0.0f;
      b[px] = color == 2 ? c[px] : 0.0f;
    }
    for (int px = firstColumn(py, 4, false); px < pw - 4; px += 2) {
      const float l = L[px];
      const float nEst = c[px - W] * 2 * l / (kEps + l + L[px - 2 * W]);
      const float sEst = c[px + W] * 2 * l / (kEps + l + L[px + 2 * W]);
      const float wEst = c[px - 1] * 2 * l / (kEps + l + L[px - 2]);
      const float eEst = c[px + 1] * 2 * l / (kEps + l + L[px + 2]);
      const float nGrad = kEps + std::fabs(c[px - W] - c[px + W]) + std::fabs(c[px] - c[px - 2 * W]) + std::fabs(c[px - W] - c[px - 3 * W]);
      const float sGrad = kEps + std::fabs(c[px + W] - c[px - W]) + std::fabs(c[px] - c[px + 2 * W]) + std::fabs(c[px + W] - c[px + 3 * W]);
      const float wGrad = kEps + std::fabs(c[px - 1] - c[px + 1]) + std::fabs(c[px] - c[px - 2]) + std::fabs(c[px - 1] - c[px - 3]);
      const float eGrad = kEps + std::fabs(c[px + 1] - c[px - 1]) + std::fabs(c[px] - c[px + 2]) + std::fabs(c[px + 1] - c[px + 3]);
      const float vEst = (sGrad * nEst + nGrad * sEst) / (nGrad + sGrad);
      const float hEst = (eGrad * wEst + wGrad * eEst) / (wGrad + eGrad);
      const float central = D[px];
      const float around = 0.25f * (D[px - W - 1] + D[px - W + 1] + D[px + W - 1] + D[px + W + 1]);
      const float t = std::fabs(0.5f - central) < std::fabs(0.5f - around) ? around : central;
      g[px] = vEst + t * (hEst - vEst);
    }
  }

  // debayer3: the missing one of red and blue at red and blue sites, from
  // the diagonal colour differences weighted by inverse gradients. A row's
  // non-green sites are all red or all blue, so one colour is missing there.
  for (int py = 7; py < ph - 7; ++py) {
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(py) * W;
    const float* __restrict g = G + row;
    std::copy(R + row + 7, R + row + pw - 7, R2 + row + 7);
    std::copy(B + row + 7, B + row + pw - 7, B2 + row + 7);
    const float* __restrict x = (C::redRow(py) ? B : R) + row;
    float* __restrict x2 = (C::redRow(py) ? B2 : R2) + row;
    for (int px = firstColumn(py, 7, false); px < pw - 7; px += 2) {
      float sum = 0, weights = 0;
      for (int dy = -1; dy <= 1; dy += 2)
        for (int dx = -1; dx <= 1; dx += 2) {
          const std::ptrdiff_t d = dy * W + dx;
          const float grad = kEps + std::fabs(x[px + d] - x[px - d]) + std::fabs(x[px + d] - x[px + 3 * d]) +
                             std::fabs(g[px] - g[px + 2 * d]);
          sum += (x[px + d] - g[px + d]) / grad;
          weights += 1 / grad;
        }
      x2[px] = g[px] + sum / weights;
    }
  }

  // debayer4: red and blue at green sites from the axial colour differences.
  for (int py = 11; py < ph - 11; ++py) {
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(py) * W;
    const float* __restrict g = G + row;
    const float* __restrict D = vh + row;
    const float* __restrict r2 = R2 + row;
    const float* __restrict b2 = B2 + row;
    float* __restrict r = R + row;
    float* __restrict b = B + row;
    std::copy(r2 + 11, r2 + pw - 11, r + 11);
    std::copy(b2 + 11, b2 + pw - 11, b + 11);
    for (int px = firstColumn(py, 11, true); px < pw - 11; px += 2) {
      const float central = D[px];
      const float around = 0.25f * (D[px - W - 1] + D[px - W + 1] + D[px + W - 1] + D[px + W + 1]);
      const float t = std::fabs(0.5f - central) < std::fabs(0.5f - around) ? around : central;
      float values[2];
      for (int k = 0; k < 2; ++k) {
        const float* __restrict X = k == 0 ? r2 : b2;
        const auto axis = [&](std::ptrdiff_t s) {
          const float gradA = kEps + std::fabs(X[px - s] - X[px + s]) + std::fabs(X[px - s] - X[px - 3 * s]) + std::fabs(g[px] - g[px - 2 * s]);
          const float gradB = kEps + std::fabs(X[px + s] - X[px - s]) + std::fabs(X[px + s] - X[px + 3 * s]) + std::fabs(g[px] - g[px + 2 * s]);
          return (gradB * (X[px - s] - g[px - s]) + gradA * (X[px + s] - g[px + s])) / (gradA + gradB);
        };
        const float vEst = axis(W), hEst = axis(1);
        values[k] = g[px] + vEst + t * (hEst - vEst);
      }
      r[px] = values[0];
      b[px] = values[1];
    }
  }

  for (int y = y0; y < y1; ++y) {
    const std::size_t i = at(y - y0 + kHalo, kHalo);
    write(v.top + y, v.left + x0, R + i, G + i, B + i, x1 - x0);
  }
}


// One tile with the band specialised for the demosaic's pattern.
template <class Write>
void demosaicTile(const DemosaicBayer& d, BandPlanes& p, int x0, int x1, int y0, int y1, const Write& write) {
  switch (d.bayerPattern) {
    case DemosaicBayer::Pattern::GRBG: demosaicBand<DemosaicBayer::Pattern::GRBG>(d, p, x0, x1, y0, y1, write); break;
    case DemosaicBayer::Pattern::GBRG: demosaicBand<DemosaicBayer::Pattern::GBRG>(d, p, x0, x1, y0, y1, write); break;
    case DemosaicBayer::Pattern::RGGB: demosaicBand<DemosaicBayer::Pattern::RGGB>(d, p, x0, x1, y0, y1, write); break;
    case DemosaicBayer::Pattern::BGGR: demosaicBand<DemosaicBayer::Pattern::BGGR>(d, p, x0, x1, y0, y1, write); break;
  }
}

void demosaicTileEncoded(const DemosaicBayer& d, BandPlanes& p, int x0, int x1, int y0, int y1,
                         const MutableBitmapView& out) {
  const std::uint16_t* const table = sRGBEncodingTable();
  const auto write = [&](int y, int x, const float* r, const float* g, const float* b, int count) {
    auto* o = reinterpret_cast<std::uint16_t*>(out.row(y)) + 4 * x;
    for (int k = 0; k < count; ++k, o += 4) {
      o[0] = encodeSRGB16(r[k], table);  // fixOnePixel: NaN and negatives become 0
      o[1] = encodeSRGB16(g[k], table);
      o[2] = encodeSRGB16(b[k], table);
      o[3] = 65535;
    }
  };
  demosaicTile(d, p, x0, x1, y0, y1, write);
}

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

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora {

HWY_EXPORT(demosaicTileEncoded);
HWY_EXPORT(demosaicTileLinear);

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

void DemosaicBayer::demosaicLinear(float* r, float* g, float* b) const {
  if (width <= 0 || height <= 0) return;
  tbb::enumerable_thread_specific<BandPlanes> planes;
  runTiles(visible.width, visible.height, kTileWidth, kTileHeight, device, [&](int x0, int x1, int y0, int y1) {
    HWY_DYNAMIC_DISPATCH(demosaicTileLinear)(*this, planes.local(), x0, x1, y0, y1, r, g, b);
  });
}

}  // namespace pelora
#endif
