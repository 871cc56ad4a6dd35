// Logistic S-curves.
//
// Custom sigmoid: with σ(t) = 1/(1+e^-t), steepness k (floored at 0.0001,
// NaN also gives the floor) and midpoint m, the curve
//   y(x) = scale · (σ(k·(x − m)) − s0) · outputScale,
//   s0 = σ(−k·m), scale = 1/(σ(k·(1 − m)) − s0)
// maps 0 to 0 and 1 to outputScale. The kernel's fourth argument is that
// output scale (always 1.0 here: the normalised curve reaches 1 at 1).
// Inputs outside 0...1 follow the logistic smoothly (bounded, never NaN).
//
// Flong sigmoid: an S-curve about 0.5 whose steepness comes from an amount
// in 0...1. With c = amount clamped to [0.0001, 0.9999] (NaN gives 0.9999)
// and q = 1/(1 − c) − 1:
//   y(x) = (σ(2q·(x − 0.5)) − σ(−q)) / (σ(q) − σ(−q)),
// through (0, 0), (0.5, 0.5) and (1, 1). At the floor (amount ≤ 0.0001) the
// kernel is an exact identity. Its channel argument selects what it acts on:
// 0 all three colour channels, 1 red, 2 green, 3 blue; any other value leaves
// the pixel unchanged. Alpha is always kept.
#pragma once

#include <cstddef>

#include "PhotographyCore/ValueRange.h"

namespace pelora {

struct ColourRow;

struct LogisticalSigmoidCustomInput {
  double amount = 1;
  ValueRange<double> amountRange{1, 40};
  double midpoint = 0.5;
  ValueRange<double> midpointRange{0, 1};
  bool operator==(const LogisticalSigmoidCustomInput&) const = default;
};

struct LogisticalSigmoidFlongInput {
  double amount = 0;
  ValueRange<double> amountRange{0, 1};
  bool operator==(const LogisticalSigmoidFlongInput&) const = default;
};

// The argument list of the "logisticalSigmoidCustom" kernel after the image.
struct LogisticalSigmoidCustomArguments {
  double amount;       // unclamped, as given
  double midpoint;
  double outputScale;  // 1.0
  double s0;
  double scale;        // 1 / (s1 − s0)
  bool operator==(const LogisticalSigmoidCustomArguments&) const = default;
};

namespace sigmoid {
double logistic(double t);
LogisticalSigmoidCustomArguments customArguments(const LogisticalSigmoidCustomInput& input);
// The normalised curve at x for ready-made arguments.
double customValue(const LogisticalSigmoidCustomArguments& arguments, double x);
inline double customValue(const LogisticalSigmoidCustomInput& input, double x) {
  return customValue(customArguments(input), x);
}

// q of the flong logistic form (amount 0.5 gives 1, 0.75 gives 3).
double flongSteepness(double amount);
double flongLogisticValue(double amount, double x);
// The power form drawn beside it: p = 1 − amount clamped to [0.00001, 0.99999],
// y = 0.5·(2x)^(1/p) below 0.5 and 1 − 0.5·(2(1 − x))^(1/p) above (mirrored
// outside 0...1 so that it stays finite and odd about 0.5).
double flongPowerValue(double amount, double x);
}  // namespace sigmoid

void applyLogisticalSigmoidCustomPixels(const LogisticalSigmoidCustomArguments& arguments, const ColourRow& row);
// values[i] ← (σ(k·(x − m)) − s0)·scale in 32-bit floats, SIMD.
void customSigmoidRow(float* values, std::size_t count, float k, float m, float s0, float scale);
void applyLogisticalSigmoidFlongPixels(int channel, double amount, const ColourRow& row);

}  // namespace pelora
