/*
 * Writes the three keyboard preferences. Each action carries a new value, and `reduce` sets it on
 * the matching shared value, which the state obtained from `SharedReaderKey` when it was made.
 */
#include "SettingsFeature/KeyboardSettingsFeature.h"

namespace pelora {

KeyboardSettingsFeature::State::State()
    : numberRowMode(SharedReaderKey::numberRowMode()),
      toggleRatingOnRepeat(SharedReaderKey::toggleRatingOnRepeat()),
      toggleLookOnRepeat(SharedReaderKey::toggleLookOnRepeat()) {}

Effect<KeyboardSettingsFeature::Action> KeyboardSettingsFeature::reduce(State& state, const Action& action) const {
  // One of the tests below matches per action. A new action type without its own line would still
  // compile and do nothing.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, numberRowModeChanged>) state.numberRowMode.set(a.mode);
        if constexpr (std::is_same_v<A, toggleRatingOnRepeatChanged>) state.toggleRatingOnRepeat.set(a.value);
        if constexpr (std::is_same_v<A, toggleLookOnRepeatChanged>) state.toggleLookOnRepeat.set(a.value);
      },
      action);
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(KeyboardSettingsFeature)
PELORA_STATE_DEFINITION(KeyboardSettingsFeature)

}  // namespace pelora
