// The action vocabulary the slider, picker and toggle controls share, and
// the reducer of the two that edit a member without holding anything back
// (picker and toggle). Each action writes the shared control at most once,
// under its lock, and starts nothing.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "EditsModel/SettingInterfaces.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct ControlActionCases {
  // The "Enabled" item: the control's own flag, nothing else of the chain.
  struct isEnabledChanged {
    bool isEnabled = false;
    PELORA_CASE(isEnabledChanged, "isEnabledChanged", isEnabled)
  };
  // "Copy" changes nothing: what a copy of one control means is left open.
  struct copyButtonTapped {
    PELORA_EMPTY_CASE(copyButtonTapped, "copyButtonTapped")
  };
  // "Reset": the whole control back to its default, switched on.
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
};

// A picker's or a toggle's reducer: `currentValueChanged` writes the member
// at the key path and nothing else; the shared cases act on the control.
template <class State, class Action, class CurrentValueChanged>
Effect<Action> reduceMemberControl(State& state, const Action& action) {
  using C = typename decltype(state.control)::Value;
  const auto* changed = std::get_if<CurrentValueChanged>(&action);
  const auto* enabled = std::get_if<ControlActionCases::isEnabledChanged>(&action);
  if (!changed && !enabled && !std::holds_alternative<ControlActionCases::resetButtonTapped>(action)) return {};
  // One locked write for the three cases: a unit holding many controls
  // then compiles one write per control type, not three.
  state.control.withLock([&](C& c) {
    if (changed)
      state.keyPath.set(controlledValue(c), changed->value);
    else if (enabled)
      c.isEnabled = enabled->isEnabled;
    else
      c.reset();
  });
  return {};
}

}  // namespace pelora
