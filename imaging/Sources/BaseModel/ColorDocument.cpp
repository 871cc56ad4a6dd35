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

bool ColorDocument::isLessThan(const ColorDocument& other) const {
  if (const auto* a = gray()) {
    const auto* b = other.gray();
    return b && a->white < b->white;
  }
  if (const auto* a = rgba()) {
    const auto* b = other.rgba();
    return b && a->red + a->green + a->blue < b->red + b->green + b->blue;
  }
  return false;
}

}  // namespace pelora
