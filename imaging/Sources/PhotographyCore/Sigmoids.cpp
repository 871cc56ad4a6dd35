/*
 * Evaluates two S-curves for single values in double precision and applies them in place to rows
 * of pixels. customArguments works out the offset and scale that pin the ends of the custom curve;
 * customValue and the custom row function depend on both matching the amount and midpoint they
 * travel with. The flong functions derive their steepness from the amount on each call, the row
 * version once per row.
 */
#include "PhotographyCore/Sigmoids.h"

#include <algorithm>
#include <cmath>

#include "PhotographyCore/GammaCurves.h"
#include "PhotographyCore/PixelF.h"

namespace pelora::sigmoid {

double logistic(double t) { return 1 / (1 + std::exp(-t)); }

LogisticalSigmoidCustomArguments customArguments(const LogisticalSigmoidCustomInput& input) {
  // NaN fails the comparison and takes the floor. At k = 0, s1 and s0 would be equal and the scale
  // would divide by zero.
  const double k = input.amount >= 0.0001 ? input.amount : 0.0001;
  const double m = input.midpoint;
  const double s0 = 1 / (1 + std::exp(k * m));
  const double s1 = logistic(k * (1 - m));
  // For k = 2 and m = 0.5, s0 ≈ 0.269, s1 ≈ 0.731 and the scale is about 2.164.
  return {input.amount, m, 1.0, s0, 1 / (s1 - s0)};
}

double customValue(const LogisticalSigmoidCustomArguments& a, double x) {
  // The arguments carry the raw amount, so this floor must match the one in customArguments.
  const double k = a.amount >= 0.0001 ? a.amount : 0.0001;
  return (logistic(k * (x - a.midpoint)) - a.s0) * a.scale * a.outputScale;
}

namespace {
double flongClamp(double amount) {
  // std::clamp would pass NaN through.
  if (std::isnan(amount)) return 0.9999;
  return std::clamp(amount, 0.0001, 0.9999);
}
}  // namespace

double flongSteepness(double amount) { return 1 / (1 - flongClamp(amount)) - 1; }

double flongLogisticValue(double amount, double x) {
  const double q = flongSteepness(amount);
  const double lo = logistic(-q), hi = logistic(q);
  // The argument runs from −q to q as x goes from 0 to 1, hence `lo` and `hi`.
  return (logistic(2 * q * (x - 0.5)) - lo) / (hi - lo);
}

double flongPowerValue(double amount, double x) {
  const double c = std::isnan(amount) ? 0.99999 : std::clamp(amount, 0.00001, 0.99999);
  // Amount 0.5 gives e = 2, so x = 0.25 maps to 0.125 and x = 0.75 to 0.875.
  const double e = 1 / (1 - c);
  if (x <= 0.5) return 0.5 * gamma::mirroredPow(2 * x, e);
  return 1 - 0.5 * gamma::mirroredPow(2 * (1 - x), e);
}

}  // namespace pelora::sigmoid

namespace pelora {

void applyLogisticalSigmoidCustomPixels(const LogisticalSigmoidCustomArguments& a, const ColourRow& row) {
  const double k = a.amount >= 0.0001 ? a.amount : 0.0001;
  const auto fk = static_cast<float>(k), fm = static_cast<float>(a.midpoint), fs0 = static_cast<float>(a.s0),
             fscale = static_cast<float>(a.scale * a.outputScale);
  // The row function takes one factor, so `fscale` already includes the output scale.
  for (float* plane : {row.r, row.g, row.b}) customSigmoidRow(plane, row.count, fk, fm, fs0, fscale);
}

void applyLogisticalSigmoidFlongPixels(int channel, double amount, const ColourRow& row) {
  if (channel < 0 || channel > 3) return;
  // The negated test also catches NaN, which goes on to run at the steepest setting.
  if (!(amount > 0.0001)) {
    if (!std::isnan(amount)) return;  // the floor: an exact identity
  }
  const double q = sigmoid::flongSteepness(amount);
  const double lo = sigmoid::logistic(-q);
  const double scale = 1 / (sigmoid::logistic(q) - lo);
  auto f = [&](float x) { return static_cast<float>((sigmoid::logistic(2 * q * (x - 0.5)) - lo) * scale); };
  float* planes[3] = {row.r, row.g, row.b};
  for (int c = 0; c < 3; ++c) {
    if (channel != 0 && channel != c + 1) continue;
    for (std::size_t i = 0; i < row.count; ++i) planes[c][i] = f(planes[c][i]);
  }
}

}  // namespace pelora
