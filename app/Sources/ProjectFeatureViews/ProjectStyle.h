// The measures, fonts and symbols of a project window's services: the
// projects menu, the sidebar's help bar and the toast bubbles.
//
// Symbols are named as the system's symbol names; one table maps each to an
// icon of the desktop's theme, or to a drawing of our own where the theme
// has none, so the toasts read the same on any desktop.
#pragma once

#include <string_view>

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace pelora::ProjectStyle {

// The projects menu: its label's font, the chevron and their spacing.
QFont projectNameFont();                    // 12 px, medium
QFont chevronFont();                        // 9 px, bold
inline constexpr qreal kMenuLabelSpacing = 10;
inline constexpr qreal kChevronOffsetX = -1;
// Around the projects menu and the help bar in the sidebar.
inline constexpr int kProjectsMenuTop = 10;
inline constexpr int kProjectsMenuSides = 12;
inline constexpr int kHelpBarSides = 10;
inline constexpr int kHelpBarBottom = 10;

// A toast bubble: font, padding, corner, border and shadow.
QFont toastFont();  // 12 px, regular
inline constexpr qreal kToastPaddingX = 8;
inline constexpr qreal kToastPaddingY = 5;
inline constexpr qreal kToastCornerRadius = 8;
inline constexpr qreal kToastBorderWidth = 1;
inline constexpr qreal kToastBorderOpacity = 0.5;
inline constexpr qreal kToastShadowOpacity = 0.2;
inline constexpr qreal kToastShadowRadius = 7;
inline constexpr qreal kToastShadowOffset = 3;
// Between the symbol and the text of a toast, and between toasts.
inline constexpr qreal kToastContentSpacing = 5;
inline constexpr int kToastSpacing = 5;
// The opacity of every toast but the last to arrive.
inline constexpr qreal kToastDimmedOpacity = 0.2;
// A toast comes in and leaves moving this far down.
inline constexpr qreal kToastTransitionOffsetY = 3;
// The toasts' spring: response and damping.
inline constexpr qreal kToastSpringResponse = 0.5;
inline constexpr qreal kToastSpringDamping = 0.85;

// Whether the table knows `name`.
bool hasSymbol(std::string_view name);
// Paints the symbol `name` centred in `box`: the theme's icon when the
// desktop has one (in its own colours unless `monochrome`), else our
// drawing in `color`. Nothing for an unknown name.
void paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                 bool monochrome = false);

}  // namespace pelora::ProjectStyle
