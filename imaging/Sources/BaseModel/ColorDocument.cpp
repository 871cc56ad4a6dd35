/*
 * Converts stored colours to and from platform colours, orders them and codes them as JSON. The
 * work turns on which case `kind` holds: `gray()` and `rgba()` give a pointer to the carried value
 * or null, and the other methods test that pointer to pick their branch. The named colours are
 * built on first use and then shared by reference.
 */
#include "BaseModel/ColorDocument.h"

namespace pelora {

const ColorDocument::GrayF* ColorDocument::gray() const {
  const auto* g = std::get_if<Gray>(&kind);
  return g ? &g->value : nullptr;
}

const ColorDocument::RGBAF* ColorDocument::rgba() const {
  const auto* c = std::get_if<RGBA>(&kind);
  return c ? &c->value : nullptr;
}

const ColorDocument& ColorDocument::white() {
  static const ColorDocument value(GrayF{GrayColorSpace::gamma22, 1.0, 1.0});
  return value;
}

const ColorDocument& ColorDocument::middleGray() {
  static const ColorDocument value(GrayF{GrayColorSpace::gamma22, 0.46, 1.0});
  return value;
}

const ColorDocument& ColorDocument::darkGray() {
  static const ColorDocument value(GrayF{GrayColorSpace::gamma22, 0.18, 1.0});
  return value;
}

const ColorDocument& ColorDocument::black() {
  static const ColorDocument value(GrayF{GrayColorSpace::gamma22, 0.0, 1.0});
  return value;
}

const ColorDocument& ColorDocument::red() {
  static const ColorDocument value(RGBAF{RGBColorSpace::sRGB, 1.0, 0.0, 0.0, 1.0});
  return value;
}

// The grey branch passes no space because `gamma22` is the only grey space there is. The last
// return is reached only by the clear case, which becomes grey 0 with alpha 0.
PlatformColor ColorDocument::platformColor() const {
  if (const auto* g = gray()) return PlatformColor::genericGray(g->white, g->alpha);
  if (const auto* c = rgba()) {
    const NamedColorSpace space =
        c->colorSpace == RGBColorSpace::displayP3 ? NamedColorSpace::displayP3 : NamedColorSpace::sRGB;
    return PlatformColor::make(space, {c->red, c->green, c->blue, c->alpha});
  }
  return PlatformColor::clear();
}

std::optional<ColorDocument> ColorDocument::fromPlatformColor(const PlatformColor& color) {
  const auto count = color.expectedComponentCount();
  const auto& space = color.colorSpace;
  const auto& sRGB = ColorProfile::named(NamedColorSpace::sRGB);
  // A count exists only when the colour has a space, so this test guards both the `*space`
  // comparisons and the indexing below: four components for the RGB spaces, two for grey.
  if (count && color.components.size() == *count) {
    const auto& c = color.components;
    if (*space == *sRGB) return ColorDocument(RGBAF{RGBColorSpace::sRGB, c[0], c[1], c[2], c[3]});
    if (*space == *ColorProfile::named(NamedColorSpace::displayP3))
      return ColorDocument(RGBAF{RGBColorSpace::displayP3, c[0], c[1], c[2], c[3]});
    if (*space == *ColorProfile::named(NamedColorSpace::genericGrayGamma2_2))
      return ColorDocument(GrayF{GrayColorSpace::gamma22, c[0], c[1]});
  }
  // Colours that failed the test above also arrive here; `matchedTo` repeats the check and answers
  // nothing for them. A success has four components because sRGB is not a grey space, so a grey in
  // another space comes back as an RGBA document.
  const auto matched = color.matchedTo(sRGB);
  if (!matched) return std::nullopt;
  const auto& m = matched->components;
  return ColorDocument(RGBAF{RGBColorSpace::sRGB, m[0], m[1], m[2], m[3]});
}

bool ColorDocument::isLessThan(const ColorDocument& other) const {
  if (const auto* a = gray()) {
    const auto* b = other.gray();
    return b && a->white < b->white;
  }
  if (const auto* a = rgba()) {
    const auto* b = other.rgba();
    // Plain sums, not perceived brightness: red (1, 0, 0) sums to 1 and is less than (0.5, 0.5,
    // 0.5) with 1.5.
    return b && a->red + a->green + a->blue < b->red + b->green + b->blue;
  }
  return false;
}

void Codable<ColorDocument>::encode(Encoder& e, const ColorDocument& v) { encodeValue(e, v.kind); }
ColorDocument Codable<ColorDocument>::decode(const Decoder& d) {
  ColorDocument out;
  out.kind = decodeValue<decltype(out.kind)>(d);
  return out;
}

}  // namespace pelora
