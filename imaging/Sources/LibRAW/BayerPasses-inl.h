// The Bayer passes for one SIMD target, shared by the sources of the
// demosaic's two outputs (BayerDemosaic.cpp, the encoded texture;
// BayerDemosaicLinear.cpp, the linear planes), each compiled once per target
// (in two units per output: see PELORA_BAYER_WIDE_TARGET). Included after
// foreach_target.h, so the passes are written in the per-target form: the
// guard toggles with each target's pass. The passes use
// only exactly rounded operations (no fused multiply-adds: both sources are
// built with -ffp-contract=off), so every target gives the same values.
#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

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

// The sRGB encoding table widened to 32 bits, for vector gathers.
inline const std::int32_t* sRGBEncodingTable32() {
  static const std::vector<std::int32_t> table = [] {
    const std::uint16_t* narrow = sRGBEncodingTable();
    return std::vector<std::int32_t>(narrow, narrow + 65536);
  }();
  return table.data();
}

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

// Whether the target being compiled is a wide one (AVX2, AVX-512), for the
// per-target sections' #if. So that no unit compiles the passes for every
// target, each output compiles the wide targets' tiles in a second unit
// (BayerDemosaicWide.cpp, BayerDemosaicLinearWide.cpp), which defines
// PELORA_BAYER_WIDE_UNIT to 1 and includes the output's source; each of the
// two units declares the other's tiles, and the output's own source alone
// holds the dispatch table, which names every target's.
#define PELORA_BAYER_WIDE_TARGET ((HWY_TARGET & (HWY_AVX2 | HWY_AVX3)) != 0)
#endif

#if defined(PELORA_LIBRAW_BAYERPASSES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef PELORA_LIBRAW_BAYERPASSES_INL_H_
#undef PELORA_LIBRAW_BAYERPASSES_INL_H_
#else
#define PELORA_LIBRAW_BAYERPASSES_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
using namespace bayer;
namespace hn = hwy::HWY_NAMESPACE;

// Lane-wise operations on one value or on a vector of them: each pass's
// formula is written once, over `Lanes`, and runs in the same order of the
// same exactly rounded operations on both, so the vector bulk of a row and
// its scalar ends give the values of the plain loop.
struct OneLane {
  using V = float;
  static constexpr int count = 1;
  static V load(const float* p) { return *p; }
  static void store(V v, float* p) { *p = v; }
  static V set(float x) { return x; }
  static V abs(V v) { return std::fabs(v); }
  static V max(V a, V b) { return std::max(a, b); }
  // a < b ? x : y
  static V lessSelect(V a, V b, V x, V y) { return a < b ? x : y; }
};

struct VectorLanes {
  using D = hn::ScalableTag<float>;
  using V = hn::Vec<D>;
  static constexpr int count = static_cast<int>(hn::MaxLanes(D()));
  static V load(const float* p) { return hn::LoadU(D(), p); }
  static void store(V v, float* p) { hn::StoreU(v, D(), p); }
  static V set(float x) { return hn::Set(D(), x); }
  static V abs(V v) { return hn::Abs(v); }
  static V max(V a, V b) { return hn::Max(a, b); }
  static V lessSelect(V a, V b, V x, V y) { return hn::IfThenElse(a < b, x, y); }
  // Lanes whose column px + lane has the parity `odd`. Vectors of a row
  // start a whole vector apart, so two masks serve every one.
  static hn::Mask<D> columns(int px, int odd) {
    static const auto oddLanes = [] {
      const hn::RebindToSigned<D> di;
      return hn::RebindMask(D(), hn::And(hn::Iota(di, 0), hn::Set(di, 1)) == hn::Set(di, 1));
    }();
    return ((px ^ odd) & 1) == 0 ? hn::Not(oddLanes) : oddLanes;
  }
};

// Runs `body(lanes, px)` over the columns from..to of a row: vectors of
// VectorLanes while they fit, then OneLane.
template <class Body>
HWY_INLINE void acrossRow(int from, int to, const Body& body) {
  int px = from;
  for (const int n = VectorLanes::count; px + n <= to; px += n) body(VectorLanes(), px);
  for (; px < to; ++px) body(OneLane(), px);
}

