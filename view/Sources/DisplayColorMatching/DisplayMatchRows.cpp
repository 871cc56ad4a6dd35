// SIMD rows of display matching. Compiled once per SIMD target.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again through this path, once for each further target, so
// the path has to follow when the file is moved or renamed.
#define HWY_TARGET_INCLUDE "DisplayColorMatching/DisplayMatchRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

// The functions up to HWY_AFTER_NAMESPACE are compiled for the current target's instructions.
// HWY_NAMESPACE has another name for each target, which keeps the versions apart.
HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// In place, on pixels whose alpha is 255: colours are not divided by alpha here, so others would
// come out wrong. `decode` has 256 entries, `encode` three planes of steps + 1.
void MatchOpaqueRGBA8(std::uint8_t* pixels, std::size_t count, const float* decode, const float* matrix,
                      const std::int32_t* encode, int steps) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  // As many bytes as there are float lanes, so that one vector of each channel widens to exactly
  // one vector of indexes.
  const hn::Rebind<std::uint8_t, decltype(di)> du8;
  const std::size_t lanes = hn::Lanes(df);
  const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), scale = hn::Set(df, static_cast<float>(steps));
  const auto half = hn::Set(df, 0.5f);
  const std::int32_t plane = steps + 1;
  auto encoded = [&](auto r, auto g, auto b, int channel) {
    const float* m = matrix + 3 * channel;
    auto linear = hn::MulAdd(hn::Set(df, m[0]), r, hn::MulAdd(hn::Set(df, m[1]), g, hn::Mul(hn::Set(df, m[2]), b)));
    // Colours outside the monitor's gamut are cut off here, which also keeps the index inside its
    // own plane.
    linear = hn::Min(hn::Max(linear, zero), one);
    // ConvertTo truncates, so the added half makes it the nearest step. With 16384 steps, linear
    // 0.25 in channel 2 is 4096 + 2 * 16385 = 36866.
    const auto index = hn::Add(hn::ConvertTo(di, hn::MulAdd(linear, scale, half)), hn::Set(di, channel * plane));
    return hn::DemoteTo(du8, hn::GatherIndex(di, encode, index));
  };
  std::size_t i = 0;
  // Whole vectors only; the rest is left to the scalar loop, so nothing past `count` is read or
  // written.
  for (; i + lanes <= count; i += lanes) {
    std::uint8_t* p = pixels + 4 * i;
    hn::Vec<decltype(du8)> r8, g8, b8, a8;
    hn::LoadInterleaved4(du8, p, r8, g8, b8, a8);
    const auto r = hn::GatherIndex(df, decode, hn::PromoteTo(di, r8));
    const auto g = hn::GatherIndex(df, decode, hn::PromoteTo(di, g8));
    const auto b = hn::GatherIndex(df, decode, hn::PromoteTo(di, b8));
    // All three results are computed from the decoded r, g and b before the store, and alpha goes
    // back as loaded.
    hn::StoreInterleaved4(encoded(r, g, b, 0), encoded(r, g, b, 1), encoded(r, g, b, 2), a8, du8, p);
  }
  for (; i < count; ++i) {
    std::uint8_t* p = pixels + 4 * i;
    // Read out first, because the loop below overwrites p while later channels still need all
    // three.
    const float r = decode[p[0]], g = decode[p[1]], b = decode[p[2]];
    for (int channel = 0; channel < 3; ++channel) {
      const float* m = matrix + 3 * channel;
      const float linear = std::clamp(m[0] * r + m[1] * g + m[2] * b, 0.0f, 1.0f);
      p[channel] = static_cast<std::uint8_t>(encode[channel * plane + static_cast<int>(linear * steps + 0.5f)]);
    }
  }
}

