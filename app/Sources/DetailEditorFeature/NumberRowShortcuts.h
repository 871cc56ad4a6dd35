// The number row is shared between star ratings and looks; the user's
// number-row mode decides which keys each one gets. Menus and the project
// window's key handling read these, so a key is bound once.
#pragma once

#include <optional>

#include "AppCommand/AppShortcut.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "SettingsModel/PreferenceKeys.h"

namespace pelora {

// The shortcut of a star rating (none: no stars).
//   split:         "1"…"5"; no stars on the key left of "1", labelled as on
//                  a U.S. keyboard (the digits 6…9 and 0 belong to looks)
//   preferRatings: "1"…"5", "0" for no stars
//   preferLooks:   Ctrl+"1"…"5", Ctrl+"0" for no stars
AppShortcut ratingShortcut(NumberRowMode mode, std::optional<Rating> rating);

// The shortcut that takes the targeted photos back to no look: the key right
// of "0" (by position) in split mode, where "0" itself is a look; Ctrl+"0"
// while ratings own the plain digits; "0" while looks do.
AppShortcut baseLookShortcut(NumberRowMode mode);

}  // namespace pelora
