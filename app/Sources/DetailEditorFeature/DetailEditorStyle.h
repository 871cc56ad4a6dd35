// The measures and fills of the side panel's row kit, in one place.
#pragma once

#include "PeloraStyles/Palette.h"

namespace pelora::detail_editor_style {

// Chicklet rows.
inline constexpr int chickletLabelSpacing = 10;      // between the label's parts
inline constexpr int chickletActionsSpacing = 7;     // between the actions
inline constexpr int chickletMinimumSpacer = 5;      // label to actions, at least
inline constexpr int chickletUniformLabelInset = 4;  // label side, `uniform`
inline constexpr int chickletInset = 8;              // every other side
inline constexpr int chickletVerticalInset = 4;
inline constexpr int chickletMinimumHeight = 30;
inline constexpr double chickletFontSize = 12;
inline constexpr double chickletCornerRadius = 6;
inline constexpr int chickletStackSpacing = 3;

// The platform materials of the `button` and `header` styles, as flat
// translucent fills: a dark and a light wash over whatever lies beneath.
inline SRGBColor buttonMaterialFill() { return {0.20, 0.20, 0.20, 0.82}; }
inline SRGBColor headerMaterialFill() { return {0.92, 0.92, 0.92, 0.86}; }
inline constexpr double buttonBorderWidth = 1;

// The drop marker between rows.
inline constexpr int dropDividerHeight = 3;
inline constexpr int dropDividerLineHeight = 1;
inline constexpr int dropDividerSideInset = 1;

// The hover highlight of a row's primary action: 3 beyond the label,
// radius 1, a 1-point border at 0.2 of the primary level and a white 0.1
// fill; pressed, label and highlight at half opacity.
inline constexpr double primaryActionOutset = 3;
inline constexpr double primaryActionRadius = 1;
inline constexpr double primaryActionBorderOpacity = 0.2;
inline constexpr double primaryActionFillOpacity = 0.1;
inline constexpr double pressedOpacity = 0.5;

// Expandable rows.
inline constexpr int parentRowSpacing = 6;
inline constexpr double expansionGlyphSize = 9;
inline constexpr int childRowInset = 8;

// The scopes header.
inline constexpr int scopeTitleSpacing = 15;
inline constexpr int scopeDetailTop = 5;
inline constexpr int scopeDetailSides = 10;
inline constexpr int scopeDetailBottom = 10;

// Titles, picker button, icons and key caps.
inline constexpr int formationTitleSpacing = 5;
inline constexpr double unsupportedNoteFontSize = 12;
inline constexpr double pickerLineFontSize = 11;
inline constexpr double pickerChevronSize = 9;
inline constexpr double pickerVerticalPadding = 2;
inline constexpr double pickerHorizontalPadding = 4.5;
inline constexpr double pickerCornerRadius = 4;
inline constexpr double keyCapHeight = 22;
inline constexpr double keyCapWidth = 22;
inline constexpr double keyCapWideWidth = 30;  // with the command glyph
inline constexpr double keyCapRadius = 3;
inline constexpr double keyCapLineWidth = 1;
inline constexpr int keyCapSpacing = 2;
inline constexpr double commandGlyphSize = 9;
inline constexpr double commandGlyphOpacity = 0.7;

}  // namespace pelora::detail_editor_style
