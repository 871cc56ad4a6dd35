// The kit's colour spaces: CIE L*a*b* or an RGB space, where an RGB space is
// an engine colour space with an identity of its own and two flags that say
// whether its curve is linear and whether it holds values outside 0…1, and
// the image operations that move images between the working space and them.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "Coding/UUID.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Image.h"

namespace pelora {

struct RGBColorSpace {
  // A new value with a fresh random identity: two values built from the same
  // arguments are unequal; a value equals only itself and its copies. The
  // flags are kept as given, never derived from the colour space.
  RGBColorSpace(ColorProfileRef cgColorSpace, bool isLinear, bool isExtended);

  UUID uuid;
  ColorProfileRef cgColorSpace;
  bool isLinear = false;
  bool isExtended = false;

  // The shared named values, each made once per process on first use.
  static const RGBColorSpace& sRGB();
  static const RGBColorSpace& linearSRGB();
  static const RGBColorSpace& extendedSRGB();
  static const RGBColorSpace& extendedLinearSRGB();
  static const RGBColorSpace& displayP3();
  static const RGBColorSpace& linearDisplayP3();
  static const RGBColorSpace& extendedDisplayP3();
  static const RGBColorSpace& extendedLinearDisplayP3();
  static const RGBColorSpace& adobeRGB();
  static const RGBColorSpace& itur2020();
  static const RGBColorSpace& proPhotoRGB();
  // The main display's space. Linux offers no display colour management, so
  // displays are taken as sRGB: this is the sRGB colour space with an
  // identity of its own (unequal to `sRGB()`).
  static const RGBColorSpace& mainDisplay();

  // All four fields equal, the colour spaces compared by content.
  friend bool operator==(const RGBColorSpace& a, const RGBColorSpace& b);
  // Feeds uuid, the colour space's hash, isLinear and isExtended.
  std::size_t hashValue() const;
};

class ColorSpace {
 public:
  struct Lab {
    bool operator==(const Lab&) const = default;
  };

  static ColorSpace lab() { return ColorSpace(Lab{}); }
  static ColorSpace rgb(RGBColorSpace space) { return ColorSpace(std::move(space)); }
  // rgb of a new RGBColorSpace (a fresh identity).
  ColorSpace(ColorProfileRef cgColorSpace, bool isLinear, bool isExtended)
      : value_(RGBColorSpace(std::move(cgColorSpace), isLinear, isExtended)) {}

  bool isLab() const { return std::holds_alternative<Lab>(value_); }
  // The payload of `rgb`, null for `lab`.
  const RGBColorSpace* rgbColorSpace() const { return std::get_if<RGBColorSpace>(&value_); }
  // The payload's colour space for `rgb`, null for `lab`.
  ColorProfileRef rgbCgColorSpace() const;

  bool operator==(const ColorSpace&) const = default;
  // Feeds the case number (lab 0, rgb 1), then the payload's fields.
  std::size_t hashValue() const;

 private:
  explicit ColorSpace(Lab lab) : value_(lab) {}
  explicit ColorSpace(RGBColorSpace space) : value_(std::move(space)) {}
  std::variant<Lab, RGBColorSpace> value_;
};

// ------------------------------------------------------------ image conversions
// An absent colour space stands for the working space itself.

// Into the working space from `space` (colour matching from an RGB space,
// Lab conversion from `lab`); absent gives the image itself.
ImagePtr matchedToWorkingSpace(const ImagePtr& image, const std::optional<ColorSpace>& space);
ImagePtr matchedToWorkingSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& space);
// Out of the working space into `space`; absent gives the image itself.
ImagePtr matchedFromWorkingSpace(const ImagePtr& image, const std::optional<ColorSpace>& space);
ImagePtr matchedFromWorkingSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& space);

// Both absent: the image itself; only `to`: out into it; only `from`: in from
// it; both: in from `from`, an intermediate, out into `to` (always both
// steps, even for equal spaces).
ImagePtr convertColorSpace(const ImagePtr& image, const std::optional<ColorSpace>& from,
                           const std::optional<ColorSpace>& to);
ImagePtr convertColorSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& from,
                           const std::optional<RGBColorSpace>& to);
ImagePtr convertColorSpace(const ImagePtr& image, const ColorProfileRef& from, const ColorProfileRef& to);

// convertColorSpace from the image's own colour space (Image::colorSpace).
ImagePtr matchedFromCurrentColorSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& to);

// From Lab into the working space; with a space, then out into it, an
// intermediate, and back into the working space from it.
ImagePtr convertingLabToWorkingSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& originalColorSpace);
ImagePtr convertingLabToWorkingSpace(const ImagePtr& image, const ColorProfileRef& originalCgColorSpace);

// The engine's sRGB tone curves ("linearToSRGBToneCurve", "sRGBToneCurveToLinear").
ImagePtr linearToSRGBToneCurve(const ImagePtr& image);
ImagePtr sRGBToneCurveToLinear(const ImagePtr& image);

}  // namespace pelora
