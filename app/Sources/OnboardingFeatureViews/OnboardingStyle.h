// The measures, fonts, colours and symbols of the first-run screens.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <string_view>

class QFrame;
class QPainter;
class QWidget;
class QPushButton;

namespace pelora::OnboardingStyle {

// The window's content.
inline constexpr QSize contentSize{800, 600};
// Every step page: a column padded by 20 and at most 500 wide, filling the
// height, over a bottom bar padded by 20.
inline constexpr int pagePadding = 20;
inline constexpr int columnMaximumWidth = 500;
inline constexpr int barPadding = 20;
// The settings step: between its heading and its panels, and between the panels.
inline constexpr int settingsSpacing = 30;
inline constexpr int settingsPanelSpacing = 20;
inline constexpr int headingSpacing = 10;
// The projects folder panel: its rows and the path box.
inline constexpr int projectSpacing = 10;
inline constexpr int pathBoxPadding = 8;
inline constexpr qreal pathBoxRadius = 5;
// The lens data panel's status column.
inline constexpr int lensStatusSpacing = 15;
inline constexpr int statusIconSize = 16;
// The import sources step: header and panel, and the panel's corner.
inline constexpr int sourcesSpacing = 20;
inline constexpr int sourcesVerticalPadding = 30;
inline constexpr qreal discoveryPanelRadius = 10;
// The finished step: its column, header and links.
inline constexpr int finishedSpacing = 30;
inline constexpr int finishedHeaderSpacing = 5;
inline constexpr int linkSpacing = 15;
inline constexpr int linkSymbolSpacing = 20;
inline constexpr int linkSymbolSize = 20;
inline constexpr qreal dividerOpacity = 0.5;

QFont titleFont();
QFont bodyFont();
QFont captionFont();
QFont monospacedFont();
// The large control size of the bottom bars.
QFont largeControlFont();

// The text of a localization key of the first-run screens.
QString localized(const char* key);

// A horizontal rule at the dividers' opacity.
QFrame* divider(QWidget* parent);

// A button in the prominent bordered style: filled with the tint.
void makeProminent(QPushButton* button);

// Paints the system symbol `name` ("folder", "checkmark.circle.fill",
// "exclamationmark.triangle.fill", "chevron.right.circle") in `color`,
// centred in `box`; nothing for another name.
void paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

}  // namespace pelora::OnboardingStyle
