// The editor of a look-graph node holding the look's white balance shift:
// a temperature and a tint slider over unitless amounts from −1 to 1 (not
// kelvin), each with its own switch, and in the header the tool's switch,
// its reset and its audition, on the tool-editor core.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/WhiteBalance.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct WhiteBalanceEditorFeature {
  using Editor = ToolEditor<ToolControlModel<WhiteBalance>>;
  using Value = WhiteBalance;
  using TemperatureSlider = SliderControlFeature<Control<WhiteBalance::Temperature>>;
  using TintSlider = SliderControlFeature<Control<WhiteBalance::Tint>>;

  struct State : Editor::State {
    // Linear over −1…1, never debounced: every move is written at once.
    TemperatureSlider::State temperature;
    TintSlider::State tint;

    State(Shared<Control<WhiteBalance>> control, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, temperature, tint)
  };

  PELORA_CONTROL_CASE(temperature, TemperatureSlider)
  PELORA_CONTROL_CASE(tint, TintSlider)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<temperature, tint, isEnabled, resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
