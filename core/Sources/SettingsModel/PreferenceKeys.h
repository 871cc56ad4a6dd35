// The preferences features far apart share: how the number row assigns
// ratings and looks, what assigning an existing rating or look again does,
// the camera-card and watched-folder behaviours (user preferences, kept
// across launches), and whether a camera card or a camera is present (in
// memory, false at every launch). Two one-time steps at start-up give an
// installation that already had a settings database different values from
// a fresh one.
#pragma once

#include <array>
#include <string_view>

#include "Coding/Coding.h"
#include "SharedState/Shared.h"

namespace pelora {

// What the digit keys of the number row assign in a project window. Stored
// as the case's text; a text that is none of them reads as the default.
enum class NumberRowMode { split, preferRatings, preferLooks };
PELORA_ENUM_TEXTS(NumberRowMode, {split, "split"}, {preferRatings, "preferRatings"}, {preferLooks, "preferLooks"})

inline constexpr std::array<NumberRowMode, 3> allNumberRowModes{NumberRowMode::split, NumberRowMode::preferRatings,
                                                                NumberRowMode::preferLooks};
// "Both", "Stars", "Looks": the choices of the keyboard settings.
std::string_view label(NumberRowMode mode);

// Held by the number row's features all over the app; compiled once, in
// SharedBrowsingSettings.cpp.
PELORA_SHARED_EXTERN(NumberRowMode)

// Each answers the shared value of its key in the current reference cache.
namespace SharedReaderKey {
// "numberRowMode", default preferRatings.
Shared<NumberRowMode> numberRowMode();
// "toggleRatingOnRepeat", default false: true clears a rating assigned again.
Shared<bool> toggleRatingOnRepeat();
// "toggleLookOnRepeat", default false: true returns to the base look.
Shared<bool> toggleLookOnRepeat();
// "openTransferWhenCameraCardDetected", default true.
Shared<bool> openTransferWhenCameraCardDetected();
// "watchedArrivalAutoAdvance", default true.
Shared<bool> watchedArrivalAutoAdvance();
// "watchedArrivalApplyAdjustments", default true.
Shared<bool> watchedArrivalApplyAdjustments();
// In memory, default false.
Shared<bool> isCameraCardMounted();
Shared<bool> isCameraConnected();
}  // namespace SharedReaderKey

// Run once per preference store, before the settings database is opened,
// with whether "Settings.sqlite" existed then. Each first writes its marker
// ("numberRowModeSet", "toggleLookOnRepeatSet"; any stored value counts as
// present, and a present marker stops the step); with an existing database
// it then sets the number row to `split`, respectively look toggling on and
// rating toggling off.
void setNumberRowModeOnce(bool settingsDatabaseExists);
void setToggleOnRepeatOnce(bool settingsDatabaseExists);

}  // namespace pelora