// Replaces linear sRGB planes by the monitor's codes over 0…1. Unlike the 8-bit rows its input may
// be negative, above 1 or NaN, and its table is indexed by the square root.
void EncodeDisplayRow(float* r, float* g, float* b, std::size_t count, const float* matrix, const float* encode,
                      int steps) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const std::size_t lanes = hn::Lanes(df);
  const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), scale = hn::Set(df, static_cast<float>(steps));
  const auto half = hn::Set(df, 0.5f);
  const std::int32_t plane = steps + 1;
  // NaN is tested for explicitly, since what Min and Max return for it depends on the target.
  const auto clamped = [&](auto v) { return hn::IfThenElse(hn::IsNaN(v), zero, hn::Min(hn::Max(v, zero), one)); };
  const auto encoded = [&](auto vr, auto vg, auto vb, int channel) {
    const float* m = matrix + 3 * channel;
    auto linear = hn::MulAdd(hn::Set(df, m[0]), vr, hn::MulAdd(hn::Set(df, m[1]), vg, hn::Mul(hn::Set(df, m[2]), vb)));
    linear = hn::Min(hn::Max(linear, zero), one);
    // The root spreads the dark values over more entries: with 4096 steps linear 0.0001 is entry
    // 41, where an index linear in light would round to 0.
    const auto index =
        hn::Add(hn::ConvertTo(di, hn::MulAdd(hn::Sqrt(linear), scale, half)), hn::Set(di, channel * plane));
    return hn::GatherIndex(df, encode, index);
  };
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto vr = clamped(hn::LoadU(df, r + i));
    const auto vg = clamped(hn::LoadU(df, g + i));
    const auto vb = clamped(hn::LoadU(df, b + i));
    hn::StoreU(encoded(vr, vg, vb, 0), df, r + i);
    hn::StoreU(encoded(vr, vg, vb, 1), df, g + i);
    hn::StoreU(encoded(vr, vg, vb, 2), df, b + i);
  }
  const auto clampedScalar = [](float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; };  // NaN fails v >= 0
  for (; i < count; ++i) {
    // Copies, since `out` points at the same values and is written channel by channel.
    const float c[3] = {clampedScalar(r[i]), clampedScalar(g[i]), clampedScalar(b[i])};
    float* out[3] = {r + i, g + i, b + i};
    for (int channel = 0; channel < 3; ++channel) {
      const float* m = matrix + 3 * channel;
      const float linear = std::clamp(m[0] * c[0] + m[1] * c[1] + m[2] * c[2], 0.0f, 1.0f);
      *out[channel] = encode[channel * plane + static_cast<int>(std::sqrt(linear) * steps + 0.5f)];
    }
  }
}

