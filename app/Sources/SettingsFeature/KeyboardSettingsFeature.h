// The keyboard pane: what the number row assigns and what assigning a
// rating or look a photo already has does. The state holds the shared
// preference values themselves, so a choice reaches every project window
// at once and a value written elsewhere shows here at once.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SharedState/Shared.h"

namespace pelora {

struct KeyboardSettingsFeature {
  struct State {
    // "numberRowMode", default preferRatings.
    Shared<NumberRowMode> numberRowMode;
    // "toggleRatingOnRepeat", default false.
    Shared<bool> toggleRatingOnRepeat;
    // "toggleLookOnRepeat", default false.
    Shared<bool> toggleLookOnRepeat;

    // Bound to the three keys of the current reference cache.
    State();
    PELORA_STATE(State, numberRowMode, toggleRatingOnRepeat, toggleLookOnRepeat)
  };
  struct numberRowModeChanged {
    NumberRowMode mode = NumberRowMode::preferRatings;
    PELORA_CASE(numberRowModeChanged, "numberRowModeChanged", mode)
  };
  struct toggleRatingOnRepeatChanged {
    bool value = false;
    PELORA_CASE(toggleRatingOnRepeatChanged, "toggleRatingOnRepeatChanged", value)
  };
  struct toggleLookOnRepeatChanged {
    bool value = false;
    PELORA_CASE(toggleLookOnRepeatChanged, "toggleLookOnRepeatChanged", value)
  };
  struct Action : std::variant<numberRowModeChanged, toggleRatingOnRepeatChanged, toggleLookOnRepeatChanged> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
