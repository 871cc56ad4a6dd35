// The metrics of the editor panels' own layouts, in device-independent
// pixels, kept here so the panels share one set of numbers. The rhythm of
// tools stacks, group boxes and control rows is the editing controls' own
// (EditorControls/ToolLayouts.h).
#pragma once

namespace pelora::EditorPanelsStyle {

// The lookup-table formation editor: its sections stacked 24 apart; inside
// a section its heading, caption and box 8 apart; the boxes padded by 8 on
// every edge, their rows 8 apart.
inline constexpr int formationLUTSectionSpacing = 24;
inline constexpr int formationLUTHeadingSpacing = 8;
inline constexpr int formationLUTBoxPadding = 8;
inline constexpr int formationLUTBoxRowSpacing = 8;
inline constexpr double formationLUTBoxCornerRadius = 6;
// The name of the chosen table file: bold, fixed-width, 12 px.
inline constexpr double formationLUTFileNameFontSize = 12;
// The small busy indicator beside it while the file is checked.
inline constexpr int formationLUTBusyIndicatorWidth = 40;
inline constexpr int formationLUTBusyIndicatorHeight = 6;

}  // namespace pelora::EditorPanelsStyle