// The passes at one lane group of padded column px of a row (`W` the plane
// stride); each returns or stores what the plain loop computes there.
template <class L>
HWY_INLINE typename L::V hotPixelAt(const float* s, std::ptrdiff_t W, int px) {
  using V = typename L::V;
  const V v = L::load(s + px);
  const V n = L::load(s + px - 2 * W), so = L::load(s + px + 2 * W), we = L::load(s + px - 2), e = L::load(s + px + 2);
  const V m = L::max(L::max(L::max(n, so), L::max(we, e)),
                     L::max(L::max(L::load(s + px - 2 * W - 2), L::load(s + px - 2 * W + 2)),
                            L::max(L::load(s + px + 2 * W - 2), L::load(s + px + 2 * W + 2))));
  const V replaced = L::set(0.25f) * (n + so + we + e);
  return L::lessSelect(L::set(2) * m + L::set(0.02f), v, replaced, v);
}

template <class L>
HWY_INLINE void directionsAt(const float* cfa, float* dv, float* dh, std::ptrdiff_t W, int px) {
  using V = typename L::V;
  const V c = L::load(cfa + px);
  const V v1 = L::load(cfa + px - W) - L::load(cfa + px + W);
  const V v2 = L::set(2) * c - L::load(cfa + px - 2 * W) - L::load(cfa + px + 2 * W);
  const V h1 = L::load(cfa + px - 1) - L::load(cfa + px + 1);
  const V h2 = L::set(2) * c - L::load(cfa + px - 2) - L::load(cfa + px + 2);
  L::store(v1 * v1 + L::set(0.25f) * v2 * v2, dv + px);
  L::store(h1 * h1 + L::set(0.25f) * h2 * h2, dh + px);
}

template <class L>
HWY_INLINE typename L::V discriminationAt(const float* dv, const float* dh, std::ptrdiff_t W, int px) {
  using V = typename L::V;
  const V vertical = L::load(dv + px - W) + L::load(dv + px) + L::load(dv + px + W);
  const V horizontal = L::load(dh + px - 1) + L::load(dh + px) + L::load(dh + px + 1);
  return (vertical + L::set(1e-10f)) / (vertical + horizontal + L::set(2e-10f));
}

template <class L>
HWY_INLINE typename L::V lowPassAt(const float* cfa, std::ptrdiff_t W, int px) {
  const float* c = cfa + px;
  return L::set(0.25f) * L::load(c) +
         L::set(0.125f) * (L::load(c - W) + L::load(c + W) + L::load(c - 1) + L::load(c + 1)) +
         L::set(0.0625f) * (L::load(c - W - 1) + L::load(c - W + 1) + L::load(c + W - 1) + L::load(c + W + 1));
}

// The blend between the axes: vh at the site, or the mean of its diagonal
// neighbours where that is further from undecided.
template <class L>
HWY_INLINE typename L::V axisBlendAt(const float* D, std::ptrdiff_t W, int px) {
  using V = typename L::V;
  const V central = L::load(D + px);
  const V around = L::set(0.25f) * (L::load(D + px - W - 1) + L::load(D + px - W + 1) + L::load(D + px + W - 1) +
                                    L::load(D + px + W + 1));
  const V half = L::set(0.5f);
  return L::lessSelect(L::abs(half - central), L::abs(half - around), around, central);
}

