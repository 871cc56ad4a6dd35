// Linear contrast about a pivot, and the compound contrast that chooses
// between it and the custom sigmoid.
//
// The "contrast" kernel: y = pivot + amount·(x − pivot) on each colour
// channel, unclamped (values beyond 0...1 keep their linear extension);
// alpha is kept. Amount 1, and an amount that is not finite, leave every
// pixel exactly unchanged.
#pragma once

#include <cstddef>
#include <variant>

#include "PhotographyCore/ValueRange.h"
#include "PhotographyCore/Sigmoids.h"

namespace pelora {

struct ColourRow;

struct ContrastInput {
  double amount = 1;
  ValueRange<double> amountRange{0, 2};
  double pivot = 0.5;
  ValueRange<double> pivotRange{0, 1};
  bool operator==(const ContrastInput&) const = default;
};

enum class CompoundContrastType { linear, sigmoid };

struct CompoundContrastInput {
  double amount = 1;
  ValueRange<double> amountRange{0, 2};
  double pivot = 0.5;
  ValueRange<double> pivotRange{0, 1};
  CompoundContrastType type = CompoundContrastType::linear;
  bool operator==(const CompoundContrastInput&) const = default;
};

// What compound contrast runs: nothing (amount exactly 1), the custom sigmoid
// (steepening with type sigmoid; amount a becomes (a − 1)·10 + 1, unclamped)
// or the linear contrast (everything else, including NaN).
struct CompoundContrastIdentity {
  bool operator==(const CompoundContrastIdentity&) const = default;
};
using CompoundContrastPlan = std::variant<CompoundContrastIdentity, ContrastInput, LogisticalSigmoidCustomInput>;
CompoundContrastPlan compoundContrastPlan(const CompoundContrastInput& input);

double contrastValue(double amount, double pivot, double x);
void applyContrastPixels(double amount, double pivot, const ColourRow& row);

}  // namespace pelora
