// The slider of the editor panels: edits one number inside a shared edit
// control, at a key path of the control's value, and switches and resets
// the control from its row's context menu. A debounced slider holds each
// change back until the slider has rested for half a second, showing the
// held number meanwhile (`debouncingValue`), so a drag writes the control
// once per rest instead of once per step.
//
// A held-back write lands only over the control as it read when the run
// began: when another holder wrote the control meanwhile (a header reset,
// the header audition, an undo), that write wins and the drag is dropped.
// Reset cancels a pending write at once.
#pragma once

#include <any>
#include <chrono>
#include <optional>
#include <utility>
#include <variant>

#include "EditorControls/RangeMappedConfiguration.h"
#include "EditorPanelsFeature/Controls/ControlActionCases.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditorPanelsFeature/KeyPath.h"
#include "EditsModel/SettingInterfaces.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

// How long a debounced slider rests before its number is written.
inline constexpr std::chrono::milliseconds sliderDebounceInterval{500};

// The slider's actions name no control type: every slider shares one action
// type, which a unit holding many sliders (an editor has a dozen, the panel
// host all of theirs) then instantiates once instead of once per setting.
struct SliderActionCases {
  struct currentValueChanged {
    double value = 0;
    PELORA_CASE(currentValueChanged, "currentValueChanged", value)
  };
  // Sent only by the feature's own held-back write.
  struct currentValueChangedDebounced {
    double value = 0;
    PELORA_CASE(currentValueChangedDebounced, "currentValueChangedDebounced", value)
  };
  using Action = std::variant<currentValueChanged, currentValueChangedDebounced, ControlActionCases::isEnabledChanged,
                              ControlActionCases::copyButtonTapped, ControlActionCases::resetButtonTapped>;
};

template <Controllable C>
  requires std::equality_comparable<C>
struct SliderControlFeature {
  using Value = typename C::Value;

  class State {
   public:
    Shared<C> control;
    // The parent's chain followed by the control's own `isEnabled`.
    EnabledContext context;
    KeyPath<Value, double> keyPath;
    ClosedRange range;
    // Present: the slider moves a mapped view value.
    std::optional<RangeMappedConfiguration> rangeMappedConfiguration;
    bool isDebounced = false;
    // The number shown while a held-back change is pending.
    std::optional<double> debouncingValue;

    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, double> keyPath, ClosedRange range,
          bool isDebounced)
        : control(std::move(control)),
          context(context.appending(this->control)),
          keyPath(std::move(keyPath)),
          range(range),
          isDebounced(isDebounced) {}
    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, double> keyPath, ClosedRange range,
          RangeMappedConfiguration rangeMappedConfiguration, bool isDebounced)
        : State(std::move(control), context, std::move(keyPath), range, isDebounced) {
      this->rangeMappedConfiguration = std::move(rangeMappedConfiguration);
    }
    // Over the range of a Ranged value type.
    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, double> keyPath, bool isDebounced)
      requires Ranged<Value>
        : State(std::move(control), context, std::move(keyPath), settingRange<Value>(), isDebounced) {}
    // Over the range and the view mapping of a RangeMapped value type.
    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, double> keyPath, bool isDisplayViewValue,
          bool isDebounced)
      requires RangeMapped<Value>
        : State(std::move(control), context, std::move(keyPath), settingRange<Value>(),
                RangeMappedConfiguration{isDisplayViewValue, &Value::realToView, &Value::viewToReal}, isDebounced) {}

    // The whole chain, the control's own flag included.
    bool isEnabled() const { return context.isEnabled(); }
    // The control's whole value differs from its default; the switch does not count.
    bool isModified() const {
      return control.read([](const C& c) { return c.isModified(); });
    }
    // The held number while one is pending, else the stored one, whatever
    // the switches say.
    double currentValue() const {
      if (debouncingValue) return *debouncingValue;
      return control.read([&](const C& c) { return keyPath.get(controlledValue(c)); });
    }
    double defaultValue() const {
      return control.read([&](const C& c) { return keyPath.get(c.controlDefault()); });
    }

    // Of the mapping only its presence counts; the held-back start of a run
    // is bookkeeping, not state.
    friend bool operator==(const State& a, const State& b) {
      return a.control == b.control && a.context == b.context && a.keyPath == b.keyPath && a.range == b.range &&
             a.rangeMappedConfiguration.has_value() == b.rangeMappedConfiguration.has_value() &&
             a.isDebounced == b.isDebounced && a.debouncingValue == b.debouncingValue;
    }
    PELORA_FIELDS(State, control, context, keyPath, range, isDebounced, debouncingValue)

   private:
    friend struct SliderControlFeature;
    // The control (a C) as it read at the first report of the pending run.
    // A std::any, compiled once, rather than a std::optional<C>: a unit that
    // holds an editor's sliders would instantiate the optional for each.
    std::any runStart_;
  };

  using currentValueChanged = SliderActionCases::currentValueChanged;
  using currentValueChangedDebounced = SliderActionCases::currentValueChangedDebounced;
  using isEnabledChanged = ControlActionCases::isEnabledChanged;
  using copyButtonTapped = ControlActionCases::copyButtonTapped;
  using resetButtonTapped = ControlActionCases::resetButtonTapped;
  using Action = SliderActionCases::Action;

  // Effect ids are qualified by the slider's place in the feature tree, so
  // each slider debounces on its own.
  enum class CancelID { debounce };

  Effect<Action> reduce(State& state, const Action& action) const {
    return std::visit([&](const auto& a) { return reduce(state, a); }, action);
  }

 private:
  Effect<Action> reduce(State& state, const currentValueChanged& a) const {
    if (!state.isDebounced) {
      state.control.withLock([&](C& c) { state.keyPath.set(controlledValue(c), a.value); });
      return {};
    }
    if (!state.debouncingValue || !state.runStart_.has_value()) state.runStart_ = C(state.control.get());
    state.debouncingValue = a.value;
    return Effect<Action>::send(currentValueChangedDebounced{a.value}).debounce(CancelID::debounce, sliderDebounceInterval);
  }
  Effect<Action> reduce(State& state, const currentValueChangedDebounced& a) const {
    state.debouncingValue.reset();
    const std::any run = std::exchange(state.runStart_, std::any());
    const C* start = std::any_cast<C>(&run);
    // Without a run of this state the number was dragged on a control that
    // a parent has since replaced (the panel moved on to another photo, say):
    // it must not land on the control shown now.
    if (!start) return {};
    state.control.withLock([&](C& c) {
      if (c == *start) state.keyPath.set(controlledValue(c), a.value);
    });
    return {};
  }
  Effect<Action> reduce(State& state, const isEnabledChanged& a) const {
    state.control.withLock([&](C& c) {
      // The row's own switch is no other holder's write: a pending run
      // still lands.
      C* start = std::any_cast<C>(&state.runStart_);
      const bool atRunStart = start && c == *start;
      c.isEnabled = a.isEnabled;
      if (atRunStart) start->isEnabled = a.isEnabled;
    });
    return {};
  }
  Effect<Action> reduce(State&, const copyButtonTapped&) const { return {}; }
  Effect<Action> reduce(State& state, const resetButtonTapped&) const {
    state.control.withLock([](C& c) { c.reset(); });
    state.debouncingValue.reset();
    state.runStart_.reset();
    return Effect<Action>::cancel(CancelID::debounce);
  }
};

}  // namespace pelora
