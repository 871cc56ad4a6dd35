// Extended-dynamic-range headroom of a screen: how far above standard white
// (1.0) a colour component can go now, at most, and in the reference mode.
// Linux desktops composite in standard dynamic range, so every screen reports
// a headroom of 1 and no reference mode.
#pragma once

namespace pelora {

struct EDRHeadroomInfo {
  double currentHeadroom = 1;
  double potentialHeadroom = 1;
  double referenceHeadroom = 0;
  bool isReferenceHeadroomEnabled = false;

  // From the three component maxima; the flag is set when a reference mode exists.
  static EDRHeadroomInfo make(double current, double potential, double reference) {
    return {current, potential, reference, reference != 0};
  }
  bool operator==(const EDRHeadroomInfo&) const = default;
};

// The headroom of a screen, read afresh on every call (always present).
inline EDRHeadroomInfo screenEDRHeadroomInfo() { return EDRHeadroomInfo::make(1, 1, 0); }

}  // namespace pelora
