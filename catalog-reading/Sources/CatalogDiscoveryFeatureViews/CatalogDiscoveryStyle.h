// The measures, fonts and symbols of the discovery views.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <string_view>

class QPainter;
class QPushButton;
class QWidget;

namespace pelora::CatalogDiscoveryStyle {

// Around the start screen, the progress and the empty message.
inline constexpr int pagePadding = 20;
// Between the search button and its explanation.
inline constexpr int searchSpacing = 10;
// Around the empty message.
inline constexpr int emptyPadding = 10;
// The sheet: its fixed size, the standard padding of its bars, and the
// narrowest "Add".
inline constexpr int sheetWidth = 400;
inline constexpr int sheetHeight = 500;
inline constexpr int barPadding = 12;
inline constexpr int addButtonMinimumWidth = 80;
// The inset list: its margin, corner radius and row padding.
inline constexpr int listInset = 10;
inline constexpr qreal listCornerRadius = 8;
inline constexpr int rowVerticalPadding = 5;
inline constexpr int rowHorizontalPadding = 8;
inline constexpr int sectionHeaderSymbolSize = 12;

QFont bodyFont();
QFont captionFont();
QFont headlineFont();
QFont sectionHeaderFont();

// The text of a localization key of these views.
QString localized(const char* key);

// A button in the prominent bordered style: filled with the tint.
void makeProminent(QPushButton* button);

// Paints the system symbol `name` ("folder.fill", "l.square.fill") in
// `color`, centred in `box`; nothing for another name.
void paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

}  // namespace pelora::CatalogDiscoveryStyle
