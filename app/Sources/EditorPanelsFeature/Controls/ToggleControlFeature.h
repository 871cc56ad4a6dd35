// The toggle of the editor panels: switches one Boolean member of a shared
// edit control, and switches and resets the control from its row's context
// menu. The member and the control's own `isEnabled` are two different
// flags: neither action touches the other. Every action is one locked
// write at most and starts nothing.
#pragma once

#include <utility>
#include <variant>

#include "EditorPanelsFeature/Controls/ControlActionCases.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditorPanelsFeature/KeyPath.h"
#include "EditsModel/SettingInterfaces.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

// As the slider's (SliderControlFeature.h), one action type for every toggle.
struct ToggleActionCases {
  struct currentValueChanged {
    bool value = false;
    PELORA_CASE(currentValueChanged, "currentValueChanged", value)
  };
  using Action = std::variant<currentValueChanged, ControlActionCases::isEnabledChanged,
                              ControlActionCases::copyButtonTapped, ControlActionCases::resetButtonTapped>;
};

template <Controllable C>
  requires std::equality_comparable<C>
struct ToggleControlFeature {
  using Value = typename C::Value;

  struct State {
    Shared<C> control;
    // The parent's chain followed by the control's own `isEnabled`.
    EnabledContext context;
    KeyPath<Value, bool> keyPath;

    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, bool> keyPath)
        : control(std::move(control)), context(context.appending(this->control)), keyPath(std::move(keyPath)) {}

    bool currentValue() const {
      return control.read([&](const C& c) { return keyPath.get(controlledValue(c)); });
    }
    bool defaultValue() const {
      return control.read([&](const C& c) { return keyPath.get(c.controlDefault()); });
    }
    bool isEnabled() const { return context.isEnabled(); }
    bool isModified() const {
      return control.read([](const C& c) { return c.isModified(); });
    }

    PELORA_RECORD(State, control, context, keyPath)
  };

  using currentValueChanged = ToggleActionCases::currentValueChanged;
  using isEnabledChanged = ControlActionCases::isEnabledChanged;
  using copyButtonTapped = ControlActionCases::copyButtonTapped;
  using resetButtonTapped = ControlActionCases::resetButtonTapped;
  using Action = ToggleActionCases::Action;

  Effect<Action> reduce(State& state, const Action& action) const {
    return reduceMemberControl<State, Action, currentValueChanged>(state, action);
  }
};

}  // namespace pelora
