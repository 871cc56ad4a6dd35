// `PlatformColor`: a colour as the drawing layer takes it (the stand-in for
// Core Graphics colours): a colour space and its components followed by
// alpha (grey: white, alpha; RGB: red, green, blue, alpha). The space may be
// absent. Matching to another space runs through the image engine's colour
// management, so colours and images convert alike.
#pragma once

#include <optional>
#include <vector>

#include "ImageEngine/ColorProfile.h"

namespace pelora {

struct PlatformColor {
  ColorProfileRef colorSpace;
  std::vector<double> components;

  // The predefined clear colour: generic grey gamma 2.2, white 0, alpha 0.
  static PlatformColor clear();
  // Generic grey gamma 2.2.
  static PlatformColor genericGray(double white, double alpha);
  static PlatformColor make(NamedColorSpace space, std::vector<double> components);

  // The components a colour of its space needs (colour channels plus alpha);
  // nothing without a space.
  std::optional<std::size_t> expectedComponentCount() const;

  // The colour matched into `space` with the default rendering intent, alpha
  // kept. Nothing when the colour has no space, its components do not fit
  // its space, or the target is absent.
  std::optional<PlatformColor> matchedTo(const ColorProfileRef& space) const;

  // Same space (as colour spaces compare) and equal components.
  friend bool operator==(const PlatformColor& a, const PlatformColor& b) {
    return sameColorSpace(a.colorSpace, b.colorSpace) && a.components == b.components;
  }
};

}  // namespace pelora
