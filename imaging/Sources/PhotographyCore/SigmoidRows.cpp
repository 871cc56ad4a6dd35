// SIMD rows of the custom sigmoid (the sigmoid branch of compound contrast,
// run on every pixel of most edits). Compiled once per SIMD target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "PhotographyCore/SigmoidRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <algorithm>
#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// values[i] ← (σ(k·(x − m)) − s0)·scale. The exponent is capped at 88, where
// e^t is still finite and σ already rounds to 0, so huge or infinite inputs
// stay finite; NaN stays NaN.
void CustomSigmoidRow(float* values, std::size_t count, float k, float m, float s0, float scale) {
  const hn::ScalableTag<float> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto vk = hn::Set(d, -k), vm = hn::Set(d, m), vs0 = hn::Set(d, s0), vscale = hn::Set(d, scale);
  const auto one = hn::Set(d, 1.0f), cap = hn::Set(d, 88.0f);
  auto compute = [&](auto x) {
    const auto t = hn::Min(hn::Mul(vk, hn::Sub(x, vm)), cap);
    const auto sigma = hn::Div(one, hn::Add(one, hn::Exp(d, t)));
    return hn::IfThenElse(hn::IsNaN(x), x, hn::Mul(hn::Sub(sigma, vs0), vscale));
  };
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) hn::StoreU(compute(hn::LoadU(d, values + i)), d, values + i);
  if (i < count) {
    // The tail goes through a full vector too, so a value gives the same
    // result wherever it falls in a row.
    HWY_ALIGN float buffer[hn::MaxLanes(d)] = {};
    std::copy(values + i, values + count, buffer);
    hn::Store(compute(hn::Load(d, buffer)), d, buffer);
    std::copy(buffer, buffer + (count - i), values + i);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "PhotographyCore/Sigmoids.h"

namespace pelora {
HWY_EXPORT(CustomSigmoidRow);

void customSigmoidRow(float* values, std::size_t count, float k, float m, float s0, float scale) {
  HWY_DYNAMIC_DISPATCH(CustomSigmoidRow)(values, count, k, m, s0, scale);
}
}  // namespace pelora
#endif
