#include "SettingsFeature/PerformanceSettingsFeature.h"

namespace pelora {

Effect<PerformanceSettingsFeature::Action> PerformanceSettingsFeature::reduce(State& state,
                                                                             const Action& action) const {
  if (const auto* visibility = std::get_if<windowVisibilityChanged>(&action)) state.isWindowVisible = visibility->isVisible;
  return Effect<Action>::none();
}

}  // namespace pelora
