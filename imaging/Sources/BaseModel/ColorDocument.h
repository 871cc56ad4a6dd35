// `ColorDocument`: a colour as plain data, so that it can be stored in JSON
// and compared: clear, a grey, or an RGBA colour in a named RGB space.
// Components are stored as given: nothing limits them to 0...1 and nothing
// premultiplies alpha.
#pragma once

#include <optional>
#include <variant>

#include "BaseModel/PlatformColor.h"
#include "Coding/Coding.h"

namespace pelora {

struct ColorDocument {
  enum class GrayColorSpace { gamma22 };
  enum class RGBColorSpace { displayP3, sRGB };

  struct GrayF {
    GrayColorSpace colorSpace = GrayColorSpace::gamma22;
    double white = 0;
    double alpha = 1;
    PELORA_RECORD(GrayF, colorSpace, white, alpha)
    template <class Hasher>
    void hashInto(Hasher& hasher) const;
  };

  struct RGBAF {
    RGBColorSpace colorSpace = RGBColorSpace::sRGB;
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    PELORA_RECORD(RGBAF, colorSpace, red, green, blue, alpha)
    template <class Hasher>
    void hashInto(Hasher& hasher) const;
  };

  // The three cases: {"clear": {}}, {"grayf": {"_0": …}}, {"rgbaf": {"_0": …}}.
  struct Clear {
    PELORA_EMPTY_CASE(Clear, "clear")
    template <class Hasher>
    void hashInto(Hasher&) const {}
  };
  struct Gray {
    GrayF value;
    static constexpr std::string_view caseName = "grayf";
    static constexpr auto codingFields() { return std::make_tuple(field("_0", &Gray::value)); }
    bool operator==(const Gray&) const = default;
  };
  struct RGBA {
    RGBAF value;
    static constexpr std::string_view caseName = "rgbaf";
    static constexpr auto codingFields() { return std::make_tuple(field("_0", &RGBA::value)); }
    bool operator==(const RGBA&) const = default;
  };

  std::variant<Clear, Gray, RGBA> kind;

  ColorDocument() = default;
  ColorDocument(GrayF gray) : kind(Gray{gray}) {}  // NOLINT: implicit like an enum case
  ColorDocument(RGBAF rgba) : kind(RGBA{rgba}) {}  // NOLINT
  static ColorDocument clear() { return ColorDocument(); }
  static ColorDocument grayf(GrayF gray) { return ColorDocument(gray); }
  static ColorDocument rgbaf(RGBAF rgba) { return ColorDocument(rgba); }

  const GrayF* gray() const;
  const RGBAF* rgba() const;
  bool isClear() const { return std::holds_alternative<Clear>(kind); }

  // The platform colour: a grey in generic grey gamma 2.2, an RGBA colour
  // in sRGB or Display P3, or the predefined clear colour.
  PlatformColor platformColor() const;
  // A document for a platform colour: sRGB and Display P3 colours keep their
  // space, generic grey gamma 2.2 stays grey, anything else (other greys
  // included) is matched to sRGB. Nothing when the components cannot be
  // read or the matching fails.
  static std::optional<ColorDocument> fromPlatformColor(const PlatformColor& color);

  static const ColorDocument& white();       // grey 1.0
  static const ColorDocument& middleGray();  // grey 0.46
  static const ColorDocument& darkGray();    // grey 0.18
  static const ColorDocument& black();       // grey 0.0
  static const ColorDocument& red();         // sRGB (1, 0, 0)

  // Ordering within a case only: greys by `white`, RGBA colours by the sum
  // red + green + blue; alpha and colour space play no part, `clear` is
  // never less. Documents of different cases are neither less nor greater,
  // so this is not a strict weak order and is not offered as `operator<`.
  bool isLessThan(const ColorDocument& other) const;
  bool isGreaterThan(const ColorDocument& other) const { return other.isLessThan(*this); }
  bool isAtMost(const ColorDocument& other) const { return !other.isLessThan(*this); }
  bool isAtLeast(const ColorDocument& other) const { return !isLessThan(other); }

  bool operator==(const ColorDocument&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(kind.index());
    if (const auto* g = gray()) g->hashInto(hasher);
    if (const auto* c = rgba()) c->hashInto(hasher);
  }
};

PELORA_ENUM_TEXTS(ColorDocument::GrayColorSpace, {gamma22, "gamma22"})
PELORA_ENUM_TEXTS(ColorDocument::RGBColorSpace, {displayP3, "displayP3"}, {sRGB, "sRGB"})

template <class Hasher>
void ColorDocument::GrayF::hashInto(Hasher& hasher) const {
  hasher.combine(enumText(colorSpace));
  hasher.combine(white);
  hasher.combine(alpha);
}

template <class Hasher>
void ColorDocument::RGBAF::hashInto(Hasher& hasher) const {
  hasher.combine(enumText(colorSpace));
  hasher.combine(red);
  hasher.combine(green);
  hasher.combine(blue);
  hasher.combine(alpha);
}

template <>
struct Codable<ColorDocument> {
  static void encode(Encoder& e, const ColorDocument& v);
  static ColorDocument decode(const Decoder& d);
};

}  // namespace pelora
