/*
 * Defines the kit's colours as shared constants and computes others from a gray level or from hue,
 * saturation and brightness. A macro turns each table line into an accessor, and components stay
 * doubles until a caller converts the result to a QColor.
 */
#include "PeloraStyles/Palette.h"

#include <cmath>

namespace pelora {

namespace {
SRGBColor rgb(double r, double g, double b, double a = 1.0) { return SRGBColor{r, g, b, a}; }
}  // namespace

// The local static is built once, on the first call, so the returned reference stays valid from
// then on. The variadic part takes three components, which leaves opacity at 1, or four.
#define PELORA_PALETTE_ENTRY(name, ...)    \
  const SRGBColor& Color::name() {            \
    static const SRGBColor value = rgb(__VA_ARGS__); \
    return value;                          \
  }

PELORA_PALETTE_ENTRY(accentGreenBright, 0.01, 1.0, 0.69)
PELORA_PALETTE_ENTRY(accentGreen, 0.12, 0.88, 0.64)
PELORA_PALETTE_ENTRY(accentGreenDark, 0.07, 0.55, 0.40)
PELORA_PALETTE_ENTRY(accentGreenDeep, 0.0, 115.0 / 255.0, 78.0 / 255.0)
PELORA_PALETTE_ENTRY(gray100, 1.0, 1.0, 1.0)
PELORA_PALETTE_ENTRY(gray90, 0.90, 0.90, 0.90)
PELORA_PALETTE_ENTRY(gray85, 0.85, 0.85, 0.85)
PELORA_PALETTE_ENTRY(gray74, 0.74, 0.74, 0.74)
PELORA_PALETTE_ENTRY(gray67, 0.67, 0.67, 0.67)
PELORA_PALETTE_ENTRY(gray55, 0.55, 0.55, 0.55)
PELORA_PALETTE_ENTRY(gray32, 0.32, 0.32, 0.32)
PELORA_PALETTE_ENTRY(gray23, 0.23, 0.23, 0.23)
PELORA_PALETTE_ENTRY(gray18, 0.18, 0.18, 0.18)
PELORA_PALETTE_ENTRY(gray13, 0.13, 0.13, 0.13)
PELORA_PALETTE_ENTRY(gray08, 0.08, 0.08, 0.08)
PELORA_PALETTE_ENTRY(warmWhite, 0.93, 0.92, 0.89)
PELORA_PALETTE_ENTRY(warmGray, 227.0 / 255.0, 223.0 / 255.0, 210.0 / 255.0)
PELORA_PALETTE_ENTRY(burntOrange, 199.0 / 255.0, 94.0 / 255.0, 3.0 / 255.0)
PELORA_PALETTE_ENTRY(warningOrange, 1.0, 0.62, 0.34)
PELORA_PALETTE_ENTRY(warningOrangeAlt, 1.0, 0.63, 0.34)
PELORA_PALETTE_ENTRY(sage, 0.76, 0.77, 0.61)
PELORA_PALETTE_ENTRY(sand, 0.91, 0.87, 0.77)
// The usual light-appearance system red, yellow, green and blue.
PELORA_PALETTE_ENTRY(systemRed, 1.0, 59.0 / 255.0, 48.0 / 255.0)
PELORA_PALETTE_ENTRY(systemYellow, 1.0, 0.8, 0.0)
PELORA_PALETTE_ENTRY(systemGreen, 0.204, 0.78, 0.349)
PELORA_PALETTE_ENTRY(systemBlue, 0.0, 122.0 / 255.0, 1.0)
PELORA_PALETTE_ENTRY(ultraThickMaterial, 0.96, 0.96, 0.96, 0.92)

#undef PELORA_PALETTE_ENTRY

SRGBColor Color::white(double level) { return rgb(level, level, level); }

// Subtracting the floor wraps the hue, so -0.25 acts as 0.75. Hue 0.25 at full saturation and
// brightness gives h 1.5, sector 1 and f 0.5, hence q 0.5 and the colour 0.5, 1, 0.
SRGBColor Color::hsb(double hue, double saturation, double brightness, double opacity) {
  // Six sectors of hue, each blending two primaries.
  const double h = (hue - std::floor(hue)) * 6;
  // A tiny negative hue can round up to an h of exactly 6; the remainder sends it to sector 0, the
  // same red as hue 0.
  const int sector = int(h) % 6;
  const double f = h - std::floor(h);
  const double v = brightness;
  const double p = v * (1 - saturation), q = v * (1 - saturation * f), t = v * (1 - saturation * (1 - f));
  switch (sector) {
    case 0: return {v, t, p, opacity};
    case 1: return {q, v, p, opacity};
    case 2: return {p, v, t, opacity};
    case 3: return {p, q, v, opacity};
    case 4: return {t, p, v, opacity};
    default: return {v, p, q, opacity};
  }
}

QColor PrimaryBright(const StyleEnvironment&) { return Color::accentGreen(); }

}  // namespace pelora
