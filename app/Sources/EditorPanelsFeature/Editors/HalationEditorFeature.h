// The editor of a look-graph node holding halation: its strength and size,
// the clip-negative switch (shown as "Sharpness Conservation") and a hue
// shift per channel, each child writing into the node's shared control at
// once, with the tool's switch, reset and audition in the header, on the
// tool-editor core. The child `strength` edits the model's `amount`, the
// `hueShift…` children its `red`, `green` and `blue`.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Controls/ToggleControlFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/Halation.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct HalationEditorFeature {
  using Editor = ToolEditor<ToolControlModel<Halation>>;
  using Value = Halation;

  template <class Setting>
  using Slider = SliderControlFeature<Control<Setting>>;
  using ClipNegativeToggle = ToggleControlFeature<Control<Halation::ClipNegative>>;

  struct State : Editor::State {
    Slider<Halation::Amount>::State strength;
    Slider<Halation::Size>::State size;
    ClipNegativeToggle::State clipNegative;
    Slider<Halation::Red>::State hueShiftRed;
    Slider<Halation::Green>::State hueShiftGreen;
    Slider<Halation::Blue>::State hueShiftBlue;

    State(Shared<Control<Halation>> control, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, strength, size, clipNegative, hueShiftRed, hueShiftGreen, hueShiftBlue)
  };

  PELORA_CONTROL_CASE(strength, Slider<Halation::Amount>)
  PELORA_CONTROL_CASE(size, Slider<Halation::Size>)
  PELORA_CONTROL_CASE(clipNegative, ClipNegativeToggle)
  PELORA_CONTROL_CASE(hueShiftRed, Slider<Halation::Red>)
  PELORA_CONTROL_CASE(hueShiftGreen, Slider<Halation::Green>)
  PELORA_CONTROL_CASE(hueShiftBlue, Slider<Halation::Blue>)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<strength, size, clipNegative, hueShiftRed, hueShiftGreen, hueShiftBlue, isEnabled,
                              resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
