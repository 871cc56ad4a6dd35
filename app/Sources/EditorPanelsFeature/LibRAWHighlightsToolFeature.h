// The "Highlights" group of the LibRaw input editor: how clipped highlights
// are rebuilt (a picker) and the colour shift of the rebuilt highlights
// ("Temp" and "Tint", written at once, without debouncing). The LibRaw
// settings have no switch of their own, so each control's chain is the
// parent's followed by that control's switch only.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Controls/PickerControlFeature.h"
#include "EditorPanelsFeature/Controls/SliderControlFeature.h"
#include "EditsModel/InputUsingLibRAW.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"

namespace pelora {

struct LibRAWHighlightsToolFeature {
  using ModePicker =
      PickerControlFeature<Control<InputUsingLibRAW::HighlightsMode>, InputUsingLibRAW::HighlightsModeOption>;
  using TemperatureSlider = SliderControlFeature<Control<InputUsingLibRAW::HighlightsTemperature>>;
  using TintSlider = SliderControlFeature<Control<InputUsingLibRAW::HighlightsTint>>;

  struct State {
    Shared<InputUsingLibRAW> control;
    ModePicker::State highlightsMode;
    TemperatureSlider::State highlightsTemperature;
    TintSlider::State highlightsTint;

    State(Shared<InputUsingLibRAW> control, const EnabledContext& parent);

    // The stored mode alone decides: neither its switch nor any chain hides them.
    bool showsColorSliders() const;

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, highlightsMode, highlightsTemperature, highlightsTint)
  };

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct highlightsMode {
    ModePicker::Action action;
    PELORA_CASE(highlightsMode, "highlightsMode", action)
  };
  struct highlightsTemperature {
    TemperatureSlider::Action action;
    PELORA_CASE(highlightsTemperature, "highlightsTemperature", action)
  };
  struct highlightsTint {
    TintSlider::Action action;
    PELORA_CASE(highlightsTint, "highlightsTint", action)
  };
  struct Action : std::variant<binding, highlightsMode, highlightsTemperature, highlightsTint> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
