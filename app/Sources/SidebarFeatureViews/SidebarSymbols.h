// The symbols of sidebar rows, drawn with QPainter in one colour, so that
// every row's icon takes the colour its row asks for whatever the icon
// theme. Names are the rows' symbol names ("folder", "house",
// "externaldrive.badge.xmark", ...); the sidebar's own custom symbols
// ("custom.folder.fill.badge.eye", ...) are drawn from the shapes of their
// images in the sidebar's resource folder.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <string_view>

namespace pelora {

// Whether `name` is a symbol drawn here (system names, or custom names when
// `custom` is set).
bool hasSidebarSymbol(std::string_view name, bool custom);
// Paints `name` centred in `box` (a square of the symbol's point size) in
// `color`; an unknown name paints nothing.
void paintSidebarSymbol(QPainter& painter, std::string_view name, bool custom, const QRectF& box, const QColor& color);

}  // namespace pelora
