// A closed interval lower...upper, as carried by editor-facing inputs (slider
// limits). Filters never clamp to it.
#pragma once

namespace pelora {

template <class T>
struct ClosedRange {
  T lower{};
  T upper{};
  bool contains(T value) const { return lower <= value && value <= upper; }
  friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

}  // namespace pelora
