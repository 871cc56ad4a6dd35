/*
 * Builds the dark palette once as a function-local static, which default construction copies.
 */
#include "CatalogPicker/CatalogPickerStyles.h"

namespace pelora {

const CatalogPickerStyles::Color& CatalogPickerStyles::warningOrange() {
  static const Color orange{1.0, 0.62, 0.34, 1};
  return orange;
}

// The tag keeps this apart from the default constructor, which calls standard(); building the
// static through that one would re-enter its own initialisation.
CatalogPickerStyles::CatalogPickerStyles(StandardTag)
    : colorScheme(ColorScheme::dark),
      foregroundPrimary(Color::white(0.9)),
      foregroundSecondary(Color::white(0.55)),
      background(Color::white(0.13)),
      sourceButton(Color::white(0.23)),
      tint(Color::white(1)),
      warning(warningOrange()) {}

const CatalogPickerStyles& CatalogPickerStyles::standard() {
  static const CatalogPickerStyles styles{StandardTag{}};
  return styles;
}

CatalogPickerStyles::CatalogPickerStyles() : CatalogPickerStyles(standard()) {}

}  // namespace pelora
