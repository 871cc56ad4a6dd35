// Compiled once per SIMD target (foreach_target.h includes it again for
// each), with -ffp-contract=off: no fused multiply-adds, so every target and
// the scalar ends compute the same values.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path once per target, so it must keep naming this very file.
#define HWY_TARGET_INCLUDE "CropModel/PerspectiveWarpRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <cmath>

#include "CropModel/PerspectiveWarpRows.h"

#ifndef PELORA_CROPMODEL_PERSPECTIVE_WARP_ROWS_SHARED
#define PELORA_CROPMODEL_PERSPECTIVE_WARP_ROWS_SHARED
namespace pelora::warprows {

// The projective weight below which a point lies beyond the horizon (as in
// PerspectiveWarp::sourcePoint).
constexpr double kHorizon = 1e-3;

// One pixel, the formula of the header written out.
inline void warpPixel(const WarpRowGeometry& g, double qx, double rowX, double rowY, double rowZ,
                      const ConstTileView& in, float* target) {
  // Handles the pixels the vector loop cannot. Its operations and their order mirror that loop; a
  // change in one place needs the same change in the other, or pixels would differ between the
  // vector groups and the rest of a row.
  const auto& a = g.homography;
  const double W = g.width, H = g.height, fit = g.fit, hw = W / 2, hh = H / 2;
  // rowX, rowY and rowZ already hold the qy products, which are constant along a row.
  const double X = (a[0] * qx + rowX) + a[2], Y = (a[3] * qx + rowY) + a[5], Z = (a[6] * qx + rowZ) + a[8];
  float r = 0, gr = 0, b = 0, alpha = 0;
  // A NaN weight passes this test, but the range test below then fails on NaN and the pixel stays
  // clear.
  if (!(std::abs(Z) < kHorizon)) {
    const double sx = ((X / Z) * fit + hw) + g.extentX;
    const double sy = (H - ((Y / Z) * fit + hh)) + g.extentY;
    const double dx = sx - g.extentX, dy = sy - g.extentY;
    // The far edges are excluded. The test also bounds the coordinates before they are cast to
    // integers.
    if (dx >= 0 && dx < W && dy >= 0 && dy < H) {
      // Pixel centres lie at half coordinates. For sx = 10.75, u = 10.25, so pixel 10 weighs 0.75
      // and pixel 11 weighs 0.25.
      const double u = sx - 0.5, v = sy - 0.5;
      const double fu = std::floor(u), fv = std::floor(v);
      const auto i = static_cast<std::int64_t>(fu), j = static_cast<std::int64_t>(fv);
      const float wx = static_cast<float>(u - fu), wy = static_cast<float>(v - fv);
      static constexpr float kClear[4] = {0, 0, 0, 0};
      // Neighbours outside the tile count as transparent, which fades the photo's border. With the
      // photo and tile starting at 0, sx = 0.25 gives u = -0.25 and blends 0.25 of clear with 0.75
      // of pixel 0.
      const auto read = [&](std::int64_t px, std::int64_t py) {
        return px < in.rect.x || py < in.rect.y || px >= in.rect.maxX() || py >= in.rect.maxY() ? kClear
                                                                                             : in.pixel(px, py);
      };
      const float *p00 = read(i, j), *p10 = read(i + 1, j), *p01 = read(i, j + 1), *p11 = read(i + 1, j + 1);
      const auto mix = [&](int c) {
        // Row j lies below row j + 1 because y points up, hence the names.
        const float bottom = p00[c] + (p10[c] - p00[c]) * wx;
        const float top = p01[c] + (p11[c] - p01[c]) * wx;
        return bottom + (top - bottom) * wy;
      };
      r = mix(0);
      gr = mix(1);
      b = mix(2);
      alpha = mix(3);
    }
  }
  target[0] = r;
  target[1] = gr;
  target[2] = b;
  target[3] = alpha;
}

}  // namespace pelora::warprows
#endif

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Computes source points in double precision, N pixels at a time, and sorts each group into three
// cases: some pixel needs the scalar formula, all are clear, or the group can be gathered from the
// tile and masked.
void warpRowSIMD(const WarpRowGeometry& g, const double* columns, std::int64_t count, double qy,
                 const ConstTileView& in, float* target) {
  const auto& a = g.homography;
  const double rowX = a[1] * qy, rowY = a[4] * qy, rowZ = a[7] * qy;
  const hn::ScalableTag<double> dd;
  // The float and integer vectors have as many lanes as the double vector, so one lane stands for
  // one pixel in all three.
  const hn::Rebind<float, decltype(dd)> df;
  const hn::Rebind<std::int32_t, decltype(dd)> di;
  const std::int64_t N = static_cast<std::int64_t>(hn::Lanes(dd));
  const auto set = [&](double v) { return hn::Set(dd, v); };
  const auto a0 = set(a[0]), a2 = set(a[2]), a3 = set(a[3]), a5 = set(a[5]), a6 = set(a[6]), a8 = set(a[8]);
  const auto vRowX = set(rowX), vRowY = set(rowY), vRowZ = set(rowZ);
  const double W = g.width, H = g.height, hw = W / 2, hh = H / 2;
  const auto vFit = set(g.fit), vHw = set(hw), vHh = set(hh), vH = set(H), vW = set(W);
  const auto vEx = set(g.extentX), vEy = set(g.extentY), zero = set(0), half = set(0.5), horizon = set(warprows::kHorizon);
  // The four reads of a pixel lie inside the tile when i and j lie in these.
  const auto iLow = set(static_cast<double>(in.rect.x)), iHigh = set(static_cast<double>(in.rect.maxX() - 1));
  const auto jLow = set(static_cast<double>(in.rect.y)), jHigh = set(static_cast<double>(in.rect.maxY() - 1));
  // The stride counts floats, not pixels or bytes, since it is added to float pointers and
  // indices.
  const auto stride = hn::Set(di, static_cast<std::int32_t>(in.stride));
  const auto originX = hn::Set(di, static_cast<std::int32_t>(in.rect.x));
  const auto originY = hn::Set(di, static_cast<std::int32_t>(in.rect.y));
  const float* base = in.data;

  std::int64_t k = 0;
  for (; k + N <= count; k += N) {
    const auto qx = hn::LoadU(dd, columns + k);
    const auto X = hn::Add(hn::Add(hn::Mul(a0, qx), vRowX), a2);
    const auto Y = hn::Add(hn::Add(hn::Mul(a3, qx), vRowY), a5);
    const auto Z = hn::Add(hn::Add(hn::Mul(a6, qx), vRowZ), a8);
    const auto sx = hn::Add(hn::Add(hn::Mul(hn::Div(X, Z), vFit), vHw), vEx);
    const auto sy = hn::Add(hn::Sub(vH, hn::Add(hn::Mul(hn::Div(Y, Z), vFit), vHh)), vEy);
    const auto dx = hn::Sub(sx, vEx), dy = hn::Sub(sy, vEy);
    const auto u = hn::Sub(sx, half), v = hn::Sub(sy, half);
    const auto fu = hn::Floor(u), fv = hn::Floor(v);
    const auto beyond = hn::Lt(hn::Abs(Z), horizon);
    const auto inside = hn::And(hn::And(hn::Ge(dx, zero), hn::Lt(dx, vW)), hn::And(hn::Ge(dy, zero), hn::Lt(dy, vH)));
    const auto reads = hn::And(hn::And(hn::Ge(fu, iLow), hn::Lt(fu, iHigh)), hn::And(hn::Ge(fv, jLow), hn::Lt(fv, jHigh)));
    // NaN coordinates fail every comparison in `inside`, so such lanes land in `clear`, as in
    // warpPixel.
    const auto fast = hn::AndNot(beyond, hn::And(inside, reads));
    const auto clear = hn::Or(beyond, hn::Not(inside));  // transparent pixels
    // A single lane that straddles the tile's edge sends its whole group to the scalar path.
    if (!hn::AllTrue(dd, hn::Or(fast, clear))) {
      // Some pixel reads across the tile's edge: the scalar formula.
      for (std::int64_t n = 0; n < N; ++n)
        warprows::warpPixel(g, columns[k + n], rowX, rowY, rowZ, in, target + 4 * (k + n));
      continue;
    }
    // This must come before the gathers: they read real memory even for lanes that are cleared
    // afterwards.
    if (hn::AllTrue(dd, clear)) {  // nothing to read (the tile may hold no pixels)
      const auto none = hn::Zero(df);
      hn::StoreInterleaved4(none, none, none, none, df, target + 4 * k);
      continue;
    }
    const auto wx = hn::DemoteTo(df, hn::Sub(u, fu)), wy = hn::DemoteTo(df, hn::Sub(v, fv));
    // Lanes outside the photo read the tile's first pixel and are cleared.
    const auto safeU = hn::IfThenElse(fast, fu, iLow), safeV = hn::IfThenElse(fast, fv, jLow);
    const auto i = hn::DemoteTo(di, safeU), j = hn::DemoteTo(di, safeV);
    // Offset in floats, four to a pixel: 2 rows down and 3 columns in, with a stride of 1024,
    // gives 2 * 1024 + 12 = 2060. The sum has to fit in 32 bits.
    const auto index = hn::Add(hn::Mul(hn::Sub(j, originY), stride), hn::ShiftLeft<2>(hn::Sub(i, originX)));
    // Carries the mask from double lanes to float lanes by way of the numbers 1 and 0.
    const auto keep = hn::Gt(hn::DemoteTo(df, hn::IfThenElseZero(fast, set(1.0))), hn::Zero(df));
    const auto channel = [&](int c) {
      const float* p = base + c;
      const auto p00 = hn::GatherIndex(df, p, index), p10 = hn::GatherIndex(df, p + 4, index);
      const auto p01 = hn::GatherIndex(df, p + in.stride, index), p11 = hn::GatherIndex(df, p + in.stride + 4, index);
      const auto bottom = hn::Add(p00, hn::Mul(hn::Sub(p10, p00), wx));
      const auto top = hn::Add(p01, hn::Mul(hn::Sub(p11, p01), wx));
      return hn::IfThenElseZero(keep, hn::Add(bottom, hn::Mul(hn::Sub(top, bottom), wy)));
    };
    hn::StoreInterleaved4(channel(0), channel(1), channel(2), channel(3), df, target + 4 * k);
  }
  // The last count % N pixels, for which there is no full vector.
  for (; k < count; ++k) warprows::warpPixel(g, columns[k], rowX, rowY, rowZ, in, target + 4 * k);
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora {

// Builds the table of the per-target functions. It belongs to the HWY_ONCE part, as it must exist
// once and not per target.
HWY_EXPORT(warpRowSIMD);

// Picks the implementation for the running CPU from that table.
void warpRow(const WarpRowGeometry& geometry, const double* columns, std::int64_t count, double qy,
             const ConstTileView& input, float* target) {
  HWY_DYNAMIC_DISPATCH(warpRowSIMD)(geometry, columns, count, qy, input, target);
}

}  // namespace pelora
#endif
