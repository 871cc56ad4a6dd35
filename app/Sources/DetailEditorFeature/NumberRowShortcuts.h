// The number row is shared between star ratings and looks; the user's
// number-row mode decides which keys each one gets. Menus and the project
// window's key handling read these, so a key is bound once.
#pragma once

#include <optional>
#include <vector>

#include "AppCommand/AppShortcut.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "SettingsModel/PreferenceKeys.h"

namespace pelora {

// The shortcut of a star rating (none: no stars).
//   split:         "1"…"5"; no stars on the key left of "1", labelled as on
//                  a U.S. keyboard (the digits 6…9 and 0 belong to looks)
//   preferRatings: "1"…"5", "0" for no stars
//   preferLooks:   Ctrl+"1"…"5", Ctrl+"0" for no stars
AppShortcut ratingShortcut(NumberRowMode mode, std::optional<Rating> rating);

// The star count's digit with `modifiers`: "1"…"5", "0" for no stars (the
// info strip's buttons take Ctrl, the filter-by-rating commands Ctrl+Alt).
AppShortcut ratingShortcut(std::optional<Rating> rating, EventModifiers modifiers);

// The shortcut that takes the targeted photos back to no look: the key right
// of "0" (by position) in split mode, where "0" itself is a look; Ctrl+"0"
// while ratings own the plain digits; "0" while looks do.
AppShortcut baseLookShortcut(NumberRowMode mode);

// The look shortcuts the number row offers: `one`…`five` in split mode (on
// the keys "6"…"0"), all nine otherwise.
std::vector<LookShortcut> availableLookShortcuts(NumberRowMode mode);

// The number-row key of a look shortcut: "1"…"9"; in split mode "6", "7",
// "8", "9", "0" for `one`…`five` and empty for the others.
QString lookKeyLabel(LookShortcut shortcut, NumberRowMode mode);

// The shortcut of a look: its key label, with Ctrl while ratings own the
// plain digits; none where the mode offers no key for it.
AppShortcut lookShortcut(NumberRowMode mode, LookShortcut shortcut);

}  // namespace pelora