// debayer2's green at a red or blue site.
template <class L>
HWY_INLINE typename L::V greenAt(const float* c, const float* Lp, const float* D, std::ptrdiff_t W, int px) {
  using V = typename L::V;
  const V eps = L::set(kEps), two = L::set(2);
  const V l = L::load(Lp + px);
  const V cN = L::load(c + px - W), cS = L::load(c + px + W), cW = L::load(c + px - 1), cE = L::load(c + px + 1);
  const V cC = L::load(c + px);
  const V nEst = cN * two * l / (eps + l + L::load(Lp + px - 2 * W));
  const V sEst = cS * two * l / (eps + l + L::load(Lp + px + 2 * W));
  const V wEst = cW * two * l / (eps + l + L::load(Lp + px - 2));
  const V eEst = cE * two * l / (eps + l + L::load(Lp + px + 2));
  const V nGrad = eps + L::abs(cN - cS) + L::abs(cC - L::load(c + px - 2 * W)) + L::abs(cN - L::load(c + px - 3 * W));
  const V sGrad = eps + L::abs(cS - cN) + L::abs(cC - L::load(c + px + 2 * W)) + L::abs(cS - L::load(c + px + 3 * W));
  const V wGrad = eps + L::abs(cW - cE) + L::abs(cC - L::load(c + px - 2)) + L::abs(cW - L::load(c + px - 3));
  const V eGrad = eps + L::abs(cE - cW) + L::abs(cC - L::load(c + px + 2)) + L::abs(cE - L::load(c + px + 3));
  const V vEst = (sGrad * nEst + nGrad * sEst) / (nGrad + sGrad);
  const V hEst = (eGrad * wEst + wGrad * eEst) / (wGrad + eGrad);
  return vEst + axisBlendAt<L>(D, W, px) * (hEst - vEst);
}

// debayer3's missing one of red and blue at a red or blue site, from the
// plane x of the other colour.
template <class L>
HWY_INLINE typename L::V diagonalAt(const float* x, const float* g, std::ptrdiff_t W, int px) {
  using V = typename L::V;
  const V eps = L::set(kEps), one = L::set(1);
  const V gC = L::load(g + px);
  V sum = L::set(0), weights = L::set(0);
  for (int dy = -1; dy <= 1; dy += 2)
    for (int dx = -1; dx <= 1; dx += 2) {
      const std::ptrdiff_t d = dy * W + dx;
      const V xd = L::load(x + px + d);
      const V grad = eps + L::abs(xd - L::load(x + px - d)) + L::abs(xd - L::load(x + px + 3 * d)) +
                     L::abs(gC - L::load(g + px + 2 * d));
      sum = sum + (xd - L::load(g + px + d)) / grad;
      weights = weights + one / grad;
    }
  return gC + sum / weights;
}

