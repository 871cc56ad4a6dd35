// Per-channel gain, lift and offset over a chosen subset of red, green, blue.
//
// Kernel maths on each selected colour channel (alpha is kept, channels whose
// selector element is −1 pass through):
//  - gain:   y = x·amount                         (neutral 1)
//  - offset: y = x + amount                       (neutral 0)
//  - lift:   y = 1 − m(1 − x), m(t) = sign(t)·|t|^amount   (neutral 1)
//    a power curve anchored at white: black and white stay put, amounts
//    above 1 raise the shadows and mid-tones, amounts below 1 lower them.
//    Above white it mirrors, so it stays monotone and finite; amounts
//    below 0.0001 (and NaN) act as 0.0001.
// The neutral amount is an exact identity.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PhotographyCore/ValueRange.h"

namespace pelora {

struct ColourRow;

struct ChannelToneInput {
  double amount = 0;
  ValueRange<double> amountRange{};
  std::vector<std::int8_t> channels;
  bool operator==(const ChannelToneInput&) const = default;
};

struct GainInput : ChannelToneInput {
  static constexpr double neutralAmount = 1;
  GainInput(double amount = 1, std::vector<std::int8_t> channels = {0, 1, 2})
      : ChannelToneInput{amount, {0.25, 3.0}, std::move(channels)} {}
};
struct LiftInput : ChannelToneInput {
  static constexpr double neutralAmount = 1;
  LiftInput(double amount = 1, std::vector<std::int8_t> channels = {0, 1, 2})
      : ChannelToneInput{amount, {0.25, 3.0}, std::move(channels)} {}
};
struct OffsetInput : ChannelToneInput {
  static constexpr double neutralAmount = 0;
  OffsetInput(double amount = 0, std::vector<std::int8_t> channels = {0, 1, 2})
      : ChannelToneInput{amount, {-0.25, 0.25}, std::move(channels)} {}
};

// Element i is i when `channels` contains i, else −1. Other values are ignored.
std::array<std::int8_t, 3> channelSelector(const std::vector<std::int8_t>& channels);

double liftValue(double amount, double x);

void applyGainPixels(double amount, std::array<std::int8_t, 3> selector, const ColourRow& row);
void applyLiftPixels(double amount, std::array<std::int8_t, 3> selector, const ColourRow& row);
void applyOffsetPixels(double amount, std::array<std::int8_t, 3> selector, const ColourRow& row);

}  // namespace pelora
