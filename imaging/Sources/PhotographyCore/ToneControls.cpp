/*
 * Applies gain, lift or offset in place to chosen colour planes of a row. Each row function
 * returns early at its neutral amount, then passes mapSelected a formula and the selector that
 * channelSelector builds from a channel list.
 */
#include "PhotographyCore/ToneControls.h"

#include <algorithm>
#include <cmath>

#include "PhotographyCore/PixelF.h"

namespace pelora {

// Order and duplicates don't matter: {2, 0, 2, 7} gives {0, −1, 2}.
std::array<std::int8_t, 3> channelSelector(const std::vector<std::int8_t>& channels) {
  std::array<std::int8_t, 3> selector{};
  for (std::int8_t c = 0; c < 3; ++c)
    selector[c] = std::find(channels.begin(), channels.end(), c) != channels.end() ? c : std::int8_t(-1);
  return selector;
}

namespace {
double liftExponent(double amount) { return amount >= 0.0001 ? amount : 0.0001; }

template <class F>
void mapSelected(std::array<std::int8_t, 3> selector, const ColourRow& row, F f) {
  float* planes[3] = {row.r, row.g, row.b};
  for (int c = 0; c < 3; ++c) {
    // A plane is changed only when its element equals its own index, so a selector cannot reroute
    // channels.
    if (selector[c] != c) continue;
    for (std::size_t i = 0; i < row.count; ++i) planes[c][i] = f(planes[c][i]);
  }
}
}  // namespace

double liftValue(double amount, double x) {
  // Skips the round trip through 1 − x, whose rounding could alter x.
  if (amount == 1) return x;
  const double e = liftExponent(amount), t = 1 - x;
  // std::pow gives NaN for a negative base with a fractional exponent, so the sign is applied
  // outside. With amount 2, x = 0.75 gives 0.9375 and x = 1.5 gives 1.25.
  return 1 - (t < 0 ? -std::pow(-t, e) : std::pow(t, e));
}

void applyGainPixels(double amount, std::array<std::int8_t, 3> selector, const ColourRow& row) {
  if (amount == 1) return;
  const float a = static_cast<float>(amount);
  mapSelected(selector, row, [a](float x) { return x * a; });
}

void applyLiftPixels(double amount, std::array<std::int8_t, 3> selector, const ColourRow& row) {
  if (amount == 1) return;
  mapSelected(selector, row, [amount](float x) { return static_cast<float>(liftValue(amount, x)); });
}

void applyOffsetPixels(double amount, std::array<std::int8_t, 3> selector, const ColourRow& row) {
  if (amount == 0) return;
  const float a = static_cast<float>(amount);
  mapSelected(selector, row, [a](float x) { return x + a; });
}

}  // namespace pelora
