// The modifiers that stand in for the control key in shortcuts.
//
// GNOME and KDE Plasma keep Super for the desktop: both open their overview
// or launcher on it, and both bind many Super combinations (Super+A, +S, +D,
// +G, …), which then never reach a window. So no shortcut of ours holds
// Super, though key presses still read it as the control key: where the
// original layout held Control, Ctrl+Alt takes its place, and Shift joins
// them where the application already holds that Ctrl+Alt combination
// (Ctrl+Alt+I adds images from the last source, so the inspector's toggle is
// Ctrl+Alt+Shift+I).
#pragma once

#include "AppCommand/AppShortcut.h"

namespace pelora {

inline constexpr EventModifiers controlKeyStandIn{EventModifiers::command | EventModifiers::option};

}  // namespace pelora
