// The performance pane: the cache budgets and the live usage, sampled only
// while the pane and the settings window are on screen. The budgets and the
// sampling complete with the pane.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Reducer.h"

namespace pelora {

struct PerformanceSettingsFeature {
  struct State {
    // The pane itself is on screen.
    bool isVisible = false;
    // The settings window is on screen.
    bool isWindowVisible = true;
    PELORA_RECORD(State, isVisible, isWindowVisible)
  };
  struct windowVisibilityChanged {
    bool isVisible = false;
    PELORA_CASE(windowVisibilityChanged, "windowVisibilityChanged", isVisible)
  };
  using Action = std::variant<windowVisibilityChanged>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
