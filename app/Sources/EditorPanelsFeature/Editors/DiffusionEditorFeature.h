// The editor of a look-graph node holding diffusion: its strength and
// radius, and a hue-shift factor per channel, each slider writing its amount
// into the node's shared control at once, with the tool's switch, reset and
// audition in the header, on the tool-editor core. The child `strength`
// edits the model's `amount`, the `hueShift…` children its `red`, `green`
// and `blue`.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/Diffusion.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct DiffusionEditorFeature {
  using Editor = ToolEditor<ToolControlModel<Diffusion>>;
  using Value = Diffusion;

  template <class Setting>
  using Slider = SliderControlFeature<Control<Setting>>;

  struct State : Editor::State {
    Slider<Diffusion::Amount>::State strength;
    Slider<Diffusion::Radius>::State radius;
    Slider<Diffusion::Red>::State hueShiftRed;
    Slider<Diffusion::Green>::State hueShiftGreen;
    Slider<Diffusion::Blue>::State hueShiftBlue;

    State(Shared<Control<Diffusion>> control, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, strength, radius, hueShiftRed, hueShiftGreen, hueShiftBlue)
  };

  PELORA_CONTROL_CASE(strength, Slider<Diffusion::Amount>)
  PELORA_CONTROL_CASE(radius, Slider<Diffusion::Radius>)
  PELORA_CONTROL_CASE(hueShiftRed, Slider<Diffusion::Red>)
  PELORA_CONTROL_CASE(hueShiftGreen, Slider<Diffusion::Green>)
  PELORA_CONTROL_CASE(hueShiftBlue, Slider<Diffusion::Blue>)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<strength, radius, hueShiftRed, hueShiftGreen, hueShiftBlue, isEnabled,
                              resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
