// How the catalog picker's screens are dressed in Qt: its styles value as an
// environment value of a widget subtree, the modifier that turns the value
// into the subtree's palette and foreground levels, the fonts and metrics
// its views use, and its symbols.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <string_view>

#include "CatalogPicker/CatalogPickerStyles.h"

class QPainter;
class QWidget;

namespace pelora {

QColor qColor(const CatalogPickerStyles::Color& color);

// The `catalogPickerStyles` value of a subtree: a copy of the standard
// styles wherever no ancestor set one.
struct CatalogPickerStylesEnvironmentKey {
  using Value = CatalogPickerStyles;
  static Value defaultValue() { return CatalogPickerStyles::standard(); }
};
// The value in force at `widget`.
CatalogPickerStyles catalogPickerStyles(const QWidget* widget);
// Sets the value for `widget` and its subtree; views below that read single
// fields (the source buttons' fill, warnings) read it.
void setCatalogPickerStyles(QWidget* widget, const CatalogPickerStyles& styles);

// The modifier: the subtree's primary, secondary and tertiary foregrounds
// become `foregroundPrimary`, `foregroundSecondary` and `foregroundSecondary`
// at opacity 0.7; its background `background`; its tint `tint`; its colour
// scheme `colorScheme`. It reads the value in force at `widget` once, so a
// value set further down changes only what views there read directly.
void applyCatalogPickerStyleModifier(QWidget* widget);
// Styling a subtree with `styles`: the value, then the modifier over it.
void styleCatalogPicker(QWidget* widget, const CatalogPickerStyles& styles);

// The application's font at a point size (a point is one pixel) and weight.
QFont catalogPickerFont(qreal size, QFont::Weight weight = QFont::Normal);
// The headline font of titles.
QFont catalogPickerHeadlineFont();

// Symbols by their system names. The freedesktop icon theme's symbolic icon
// draws where the theme has one; every other symbol (and every symbol where
// the theme has none) is drawn here. Either way it takes `color`.
//   "l.square.fill", "folder.fill", "photo.on.rectangle.fill",
//   "xmark.circle.fill", "photo", "photo.badge.exclamationmark.fill",
//   "exclamationmark.triangle.fill", "line.3.horizontal.decrease",
//   "line.3.horizontal.decrease.circle", "arrow.up.arrow.down",
//   "square.grid.2x2", "photo.on.rectangle", "calendar",
//   "calendar.badge.exclamationmark", "folder", "star", "star.slash",
//   "trash", "square.and.arrow.up"
bool hasCatalogPickerSymbol(std::string_view name);
void paintCatalogPickerSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);
// The symbol as an icon of `size` points in `color`.
QIcon catalogPickerSymbolIcon(std::string_view name, const QColor& color, int size);

}  // namespace pelora