// debayer4's value of plane X at a green site.
template <class L>
HWY_INLINE typename L::V axialAt(const float* X, const float* g, typename L::V t, std::ptrdiff_t W, int px) {
  using V = typename L::V;
  const V eps = L::set(kEps);
  const V gC = L::load(g + px);
  const auto axis = [&](std::ptrdiff_t s) {
    const V before = L::load(X + px - s), after = L::load(X + px + s);
    const V gradA = eps + L::abs(before - after) + L::abs(before - L::load(X + px - 3 * s)) + L::abs(gC - L::load(g + px - 2 * s));
    const V gradB = eps + L::abs(after - before) + L::abs(after - L::load(X + px + 3 * s)) + L::abs(gC - L::load(g + px + 2 * s));
    return (gradB * (before - L::load(g + px - s)) + gradA * (after - L::load(g + px + s))) / (gradA + gradB);
  };
  const V vEst = axis(W), hEst = axis(1);
  return gC + vEst + t * (hEst - vEst);
}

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
  const std::ptrdiff_t W = w;
  float* const cfa = p.cfa.data();
  float* const vh = p.vh.data();
  float* const lpf = p.lpf.data();
  float* const R = p.r.data();
  float* const G = p.g.data();
  float* const B = p.b.data();
  float* const R2 = p.r2.data();
  float* const B2 = p.b2.data();
  float* const scratch = p.scratch.data();
  const auto row = [W](float* plane, int py) { return plane + static_cast<std::ptrdiff_t>(py) * W; };
  const float white = static_cast<float>(d.maxValue);

  // demosaic_prepare_from_MosaicUInt16 and passthroughBayer: the mosaic as
  // fractions of white, black removed and scaled to white. Inside the
  // visible area a row's photosites are read straight; past its edges the
  // area is extended by whole cells.
  const int straightFrom = std::clamp(kHalo - x0, 0, pw), straightTo = std::clamp(v.width - x0 + kHalo, straightFrom, pw);
  for (int py = 0; py < ph; ++py) {
    const int y = v.top + inside(y0 - kHalo + py, v.height, 2);
    const std::uint16_t* mosaic = d.fromMosaicUInt16Data + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width);
    float black[2], range[2];
    for (int parity = 0; parity < 2; ++parity) {
      const int c = C::color(py, parity);
      const std::uint32_t level = c == 0 ? d.blackLevels[0] : c == 2 ? d.blackLevels[2] : (C::redRow(py) ? d.blackLevels[1] : d.blackLevels[3]);
      black[parity] = static_cast<float>(level);
      range[parity] = white > black[parity] ? white - black[parity] : 1.0f;
    }
    float* const out = row(scratch, py);
    const auto scalar = [&](int px) {
      const int x = v.left + inside(x0 + px - kHalo, v.width, 2);
      out[px] = (static_cast<float>(mosaic[x]) - black[px & 1]) / range[px & 1];
    };
    for (int px = 0; px < straightFrom; ++px) scalar(px);
    const std::ptrdiff_t straight = v.left + x0 - kHalo;  // mosaic column of padded column 0
    {
      using D = VectorLanes::D;
      const D df;
      const hn::Rebind<std::int32_t, D> di;
      const hn::Rebind<std::uint16_t, D> du;
      int px = straightFrom;
      for (const int n = VectorLanes::count; px + n <= straightTo; px += n) {
        const auto odd = VectorLanes::columns(px, 1);
        const auto samples = hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(du, mosaic + straight + px)));
        const auto blacks = hn::IfThenElse(odd, hn::Set(df, black[1]), hn::Set(df, black[0]));
        const auto ranges = hn::IfThenElse(odd, hn::Set(df, range[1]), hn::Set(df, range[0]));
        hn::StoreU((samples - blacks) / ranges, df, out + px);
      }
      for (; px < straightTo; ++px) scalar(px);
    }
    for (int px = straightTo; px < pw; ++px) scalar(px);
  }

  // hotPixel
  for (int py = 0; py < ph; ++py) {
    const float* s = row(scratch, py);
    float* out = row(cfa, py);
    if (py < 2 || py >= ph - 2) {
      std::copy(s, s + pw, out);
      continue;
    }
    out[0] = s[0], out[1] = s[1], out[pw - 2] = s[pw - 2], out[pw - 1] = s[pw - 1];
    acrossRow(2, pw - 2, [&](auto lanes, int px) {
      using L = decltype(lanes);
      L::store(hotPixelAt<L>(s, W, px), out + px);
    });
  }

  // debayer0: squared first and second differences per axis, summed over
  // three neighbours along the axis. R and B serve as scratch until debayer2.
  for (int py = 2; py < ph - 2; ++py)
    acrossRow(2, pw - 2, [&](auto lanes, int px) {
      using L = decltype(lanes);
      directionsAt<L>(row(cfa, py), row(R, py), row(B, py), W, px);
    });
  for (int py = 3; py < ph - 3; ++py)
    acrossRow(3, pw - 3, [&](auto lanes, int px) {
      using L = decltype(lanes);
      L::store(discriminationAt<L>(row(R, py), row(B, py), W, px), row(vh, py) + px);
    });

  // debayer1: low-pass luminance.
  for (int py = 1; py < ph - 1; ++py)
    acrossRow(1, pw - 1, [&](auto lanes, int px) {
      using L = decltype(lanes);
      L::store(lowPassAt<L>(row(cfa, py), W, px), row(lpf, py) + px);
    });

  // Within a row the sites that need a value alternate with those that do
  // not. The vector bulk computes every site and keeps the value only where
  // it is needed; the scalar ends visit the needed sites alone.
  // debayer2: green everywhere; red and blue at their own sites.
  for (int py = 4; py < ph - 4; ++py) {
    const float* c = row(cfa, py);
    float* g = row(G, py);
    float* r = row(R, py);
    float* b = row(B, py);
    const int greenParity = C::color(py, 0) == 1 ? 0 : 1;
    const int redParity = C::color(py, 0) == 0 ? 0 : C::color(py, 1) == 0 ? 1 : -1;
    const int blueParity = C::color(py, 0) == 2 ? 0 : C::color(py, 1) == 2 ? 1 : -1;
    acrossRow(4, pw - 4, [&](auto lanes, int px) {
      using L = decltype(lanes);
      if constexpr (std::is_same_v<L, OneLane>) {
        const int parity = px & 1;
        g[px] = parity == greenParity ? c[px] : greenAt<L>(c, row(lpf, py), row(vh, py), W, px);
        r[px] = parity == redParity ? c[px] : 0.0f;
        b[px] = parity == blueParity ? c[px] : 0.0f;
      } else {
        const auto cV = L::load(c + px);
        const auto zero = L::set(0.0f);
        L::store(hn::IfThenElse(L::columns(px, greenParity), cV, greenAt<L>(c, row(lpf, py), row(vh, py), W, px)), g + px);
        L::store(redParity < 0 ? zero : hn::IfThenElse(L::columns(px, redParity), cV, zero), r + px);
        L::store(blueParity < 0 ? zero : hn::IfThenElse(L::columns(px, blueParity), cV, zero), b + px);
      }
    });
  }

  // debayer3: the missing one of red and blue at red and blue sites, from
  // the diagonal colour differences (X - G) weighted by inverse gradients. A
  // row's non-green sites are all red or all blue, so one colour is missing
  // there.
  for (int py = 7; py < ph - 7; ++py) {
    const float* g = row(G, py);
    std::copy(row(R, py) + 7, row(R, py) + pw - 7, row(R2, py) + 7);
    std::copy(row(B, py) + 7, row(B, py) + pw - 7, row(B2, py) + 7);
    const float* x = C::redRow(py) ? row(B, py) : row(R, py);
    float* x2 = C::redRow(py) ? row(B2, py) : row(R2, py);
    const int greenParity = C::color(py, 0) == 1 ? 0 : 1;
    acrossRow(7, pw - 7, [&](auto lanes, int px) {
      using L = decltype(lanes);
      if constexpr (std::is_same_v<L, OneLane>) {
        if ((px & 1) != greenParity) x2[px] = diagonalAt<L>(x, g, W, px);
      } else {
        L::store(hn::IfThenElse(L::columns(px, greenParity), L::load(x2 + px), diagonalAt<L>(x, g, W, px)), x2 + px);
      }
    });
  }

  // debayer4: red and blue at green sites from the axial colour differences.
  for (int py = 11; py < ph - 11; ++py) {
    const float* g = row(G, py);
    const float* D = row(vh, py);
    const float* r2 = row(R2, py);
    const float* b2 = row(B2, py);
    float* r = row(R, py);
    float* b = row(B, py);
    std::copy(r2 + 11, r2 + pw - 11, r + 11);
    std::copy(b2 + 11, b2 + pw - 11, b + 11);
    const int greenParity = C::color(py, 0) == 1 ? 0 : 1;
    acrossRow(11, pw - 11, [&](auto lanes, int px) {
      using L = decltype(lanes);
      if constexpr (std::is_same_v<L, OneLane>) {
        if ((px & 1) != greenParity) return;
        const auto t = axisBlendAt<L>(D, W, px);
        r[px] = axialAt<L>(r2, g, t, W, px);
        b[px] = axialAt<L>(b2, g, t, W, px);
      } else {
        const auto green = L::columns(px, greenParity);
        const auto t = axisBlendAt<L>(D, W, px);
        L::store(hn::IfThenElse(green, axialAt<L>(r2, g, t, W, px), L::load(r2 + px)), r + px);
        L::store(hn::IfThenElse(green, axialAt<L>(b2, g, t, W, px), L::load(b2 + px)), b + px);
      }
    });
  }

  for (int y = y0; y < y1; ++y) {
    const std::size_t i = static_cast<std::size_t>(y - y0 + kHalo) * static_cast<std::size_t>(w) + kHalo;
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

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#endif
