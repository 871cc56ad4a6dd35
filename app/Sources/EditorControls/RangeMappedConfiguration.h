// How a range-mapped slider row maps its stored value onto the slider. Kept
// free of Qt so that feature states can hold one and test without widgets.
#pragma once

#include <functional>

namespace pelora {

using ValueMapping = std::function<double(double)>;

// Two configurations always compare equal, so that a state holding one does
// not change by a new configuration alone; the functions cannot be compared.
struct RangeMappedConfiguration {
  // Whether the value view shows and takes the mapped value instead of the
  // stored one.
  bool isDisplayViewValue = false;
  ValueMapping realToView;
  ValueMapping viewToReal;

  friend bool operator==(const RangeMappedConfiguration&, const RangeMappedConfiguration&) { return true; }
};

}  // namespace pelora
