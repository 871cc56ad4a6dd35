// A closed interval lower...upper of any ordered value type: the slider
// limits that editor-facing inputs carry (filters never clamp to them) and
// the value ranges of histograms. (The edit model's ClosedRange is its
// coded, double-only counterpart.)
#pragma once

namespace pelora {

template <class T>
struct ValueRange {
  T lower{};
  T upper{};
  bool contains(T value) const { return lower <= value && value <= upper; }
  bool operator==(const ValueRange&) const = default;
};

}  // namespace pelora
