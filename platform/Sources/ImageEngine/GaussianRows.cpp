/*
 * Forms weighted sums of float rows with Highway vectors for the Gaussian blur. Everything between
 * HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE is compiled again for each CPU target, as
 * foreach_target.h includes the file named by HWY_TARGET_INCLUDE repeatedly; the part under
 * HWY_ONCE is compiled once, and its wrappers choose a target's kernel at run time. The kernels
 * share no state: each multiplies the first input by its weight and adds the others with MulAdd in
 * a fixed order. Those that take a count of floats finish a partial vector in padded copies, while
 * those that work in RGBA pixels need no such tail.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ImageEngine/GaussianRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <cstring>

#include "ImageEngine/GaussianRows.h"

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Where the taps of a symmetric filter lie: at a fixed step from the centre
// (along a row, or down rows of one buffer) ...
struct StridedTaps {
  const float* centre;
  std::ptrdiff_t step;
  // k * step is signed: with a step of 4, tap -2 starts 8 floats before the centre. The buffer
  // must therefore hold radius * step floats before the first centre value and as many after the
  // last.
  const float* at(int k, std::size_t i) const { return centre + k * step + static_cast<std::ptrdiff_t>(i); }
};

// ... or on rows of their own (the rows of a clamped image repeat its edge
// rows): rows[radius + k] is tap k.
struct RowTaps {
  const float* const* rows;
  int radius;
  std::size_t offset;
  // rows needs 2 * radius + 1 pointers: for a radius of 3, tap -3 is rows[0], the centre rows[3]
  // and tap 3 rows[6]. The same pointer may stand in several places, since rows are only read.
  const float* at(int k, std::size_t i) const { return rows[radius + k] + offset + i; }
};

// weights holds radius + 1 values, the centre's first. Both taps at distance k share a weight, so
// they are added before multiplying: a radius of 3 takes one Mul and three MulAdds for seven taps.
// MulAdd may round once or twice depending on the target, so all three loops must keep the same
// operations in the same order, or a value's last bit would depend on its place in the row.
template <class D, class Taps>
void SymmetricFilterWith(D d, const Taps& taps, const float* weights, int radius, float* HWY_RESTRICT out,
                         std::size_t count) {
  const std::size_t N = hn::Lanes(d);
  const auto w0 = hn::Set(d, weights[0]);
  std::size_t i = 0;
  // Four vectors at a time, so that four chains of multiply-adds overlap.
  for (; i + 4 * N <= count; i += 4 * N) {
    const float* c = taps.at(0, i);
    auto a0 = hn::Mul(w0, hn::LoadU(d, c));
    auto a1 = hn::Mul(w0, hn::LoadU(d, c + N));
    auto a2 = hn::Mul(w0, hn::LoadU(d, c + 2 * N));
    auto a3 = hn::Mul(w0, hn::LoadU(d, c + 3 * N));
    for (int k = 1; k <= radius; ++k) {
      const auto wk = hn::Set(d, weights[k]);
      // One lookup per tap serves the whole block, because the 4 * N values of a tap lie next to
      // each other in either layout.
      const float* lo = taps.at(-k, i);
      const float* hi = taps.at(k, i);
      a0 = hn::MulAdd(wk, hn::Add(hn::LoadU(d, lo), hn::LoadU(d, hi)), a0);
      a1 = hn::MulAdd(wk, hn::Add(hn::LoadU(d, lo + N), hn::LoadU(d, hi + N)), a1);
      a2 = hn::MulAdd(wk, hn::Add(hn::LoadU(d, lo + 2 * N), hn::LoadU(d, hi + 2 * N)), a2);
      a3 = hn::MulAdd(wk, hn::Add(hn::LoadU(d, lo + 3 * N), hn::LoadU(d, hi + 3 * N)), a3);
    }
    hn::StoreU(a0, d, out + i);
    hn::StoreU(a1, d, out + i + N);
    hn::StoreU(a2, d, out + i + 2 * N);
    hn::StoreU(a3, d, out + i + 3 * N);
  }
  // At most three whole vectors are left here. With N = 8 and a count of 45, the loop above does
  // 32 values, this one 8, and the copies below the last 5.
  for (; i + N <= count; i += N) {
    auto a = hn::Mul(w0, hn::LoadU(d, taps.at(0, i)));
    for (int k = 1; k <= radius; ++k) {
      a = hn::MulAdd(hn::Set(d, weights[k]), hn::Add(hn::LoadU(d, taps.at(-k, i)), hn::LoadU(d, taps.at(k, i))), a);
    }
    hn::StoreU(a, d, out + i);
  }
  if (i == count) return;
  // The last partial vector: the same operations on copies, so nothing past
  // the named values is read and these values come out as the others do.
  const std::size_t rest = count - i;
  // Lanes may be known only at run time, so the buffers are sized by the compile-time bound
  // MaxLanes. HWY_ALIGN is what permits Load and Store instead of LoadU and StoreU. The zeros give
  // the lanes past rest a defined value.
  HWY_ALIGN float lo[hn::MaxLanes(d)] = {};
  HWY_ALIGN float hi[hn::MaxLanes(d)] = {};
  std::memcpy(lo, taps.at(0, i), rest * sizeof(float));
  auto a = hn::Mul(w0, hn::Load(d, lo));
  for (int k = 1; k <= radius; ++k) {
    std::memcpy(lo, taps.at(-k, i), rest * sizeof(float));
    std::memcpy(hi, taps.at(k, i), rest * sizeof(float));
    a = hn::MulAdd(hn::Set(d, weights[k]), hn::Add(hn::Load(d, lo), hn::Load(d, hi)), a);
  }
  // lo has served as the centre tap and then as each lower tap; its last contents are already
  // summed, so it can take the result. Only rest values are copied on, leaving out untouched past
  // count.
  hn::Store(a, d, lo);
  std::memcpy(out + i, lo, rest * sizeof(float));
}

void SymmetricFilter(const float* centre, std::ptrdiff_t step, const float* weights, int radius,
                     float* HWY_RESTRICT out, std::size_t count) {
  // Along a row the taps sit 16 bytes apart, so most wide loads would
  // straddle two cache lines; vectors of at most 8 floats straddle fewer.
  // Every lane does the same operations at any width.
  const StridedTaps taps{centre, step};
  if (step == 4) {
    // The cap is an upper limit: a target with 4 lanes still uses 4.
    SymmetricFilterWith(hn::CappedTag<float, 8>(), taps, weights, radius, out, count);
  } else {
    SymmetricFilterWith(hn::ScalableTag<float>(), taps, weights, radius, out, count);
  }
}

// offset shifts the reading in each row but not the writing: out[0] belongs to float offset of the
// rows.
void SymmetricFilterRows(const float* const* rows, std::size_t offset, const float* weights, int radius,
                         float* HWY_RESTRICT out, std::size_t count) {
  SymmetricFilterWith(hn::ScalableTag<float>(), RowTaps{rows, radius, offset}, weights, radius, out, count);
}

// The weights need not be symmetric, so no taps are paired and each row costs its own
// multiplication. The first row and weight are read before any loop over t, which is why n must be
// at least 1; with n = 1 the result is that row scaled.
void LinearCombination(const float* first, std::ptrdiff_t stride, const float* weights, int n,
                       float* HWY_RESTRICT out, std::size_t count) {
  const hn::ScalableTag<float> d;
  const std::size_t N = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + 4 * N <= count; i += 4 * N) {
    const float* c = first + i;
    const auto w0 = hn::Set(d, weights[0]);
    auto a0 = hn::Mul(w0, hn::LoadU(d, c));
    auto a1 = hn::Mul(w0, hn::LoadU(d, c + N));
    auto a2 = hn::Mul(w0, hn::LoadU(d, c + 2 * N));
    auto a3 = hn::Mul(w0, hn::LoadU(d, c + 3 * N));
    for (int t = 1; t < n; ++t) {
      const auto wt = hn::Set(d, weights[t]);
      const float* r = c + t * stride;
      a0 = hn::MulAdd(wt, hn::LoadU(d, r), a0);
      a1 = hn::MulAdd(wt, hn::LoadU(d, r + N), a1);
      a2 = hn::MulAdd(wt, hn::LoadU(d, r + 2 * N), a2);
      a3 = hn::MulAdd(wt, hn::LoadU(d, r + 3 * N), a3);
    }
    hn::StoreU(a0, d, out + i);
    hn::StoreU(a1, d, out + i + N);
    hn::StoreU(a2, d, out + i + 2 * N);
    hn::StoreU(a3, d, out + i + 3 * N);
  }
  for (; i + N <= count; i += N) {
    auto a = hn::Mul(hn::Set(d, weights[0]), hn::LoadU(d, first + i));
    for (int t = 1; t < n; ++t) a = hn::MulAdd(hn::Set(d, weights[t]), hn::LoadU(d, first + t * stride + i), a);
    hn::StoreU(a, d, out + i);
  }
  if (i == count) return;
  const std::size_t rest = count - i;
  HWY_ALIGN float v[hn::MaxLanes(d)] = {};
  std::memcpy(v, first + i, rest * sizeof(float));
  auto a = hn::Mul(hn::Set(d, weights[0]), hn::Load(d, v));
  for (int t = 1; t < n; ++t) {
    // One buffer is enough for all rows, since each copy is loaded into a vector before the next
    // overwrites it.
    std::memcpy(v, first + t * stride + i, rest * sizeof(float));
    a = hn::MulAdd(hn::Set(d, weights[t]), hn::Load(d, v), a);
  }
  hn::Store(a, d, v);
  std::memcpy(out + i, v, rest * sizeof(float));
}

void LatticeFilter(const float* centre, std::ptrdiff_t latticeStep, const float* weights, int radius,
                   float* HWY_RESTRICT out, std::size_t points) {
  // N is 4, 2 or 1, so steps of N over the channels cover a pixel's four floats exactly and no
  // partial vector can remain.
  const hn::CappedTag<float, 4> d;  // one RGBA pixel (or part of one)
  const std::size_t N = hn::Lanes(d);
  const auto w0 = hn::Set(d, weights[0]);
  // The distance in floats between the centres of neighbouring output points. With a latticeStep
  // of 4 it is 16, so point 2 is centred on float 32, which is pixel 8.
  const std::ptrdiff_t s = latticeStep * 4;
  std::size_t p = 0;
  // The four accumulators belong to four successive points here, not to four neighbouring vectors
  // of one row as in SymmetricFilterWith.
  for (; p + 4 <= points; p += 4) {
    for (std::size_t c = 0; c < 4; c += N) {
      const float* at = centre + static_cast<std::ptrdiff_t>(p) * s + static_cast<std::ptrdiff_t>(c);
      auto a0 = hn::Mul(w0, hn::LoadU(d, at));
      auto a1 = hn::Mul(w0, hn::LoadU(d, at + s));
      auto a2 = hn::Mul(w0, hn::LoadU(d, at + 2 * s));
      auto a3 = hn::Mul(w0, hn::LoadU(d, at + 3 * s));
      for (int k = 1; k <= radius; ++k) {
        const auto wk = hn::Set(d, weights[k]);
        // Taps are neighbouring pixels, 4 floats apart whatever the lattice step; the step only
        // spaces the points at which the filter is evaluated.
        const float* lo = at - 4 * k;
        const float* hi = at + 4 * k;
        a0 = hn::MulAdd(wk, hn::Add(hn::LoadU(d, lo), hn::LoadU(d, hi)), a0);
        a1 = hn::MulAdd(wk, hn::Add(hn::LoadU(d, lo + s), hn::LoadU(d, hi + s)), a1);
        a2 = hn::MulAdd(wk, hn::Add(hn::LoadU(d, lo + 2 * s), hn::LoadU(d, hi + 2 * s)), a2);
        a3 = hn::MulAdd(wk, hn::Add(hn::LoadU(d, lo + 3 * s), hn::LoadU(d, hi + 3 * s)), a3);
      }
      float* o = out + 4 * p + c;
      hn::StoreU(a0, d, o);
      // The results are packed: points read s floats apart are written 4 floats apart.
      hn::StoreU(a1, d, o + 4);
      hn::StoreU(a2, d, o + 8);
      hn::StoreU(a3, d, o + 12);
    }
  }
  for (; p < points; ++p) {
    for (std::size_t c = 0; c < 4; c += N) {
      const float* at = centre + static_cast<std::ptrdiff_t>(p) * s + static_cast<std::ptrdiff_t>(c);
      auto a = hn::Mul(w0, hn::LoadU(d, at));
      for (int k = 1; k <= radius; ++k) {
        a = hn::MulAdd(hn::Set(d, weights[k]), hn::Add(hn::LoadU(d, at - 4 * k), hn::LoadU(d, at + 4 * k)), a);
      }
      hn::StoreU(a, d, out + 4 * p + c);
    }
  }
}

void CubicAlongRow(const float* lattice, const int* base, const int* phase, const float* weights,
                   float* HWY_RESTRICT out, std::size_t pixels) {
  const hn::CappedTag<float, 4> d;
  const std::size_t N = hn::Lanes(d);
  for (std::size_t i = 0; i < pixels; ++i) {
    // The table holds four weights for each phase, so phase 3 uses weights[12] to weights[15].
    const float* w = weights + 4 * phase[i];
    for (std::size_t c = 0; c < 4; c += N) {
      // base[i] is the first of four successive lattice pixels, so the lattice must reach to pixel
      // base[i] + 3. The bases may differ from one output pixel to the next, hence one pixel is
      // made at a time.
      const float* l = lattice + 4 * static_cast<std::ptrdiff_t>(base[i]) + static_cast<std::ptrdiff_t>(c);
      auto a = hn::Mul(hn::Set(d, w[0]), hn::LoadU(d, l));
      a = hn::MulAdd(hn::Set(d, w[1]), hn::LoadU(d, l + 4), a);
      a = hn::MulAdd(hn::Set(d, w[2]), hn::LoadU(d, l + 8), a);
      a = hn::MulAdd(hn::Set(d, w[3]), hn::LoadU(d, l + 12), a);
      hn::StoreU(a, d, out + 4 * i + c);
    }
  }
}

// out[f] = Σ_{a<n} weights[a] · rows[a][f], in that order of a. `out` may be
// the last row (each vector is loaded before it is stored).
template <int n>
void WeightedSumOf(const float* const* rows, const float* weights, float* out, std::size_t count) {
  const hn::ScalableTag<float> d;
  const std::size_t N = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + N <= count; i += N) {
    auto a = hn::Mul(hn::Set(d, weights[0]), hn::LoadU(d, rows[0] + i));
    // n is a template argument, so the compiler can unroll this loop.
    for (int r = 1; r < n; ++r) a = hn::MulAdd(hn::Set(d, weights[r]), hn::LoadU(d, rows[r] + i), a);
    hn::StoreU(a, d, out + i);
  }
  if (i == count) return;
  const std::size_t rest = count - i;
  // Each row gets a padded copy of its own, and all are filled before anything is written, so the
  // tail also works when out is the last row.
  HWY_ALIGN float v[n][hn::MaxLanes(d)] = {};
  for (int r = 0; r < n; ++r) std::memcpy(v[r], rows[r] + i, rest * sizeof(float));
  auto a = hn::Mul(hn::Set(d, weights[0]), hn::Load(d, v[0]));
  for (int r = 1; r < n; ++r) a = hn::MulAdd(hn::Set(d, weights[r]), hn::Load(d, v[r]), a);
  hn::Store(a, d, v[0]);
  std::memcpy(out + i, v[0], rest * sizeof(float));
}

// Unlike in WeightedSum, out is declared here to overlap none of the rows.
void WeightedSum4(const float* const* rows, const float* weights, float* HWY_RESTRICT out, std::size_t count) {
  WeightedSumOf<4>(rows, weights, out, count);
}

// Turns the run-time n into the template argument. The default branch reads four rows and four
// weights for any n other than 1, 2 or 3, so callers must keep n within 1 to 4.
void WeightedSum(const float* const* rows, const float* weights, int n, float* out, std::size_t count) {
  switch (n) {
    case 1: WeightedSumOf<1>(rows, weights, out, count); return;
    case 2: WeightedSumOf<2>(rows, weights, out, count); return;
    case 3: WeightedSumOf<3>(rows, weights, out, count); return;
    default: WeightedSumOf<4>(rows, weights, out, count); return;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora::engine {

// Each HWY_EXPORT builds the table of a kernel's per-target versions from which
// HWY_DYNAMIC_DISPATCH picks, so a new kernel needs its line here before a wrapper can call it.
// The names resolve because this namespace lies inside pelora, where the target namespaces are.
HWY_EXPORT(SymmetricFilter);
HWY_EXPORT(LatticeFilter);
HWY_EXPORT(LinearCombination);
HWY_EXPORT(CubicAlongRow);
HWY_EXPORT(WeightedSum4);
HWY_EXPORT(WeightedSum);
HWY_EXPORT(SymmetricFilterRows);

// The kernel marks out as HWY_RESTRICT though this signature does not: out must not overlap the
// taps being read.
void symmetricFilter(const float* centre, std::ptrdiff_t step, const float* weights, int radius, float* out,
                     std::size_t count) {
  HWY_DYNAMIC_DISPATCH(SymmetricFilter)(centre, step, weights, radius, out, count);
}

void symmetricFilterRows(const float* const* rows, std::size_t offset, const float* weights, int radius, float* out,
                         std::size_t count) {
  HWY_DYNAMIC_DISPATCH(SymmetricFilterRows)(rows, offset, weights, radius, out, count);
}

void linearCombination(const float* first, std::ptrdiff_t stride, const float* weights, int n, float* out,
                       std::size_t count) {
  HWY_DYNAMIC_DISPATCH(LinearCombination)(first, stride, weights, n, out, count);
}

void latticeFilter(const float* centre, std::ptrdiff_t latticeStep, const float* weights, int radius, float* out,
                   std::size_t points) {
  HWY_DYNAMIC_DISPATCH(LatticeFilter)(centre, latticeStep, weights, radius, out, points);
}

void cubicAlongRow(const float* lattice, const int* base, const int* phase, const float* weights, float* out,
                   std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(CubicAlongRow)(lattice, base, phase, weights, out, pixels);
}

void weightedSum4(const float* const* rows, const float* weights, float* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(WeightedSum4)(rows, weights, out, count);
}

// Of these wrappers, this is the one whose out may be an input, and then only the last row.
void weightedSum(const float* const* rows, const float* weights, int n, float* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(WeightedSum)(rows, weights, n, out, count);
}

}  // namespace pelora::engine
#endif
