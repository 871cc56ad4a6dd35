// The colours and colour scheme the catalog picker's own screens are drawn
// with: the source list sheet and the Lightroom Classic source's views. The
// value is handed down a view subtree (the Qt side applies it as the
// subtree's palette); single views read `sourceButton` and `warning` from it.
#pragma once

#include "CanvasColor/CanvasColor.h"

namespace pelora {

struct CatalogPickerStyles {
  // An sRGB colour with its opacity, each from 0 to 1.
  struct Color {
    double red = 0, green = 0, blue = 0, opacity = 1;
    static Color white(double level) { return {level, level, level, 1}; }
    bool operator==(const Color&) const = default;
  };

  ColorScheme colorScheme = ColorScheme::dark;
  Color foregroundPrimary;    // titles, names
  Color foregroundSecondary;  // also the base of the tertiary level (at 0.7)
  Color background;
  Color sourceButton;  // fill of the source list's buttons
  Color tint;          // accent of controls
  Color warning;       // warning texts and marks

  // Dark; greys 0.9, 0.55 and 0.13 for the foregrounds and the background,
  // 0.23 for the source buttons, a white tint, and orange 1.0/0.62/0.34.
  // Made once, on first use.
  static const CatalogPickerStyles& standard();
  // The warning orange alone (1.0, 0.62, 0.34).
  static const Color& warningOrange();

  // A default value is the standard one.
  CatalogPickerStyles();

  bool operator==(const CatalogPickerStyles&) const = default;

 private:
  struct StandardTag {};
  explicit CatalogPickerStyles(StandardTag);
};

}  // namespace pelora