// Tetrahedral interpolation in place: a colour is a weighted sum of four corners of its grid cell.
// `points` must be at least 2, and the grid holds points³ nodes of four floats, red slowest.
void EncodeDisplayRowByGrid(float* r, float* g, float* b, std::size_t count, const float* grid, int points) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  using VF = hn::Vec<decltype(df)>;
  using VI = hn::Vec<decltype(di)>;
  const std::size_t lanes = hn::Lanes(df);
  const std::int32_t dr = points * points * 4, dg = points * 4, db = 4;
  const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), top = hn::Set(df, static_cast<float>(points - 1));
  // A value of 1 falls on the last node, which begins no cell. With 52 points x = 51 is put in
  // cell 50 with fraction 1, so the upper corner stays inside the grid.
  const auto lastCell = hn::Set(di, points - 2);
  const auto position = [&](const float* plane, std::size_t i, VF& fraction) {
    const auto v = hn::LoadU(df, plane + i);
    const auto c = hn::IfThenElse(hn::IsNaN(v), zero, hn::Min(hn::Max(v, zero), one));
    const auto x = hn::Mul(hn::Sqrt(c), top);
    const auto cell = hn::Min(hn::ConvertTo(di, x), lastCell);  // x ≥ 0: truncation is floor
    fraction = hn::Sub(x, hn::ConvertTo(df, cell));
    return cell;
  };
  // Orders (f0, o0) before (f1, o1) by the larger fraction.
  const auto order = [&](VF& f0, VI& o0, VF& f1, VI& o1) {
    const auto swap = hn::Lt(f0, f1);
    const auto swapI = hn::RebindMask(di, swap);
    const VF high = hn::IfThenElse(swap, f1, f0), low = hn::IfThenElse(swap, f0, f1);
    const VI first = hn::IfThenElse(swapI, o1, o0), second = hn::IfThenElse(swapI, o0, o1);
    f0 = high, f1 = low, o0 = first, o1 = second;
  };
  // Sized by MaxLanes because the lane count need not be a constant, and aligned because Store
  // requires it.
  HWY_ALIGN std::int32_t corners[4][hn::MaxLanes(di)];
  HWY_ALIGN float weights[4][hn::MaxLanes(df)];
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    VF f0, f1, f2;
    const VI cr = position(r, i, f0), cg = position(g, i, f1), cb = position(b, i, f2);
    const VI c000 =
        hn::Add(hn::Add(hn::Mul(cr, hn::Set(di, dr)), hn::Mul(cg, hn::Set(di, dg))), hn::Mul(cb, hn::Set(di, db)));
    // The offsets travel with their fractions through the sort and so remember which axis each
    // belongs to.
    VI o0 = hn::Set(di, dr), o1 = hn::Set(di, dg), o2 = hn::Set(di, db);
    // The tetrahedron holding the colour: from c000 along the axis of the
    // largest fraction, then that of the middle one, to c111.
    order(f0, o0, f1, o1);
    // Three exchanges sort three values: 0.2, 0.5, 0.9 becomes 0.5, 0.2, 0.9, then 0.5, 0.9, 0.2,
    // then 0.9, 0.5, 0.2. The path then steps in blue, green and red.
    order(f1, o1, f2, o2);
    order(f0, o0, f1, o1);
    const VI c1 = hn::Add(c000, o0), c2 = hn::Add(c1, o1), c111 = hn::Add(c000, hn::Set(di, dr + dg + db));
    // The four nodes of each pixel are read whole (four floats each), which
    // is cheaper than gathering their twelve values lane by lane.
    hn::Store(c000, di, corners[0]), hn::Store(c1, di, corners[1]), hn::Store(c2, di, corners[2]);
    hn::Store(c111, di, corners[3]);
    // The differences of the sorted fractions are the weights; 0.9, 0.5, 0.2 gives 0.1, 0.4, 0.3
    // and 0.2. They are not negative and sum to 1, and at a node c000 takes the whole weight.
    hn::Store(hn::Sub(one, f0), df, weights[0]), hn::Store(hn::Sub(f0, f1), df, weights[1]);
    hn::Store(hn::Sub(f1, f2), df, weights[2]), hn::Store(f2, df, weights[3]);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      const float* n0 = grid + corners[0][lane];
      const float* n1 = grid + corners[1][lane];
      const float* n2 = grid + corners[2][lane];
      const float* n3 = grid + corners[3][lane];
      const float w0 = weights[0][lane], w1 = weights[1][lane], w2 = weights[2][lane], w3 = weights[3][lane];
      float pixel[4];
      for (int k = 0; k < 4; ++k) pixel[k] = w0 * n0[k] + w1 * n1[k] + w2 * n2[k] + w3 * n3[k];
      r[i + lane] = pixel[0], g[i + lane] = pixel[1], b[i + lane] = pixel[2];
    }
  }
  // The same steps for the pixels left over, one at a time: clamp, root, cell, sort and weights
  // must stay in line with the vector loop, or the end of a row would differ from its start.
  for (; i < count; ++i) {
    float* values[3] = {r + i, g + i, b + i};
    int cell[3], offset[3] = {dr, dg, db};
    float f[3];
    for (int k = 0; k < 3; ++k) {
      const float v = *values[k];  // NaN fails v >= 0
      const float x = std::sqrt(v >= 0 ? std::min(v, 1.0f) : 0.0f) * static_cast<float>(points - 1);
      cell[k] = std::min(static_cast<int>(x), points - 2);
      f[k] = x - static_cast<float>(cell[k]);
    }
    const auto swapIfLess = [&](int first, int second) {
      if (f[first] < f[second]) std::swap(f[first], f[second]), std::swap(offset[first], offset[second]);
    };
    swapIfLess(0, 1);
    swapIfLess(1, 2);
    swapIfLess(0, 1);
    // The base is fixed from the cells alone; only the steps to c1 and c2 depend on the sorted
    // offsets.
    const float* c000 = grid + cell[0] * dr + cell[1] * dg + cell[2] * db;
    const float* c1 = c000 + offset[0];
    const float* c2 = c1 + offset[1];
    const float* c111 = c000 + dr + dg + db;
    for (int channel = 0; channel < 3; ++channel) {
      *values[channel] = (1 - f[0]) * c000[channel] + (f[0] - f[1]) * c1[channel] + (f[1] - f[2]) * c2[channel] +
                         f[2] * c111[channel];
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora {

// The table of this function's versions, one for each target. It may exist only once, hence
// HWY_ONCE around this part.
HWY_EXPORT(MatchOpaqueRGBA8);

void matchOpaqueRGBA8(std::uint8_t* pixels, std::size_t count, const float* decode, const float* matrix,
                      const std::int32_t* encode, int steps) {
  // Picks the version for the processor at run time, so callers need no knowledge of targets.
  HWY_DYNAMIC_DISPATCH(MatchOpaqueRGBA8)(pixels, count, decode, matrix, encode, steps);
}

HWY_EXPORT(EncodeDisplayRow);

void encodeDisplayRow(float* r, float* g, float* b, std::size_t count, const float* matrix, const float* encode,
                      int steps) {
  HWY_DYNAMIC_DISPATCH(EncodeDisplayRow)(r, g, b, count, matrix, encode, steps);
}

HWY_EXPORT(EncodeDisplayRowByGrid);

// Both the render's last step and `applyRowByGrid` come through here, so frames and pictures are
// interpolated alike.
void encodeDisplayRowByGrid(float* r, float* g, float* b, std::size_t count, const float* grid, int points) {
  HWY_DYNAMIC_DISPATCH(EncodeDisplayRowByGrid)(r, g, b, count, grid, points);
}

}  // namespace pelora
#endif
