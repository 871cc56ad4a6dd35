// The fixed palette every styled control draws with: exact sRGB colours at
// opacity 1, each created once on first read (thread-safe) and shared.
#pragma once

#include <QColor>

namespace pelora {

// An sRGB colour kept in double precision, so a level written as 227/255
// reads back as exactly that double; it converts to a QColor for drawing.
struct SRGBColor {
  double red = 0, green = 0, blue = 0, opacity = 1;

  QColor qColor() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity)); }
  operator QColor() const { return qColor(); }
  SRGBColor withOpacity(double o) const { return {red, green, blue, o}; }
  bool operator==(const SRGBColor&) const = default;
};

struct Color {
  static const SRGBColor& accentGreenBright();  // 0.01, 1.0, 0.69
  static const SRGBColor& accentGreen();        // 0.12, 0.88, 0.64
  static const SRGBColor& accentGreenDark();    // 0.07, 0.55, 0.40
  static const SRGBColor& accentGreenDeep();    // 0, 115/255, 78/255
  static const SRGBColor& gray100();
  static const SRGBColor& gray90();
  static const SRGBColor& gray85();
  static const SRGBColor& gray74();
  static const SRGBColor& gray67();
  static const SRGBColor& gray55();
  static const SRGBColor& gray32();
  static const SRGBColor& gray23();
  static const SRGBColor& gray18();
  static const SRGBColor& gray13();
  static const SRGBColor& gray08();
  static const SRGBColor& warmWhite();         // 0.93, 0.92, 0.89
  static const SRGBColor& warmGray();          // 227/255, 223/255, 210/255
  static const SRGBColor& burntOrange();       // 199/255, 94/255, 3/255
  static const SRGBColor& warningOrange();     // 1.0, 0.62, 0.34
  static const SRGBColor& warningOrangeAlt();  // 1.0, 0.63, 0.34
  static const SRGBColor& sage();              // 0.76, 0.77, 0.61
  static const SRGBColor& sand();              // 0.91, 0.87, 0.77

  // The bright accent: always accentGreen.
  static const SRGBColor& primaryBright() { return accentGreen(); }

  // An sRGB gray with the given white level and opacity 1.
  static SRGBColor white(double level);
  // An sRGB colour from hue (0 to 1, wrapping), saturation and brightness
  // (the hexcone model), at `opacity`.
  static SRGBColor hsb(double hue, double saturation, double brightness, double opacity = 1);
  // Fixed system colours the kit draws with on Linux, where no system palette
  // offers them.
  static const SRGBColor& systemRed();
  static const SRGBColor& systemYellow();
  static const SRGBColor& systemGreen();
  static const SRGBColor& systemBlue();
  static const SRGBColor& ultraThickMaterial();  // a translucent light wash
};

struct StyleEnvironment;

// The bright accent as a shape style: accentGreen in every environment,
// whatever the colour scheme.
QColor PrimaryBright(const StyleEnvironment&);

}  // namespace pelora
