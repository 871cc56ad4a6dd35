/*
 * Decides which contrast a compound setting runs, and evaluates the linear one for a single value
 * or a row of pixels.
 */
#include "PhotographyCore/Contrast.h"

#include <cmath>

#include "PhotographyCore/PixelF.h"

namespace pelora {

CompoundContrastPlan compoundContrastPlan(const CompoundContrastInput& input) {
  if (input.amount == 1) return CompoundContrastIdentity{};
  if (input.amount > 1 && input.type == CompoundContrastType::sigmoid) {
    LogisticalSigmoidCustomInput sigmoid;
    // Continuous with the identity at 1: amount 1.5 becomes 6, 2 becomes 11, and 4.9 reaches 40,
    // the top of the range set below.
    sigmoid.amount = (input.amount - 1) * 10 + 1;
    sigmoid.amountRange = {1, 40};
    sigmoid.midpoint = input.pivot;
    sigmoid.midpointRange = {0, 1};
    return sigmoid;
  }
  ContrastInput linear;
  linear.amount = input.amount;
  linear.amountRange = {0, 2};
  linear.pivot = input.pivot;
  linear.pivotRange = {0, 1};
  return linear;
}

double contrastValue(double amount, double pivot, double x) {
  if (amount == 1 || !std::isfinite(amount) || !std::isfinite(pivot)) return x;
  return pivot + amount * (x - pivot);
}

void applyContrastPixels(double amount, double pivot, const ColourRow& row) {
  if (amount == 1 || !std::isfinite(amount) || !std::isfinite(pivot)) return;
  // Rows are computed in float, so results can differ from contrastValue in the last digits.
  const float a = static_cast<float>(amount), p = static_cast<float>(pivot);
  mapColourChannels(row, [a, p](float x) { return p + a * (x - p); });
}

}  // namespace pelora
